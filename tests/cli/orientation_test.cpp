// A phone photo whose EXIF block says "turn a quarter clockwise": the page
// is upright unless --ignore-orientation asks for the stored pixels.
#include <gtest/gtest.h>

#include "cli/cli_fixture.h"
#include "support/engine_fixtures.h"
#include "support/fixtures_jpeg_png_gif.h"
#include "support/test_support.h"

namespace qb {
namespace {

using Sizes = std::vector<std::pair<double, double>>;
using CliOrientationTest = test::CliFixture;

TEST_F(CliOrientationTest, StatedOrientationUnlessIgnored) {
  test::JpegFixture photo;
  photo.image = test::Pattern(60, 40, 3);
  photo.app1 = test::ExifOrientation(false, 6);
  test::WriteFile(In("photo.jpg"), test::EncodeJpeg(photo));
  struct Case {
    std::string args;
    Sizes sizes;
  } cases[] = {
      {"", {{40, 60}}},
      {"--ignore-orientation", {{60, 40}}},
      {"--rotate 90", {{60, 40}}},
      {"--rotate 90 --ignore-orientation", {{40, 60}}},
  };
  for (const Case& c : cases) {
    test::CommandResult r = Cli("--overwrite " + c.args + " in");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(test::ExaminePdf(In("photo.pdf")).pages, c.sizes) << c.args;
  }
}

}  // namespace
}  // namespace qb
