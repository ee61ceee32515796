/*
 * Turns text from the engine into Unicode characters, then drops those XML cannot hold. The whole
 * string is read as UTF-8 when all of it decodes; otherwise each byte is mapped through
 * Windows-1252. PdfTextBytes and XmlText both start from DecodeText and differ only in how they
 * encode the result.
 */
#include "pdf/text.h"

#include "platform/console_text.h"

namespace qb::pdf {
namespace {

// Windows-1252 at 0x80 to 0x9F; 0 where the code page has no character.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Refuses lead bytes C0, C1 and F5 and above, which rules out two-byte overlong forms; the checks
// after the inner loop catch the longer ones. Appends as it goes, so a caller must discard out on
// failure.
bool DecodeUtf8(std::string_view text, std::u32string& out) {
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = text[i];
    int more = 0;
    char32_t cp = 0;
    if (c < 0x80) {
      cp = c;
    } else if (c >= 0xC2 && c <= 0xDF) {
      more = 1;
      cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      more = 2;
      cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      more = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    // A sequence cut short by the string's end fails here rather than reading past it.
    if (more && i + more >= text.size()) return false;
    for (int k = 1; k <= more; ++k) {
      const unsigned char d = text[i + k];
      if ((d & 0xC0) != 0x80) return false;
      cp = cp << 6 | (d & 0x3F);
    }
    // Overlong forms, surrogates and values beyond Unicode.
    if ((more == 2 && cp < 0x800) || (more == 3 && cp < 0x10000) ||
        (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
      return false;
    out += cp;
    i += size_t(more) + 1;
  }
  return true;
}

// What XML 1.0 takes as a character (surrogates never get this far):
// U+FFFE and U+FFFF would make the metadata packet malformed, and the
// document information must say what the packet says.
bool Shown(char32_t c) {
  return (c >= 0x20 && c != 0xFFFE && c != 0xFFFF) || c == '\t' || c == '\n' ||
         c == '\r';
}

}  // namespace

std::u32string DecodeText(std::string_view text) {
  std::u32string decoded;
  // One bad sequence anywhere sends the whole string to the byte mapping, so "caf" followed by a
  // lone 0xE9 becomes four characters, the last taken from its byte.
  if (!DecodeUtf8(text, decoded)) {
    decoded.clear();
    for (unsigned char c : text) {
      const char32_t cp =
          c >= 0x80 && c < 0xA0 ? kCp1252High[c - 0x80] : char32_t(c);
      if (cp) decoded += cp;
    }
  }
  std::u32string shown;
  for (char32_t c : decoded) {
    if (Shown(c)) shown += c;
  }
  return shown;
}

std::string PdfTextBytes(std::string_view text) {
  const std::u32string chars = DecodeText(text);
  bool ascii = true;
  // 0x7F is excluded as well, so a DEL forces UTF-16.
  for (char32_t c : chars) ascii = ascii && c < 0x7F;
  std::string out;
  if (ascii) {
    for (char32_t c : chars) out += char(c);
    return out;
  }
  out = "\xFE\xFF";
  auto unit = [&](char32_t u) {
    out += char(u >> 8);
    out += char(u & 0xFF);
  };
  for (char32_t c : chars) {
    if (c < 0x10000) {
      unit(c);
    } else {
      // U+1F600 gives 0xF600 after the subtraction, so the units are D83D and DE00.
      unit(0xD800 + ((c - 0x10000) >> 10));
      unit(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
  }
  return out;
}

std::string XmlText(std::string_view text) {
  std::string out;
  for (char32_t c : DecodeText(text)) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      case '\r':
        // Escaped so that an XML reader's line-end handling keeps it as a carriage return.
        out += "&#13;";
        break;
      default:
        AppendUtf8(out, c);
    }
  }
  return out;
}

}  // namespace qb::pdf
