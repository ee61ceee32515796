// Where the temporary file of a target goes, and which targets Windows
// would refuse or misread: rules over text, the same in both builds.
#include <gtest/gtest.h>

#include <string>

#include "platform/temp_output.h"

namespace qb {
namespace {

// The prefix is "." + name + ".qbtmp-" beside the target, to which six characters are added. When
// the full temporary name would exceed max_name, or the whole path would exceed max_path, the name
// is dropped and only ".qbtmp-" is kept in the same folder. With a 255 limit, 241 + 14 = 255 fits
// and 242 gives 256. With d four bytes and a 200 limit, 4 + 182 + 14 = 200 fits, while 183 gives
// 201.
TEST(TempPrefixTest, FitsTheNameAndPathLimits) {
  const std::string d = std::string("dir") + kPathSeparator;
  struct Case {
    std::string target;
    size_t max_name, max_path;
    std::string prefix;
  } cases[] = {
      {d + "a.pdf", 255, 4095, d + ".a.pdf.qbtmp-"},
      {"a.pdf", 255, 4095, ".a.pdf.qbtmp-"},
      // ".NAME.qbtmp-XXXXXX" is 14 bytes longer than NAME.
      {d + std::string(241, 'n'), 255, 4095,
       d + "." + std::string(241, 'n') + ".qbtmp-"},
      {d + std::string(242, 'n'), 255, 4095, d + ".qbtmp-"},
      {d + std::string(255, 'n'), 255, 4095, d + ".qbtmp-"},
      // The whole path, as the ANSI calls of Windows count it.
      {d + std::string(183, 'n'), 255, 200, d + ".qbtmp-"},
      {d + std::string(182, 'n'), 255, 200,
       d + "." + std::string(182, 'n') + ".qbtmp-"},
  };
  for (const Case& c : cases) {
    // Traced by target length, since the cases differ mostly in that.
    SCOPED_TRACE(c.target.size());
    EXPECT_EQ(TempPrefix(c.target, c.max_name, c.max_path), c.prefix);
  }
}

// WindowsTargetFault returns "" for a usable target, otherwise a message. A drive letter and colon
// not followed by a separator is refused, even after ".\\". A ':' past the drive is refused too.
// So is a device stem in any case, with any extension or a trailing space. COM10, LPT0 and "my
// con" pass, as do UNC and plain relative paths.
TEST(WindowsTargetFaultTest, DriveRelativeColonsAndDeviceNames) {
  const std::string kDevice = " is a device name on Windows";
  struct Case {
    std::string path;
    std::string starts;  // empty: taken
  } cases[] = {
      {"C:\\scans\\a.pdf", ""},
      {"c:/scans/a.pdf", ""},
      {"\\\\server\\share\\a.pdf", ""},
      {"scans\\a.pdf", ""},
      {".\\a.pdf", ""},
      {"C:\\", ""},
      {"C:\\console.pdf", ""},
      {"C:\\COM10.pdf", ""},
      {"C:\\LPT0.pdf", ""},
      {"C:\\my con.pdf", ""},
      {"C:x.pdf",
       "C:x.pdf is relative to the current folder of drive C:; give the "
       "folder after the drive letter (C:\\...)."},
      {"d:scans\\x.pdf",
       "d:scans\\x.pdf is relative to the current folder "
       "of drive d:"},
      {".\\C:x.pdf",
       ".\\C:x.pdf is relative to the current folder of drive C:"},
      {"C:", "C: is relative to the current folder of drive C:"},
      {"C:\\scans\\a.pdf:hidden", "C:\\scans\\a.pdf:hidden holds a ':'"},
      {"C:\\a\\b:c\\x.pdf", "C:\\a\\b:c\\x.pdf holds a ':'"},
      {"C:\\CON", "CON" + kDevice},
      {"C:\\con.pdf", "con.pdf" + kDevice},
      {"prn.tar.pdf", "prn.tar.pdf" + kDevice},
      {"C:\\scans\\Aux.pdf", "Aux.pdf" + kDevice},
      {"nul .pdf", "nul .pdf" + kDevice},
      {"C:/x/COM1.pdf", "COM1.pdf" + kDevice},
      {"C:\\x\\lpt9.pdf", "lpt9.pdf" + kDevice},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const std::string why = WindowsTargetFault(c.path);
    // Only the start of a refusal is compared, so advice after it may change without breaking the
    // test.
    if (c.starts.empty())
      EXPECT_EQ(why, "");
    else
      EXPECT_EQ(why.substr(0, c.starts.size()), c.starts);
  }
}

}  // namespace
}  // namespace qb
