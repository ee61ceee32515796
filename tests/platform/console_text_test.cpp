// A typed line as a console's reads hand it over, in UTF-16 pieces, made
// into UTF-8: the same rules in both builds.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform/console_text.h"

namespace qb {
namespace {

// Feeds each case's pieces into one TypedLines, drains every closed line with Take and then any
// leftover with TakeRest, and compares the whole list. A "\r" and its "\n" may arrive in different
// pieces and still end one line, as in LineInTwoPieces. Ctrl-Z alone on a line gives empty text
// with end set, but after other text it stays in the text and end stays false.
TEST(ConsoleTextTest, TypedLinesFromPieces) {
  struct Line {
    std::string text;
    // Set only for the line that marks the end of input (the lone Ctrl-Z case).
    bool end = false;
  };
  struct Case {
    const char* name;
    std::vector<std::u16string> pieces;
    std::vector<Line> lines;  // then what is left at the end of input
  } cases[] = {
      {"Ascii", {u"scan\r\n"}, {{"scan"}}},
      {"Greek", {u"\u0391\u03b8\u03ae\u03bd\u03b1\r\n"}, {{u8"Αθήνα"}}},
      {"Cjk", {u"\u6587\u4ef6.pdf\r\n"}, {{u8"文件.pdf"}}},
      {"LatinAccents", {u"caf\u00e9\r\n"}, {{u8"café"}}},
      {"LineInTwoPieces", {u"ne", u"w\r", u"\n"}, {{"new"}}},
      // U+1D11E: a pair whose halves arrive apart.
      {"PairSplit",
       {u"a\xD834",
        u"\xDD1E"
        u"b\r\n"},
       {{"a\xF0\x9D\x84\x9E"
         "b"}}},
      {"LoneHigh", {u"a\xD834\r\n"}, {{"a\xEF\xBF\xBD"}}},
      {"LoneLow",
       {u"\xDD1E"
        u"a\r\n"},
       {{"\xEF\xBF\xBD"
         "a"}}},
      {"Empty", {u"\r\n"}, {{""}}},
      {"LfOnly", {u"x\n"}, {{"x"}}},
      {"TwoLinesAtOnce", {u"no\r\nyes\r\n"}, {{"no"}, {"yes"}}},
      {"CtrlZ", {u"\x1A\r\n"}, {{"", true}}},
      {"CtrlZAfterText", {u"a\x1A\r\n"}, {{"a\x1A"}}},
      {"NoLineEnd", {u"last"}, {{"last"}}},
      {"NothingTyped", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TypedLines typed;
    for (const std::u16string& piece : c.pieces) typed.Add(piece);
    std::vector<Line> got;
    // Take yields only lines closed by a line end, so NoLineEnd's "last" never comes from this
    // loop.
    while (std::optional<TypedLine> line = typed.Take())
      got.push_back({line->text, line->end});
    // TakeRest hands over unterminated text; with nothing typed (NothingTyped) it returns nothing,
    // so no empty line is added.
    if (std::optional<TypedLine> rest = typed.TakeRest())
      got.push_back({rest->text, rest->end});
    ASSERT_EQ(got.size(), c.lines.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].text, c.lines[i].text) << i;
      EXPECT_EQ(got[i].end, c.lines[i].end) << i;
    }
    // The rest is handed over once: a second TakeRest must come back empty.
    EXPECT_FALSE(typed.TakeRest());
  }
}

// Each pair sits on a boundary of UTF-8 length: the last one-byte and first two-byte values, the
// last two-byte and first three-byte values, the top of the 16-bit range, and the highest
// surrogate pair, which needs four bytes.
TEST(ConsoleTextTest, Utf16ToUtf8AtEveryLength) {
  struct Case {
    std::u16string in;
    std::string out;
  } cases[] = {
      {u"\u007f", "\x7F"},         {u"\u0080", "\xC2\x80"},
      {u"\u07ff", "\xDF\xBF"},     {u"\u0800", "\xE0\xA0\x80"},
      {u"\uffff", "\xEF\xBF\xBF"}, {u"\xDBFF\xDFFF", "\xF4\x8F\xBF\xBF"},
  };
  for (const Case& c : cases) EXPECT_EQ(Utf16ToUtf8(c.in), c.out) << c.out;
}

// ReadByteLine drops both "\r\n" and "\n". An empty line comes back as "", not nullopt. The final
// unterminated "last" is still returned, and nullopt appears only once the file is exhausted.
TEST(ConsoleTextTest, ByteLines) {
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  std::fputs("a b\r\n\nlast", f);
  std::rewind(f);
  EXPECT_EQ(ReadByteLine(f), std::optional<std::string>("a b"));
  EXPECT_EQ(ReadByteLine(f), std::optional<std::string>(""));
  EXPECT_EQ(ReadByteLine(f), std::optional<std::string>("last"));
  EXPECT_EQ(ReadByteLine(f), std::nullopt);
  std::fclose(f);
}

}  // namespace
}  // namespace qb
