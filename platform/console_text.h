// What a console's reads give, made into lines of UTF-8 text: the portable
// part of reading a typed answer.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace qb {

// One code point as UTF-8 (a console's lines, and the PDF layer's texts).
void AppendUtf8(std::string& out, char32_t c);

// UTF-16 as UTF-8; a surrogate without its partner becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);

// One line as typed; `end` when it was Ctrl+Z, the Windows console's end of
// input.
struct TypedLine {
  std::string text;
  bool end = false;
};

// Joins the pieces a console's reads return into lines. A piece may end
// inside a line or between the two halves of a surrogate pair, and may hold
// more than one line.
class TypedLines {
 public:
  void Add(std::u16string_view piece);
  // The next complete line without its line end, if one has arrived.
  std::optional<TypedLine> Take();
  // At the end of input: what arrived after the last line end, if anything.
  std::optional<TypedLine> TakeRest();

 private:
  static TypedLine Decoded(std::u16string_view line);
  std::u16string pending_;
};

// One line of bytes from the stream without its line end (LF or CR LF);
// nothing at the end of input.
std::optional<std::string> ReadByteLine(std::FILE* stream);

}  // namespace qb
