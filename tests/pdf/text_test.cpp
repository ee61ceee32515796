// The text the library turns into PDF text strings and XML.
#include <gtest/gtest.h>

#include "pdf/text.h"

namespace qb::pdf {
namespace {

TEST(Text, PdfTextStrings) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"plain (1).png", "plain (1).png"},
      // UTF-8: UTF-16BE after its byte order mark.
      {"caf\xC3\xA9", std::string("\xFE\xFF\0c\0a\0f\0\xE9", 10)},
      // Not UTF-8: the Western Windows code page, euro sign included.
      {"caf\xE9 \x80", std::string("\xFE\xFF\0c\0a\0f\0\xE9\0 \x20\xAC", 14)},
      // Beyond the first plane: a surrogate pair.
      {"\xF0\x9F\x93\xB7", std::string("\xFE\xFF\xD8\x3D\xDC\xF7", 6)},
      // Control characters say nothing a reader could show.
      {"a\x01"
       "b",
       "ab"},
      // Noncharacters XML cannot hold: the metadata must say the same.
      {"a\xEF\xBF\xBE"
       "b\xEF\xBF\xBF",
       "ab"},
      {"\xC3\xA9\xEF\xBF\xBF", std::string("\xFE\xFF\0\xE9", 4)},
  };
  for (const Case& c : cases) EXPECT_EQ(PdfTextBytes(c.in), c.out) << c.in;
}

TEST(Text, XmlTextIsEscapedUtf8) {
  EXPECT_EQ(XmlText("<a & 'b'> \"c\""),
            "&lt;a &amp; &apos;b&apos;&gt; &quot;c&quot;");
  EXPECT_EQ(XmlText("caf\xE9"), "caf\xC3\xA9");
  EXPECT_EQ(XmlText("caf\xC3\xA9\x02"), "caf\xC3\xA9");
  EXPECT_EQ(XmlText("a\xEF\xBF\xBE\xEF\xBF\xBF\xEF\xBF\xBD"), "a\xEF\xBF\xBD");
}

}  // namespace
}  // namespace qb::pdf
