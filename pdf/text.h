// Text the engine hands the library (file names, document information) as
// PDF text strings and as XML. Such text is UTF-8 where it is valid UTF-8,
// and otherwise bytes of the Western Windows code page, which is what the
// window program's ANSI text is on the systems it is tested on.
#pragma once

#include <string>
#include <string_view>

namespace qb::pdf {

// The characters of `text`, those XML cannot hold and control characters
// other than tab and line ends left out.
std::u32string DecodeText(std::string_view text);
// The bytes of a PDF text string: as they are when plain ASCII (which
// PDFDocEncoding shares), otherwise UTF-16BE after its byte order mark.
std::string PdfTextBytes(std::string_view text);
// UTF-8, escaped for XML character data and attribute values.
std::string XmlText(std::string_view text);

}  // namespace qb::pdf
