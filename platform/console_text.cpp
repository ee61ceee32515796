/*
 * Turns console input into UTF-8 lines. TypedLines buffers UTF-16 pieces in pending_ through Add.
 * Take and TakeRest cut out one line, drop a trailing CR and a Ctrl+Z line, and convert through
 * Utf16ToUtf8, which pairs surrogates and encodes each code point with AppendUtf8. ReadByteLine
 * cuts lines the same way from a byte stream.
 */
#include "platform/console_text.h"

namespace qb {

namespace {

bool IsHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    // Two bytes up to U+07FF: U+00E9 gives 0xC3 0xA9.
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (IsHigh(c) && i + 1 < text.size() && IsLow(text[i + 1])) {
      // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      AppendUtf8(out, 0x10000 + ((char32_t(c) - 0xD800) << 10) +
                          (char32_t(text[i + 1]) - 0xDC00));
      ++i;
    } else if (IsHigh(c) || IsLow(c)) {
      AppendUtf8(out, 0xFFFD);
    } else {
      AppendUtf8(out, c);
    }
  }
  return out;
}

void TypedLines::Add(std::u16string_view piece) { pending_ += piece; }

TypedLine TypedLines::Decoded(std::u16string_view line) {
  if (!line.empty() && line.back() == u'\r') line.remove_suffix(1);
  // A line starting with Ctrl+Z marks the end of input; the rest of it is dropped.
  if (!line.empty() && line.front() == u'\x1A') return {std::string(), true};
  return {Utf16ToUtf8(line), false};
}

std::optional<TypedLine> TypedLines::Take() {
  const size_t end = pending_.find(u'\n');
  // With no line end yet, the text stays buffered, so a surrogate pair split across two reads is
  // joined before decoding.
  if (end == std::u16string::npos) return std::nullopt;
  TypedLine line = Decoded(std::u16string_view(pending_).substr(0, end));
  pending_.erase(0, end + 1);
  return line;
}

std::optional<TypedLine> TypedLines::TakeRest() {
  if (pending_.empty()) return std::nullopt;
  TypedLine line = Decoded(pending_);
  pending_.clear();
  return line;
}

std::optional<std::string> ReadByteLine(std::FILE* stream) {
  std::string line;
  int c;
  bool any = false;
  while ((c = std::fgetc(stream)) != EOF) {
    any = true;
    if (c == '\n') break;
    line += static_cast<char>(c);
  }
  // An empty line still returns "", but EOF with nothing read returns nothing.
  if (!any) return std::nullopt;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace qb
