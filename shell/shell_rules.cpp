#include "shell/shell_rules.h"

namespace qb::shell {

const char kHelpFileName[] = "Quillbay Help.chm";

OsCheck CheckOs(bool query_succeeded, unsigned platform, unsigned major) {
  OsCheck c;
  if (!query_succeeded) return c;
  switch (platform) {
    case kPlatformWindows:
      c.outcome = OsOutcome::proceed;
      c.font_height = -10;
      c.font_face = "MS Sans Serif";
      return c;
    case kPlatformNt:
      if (major <= 3) {
        c.outcome = OsOutcome::nt_too_old;
        c.message = "Sorry Windows NT 4 or later is required!";
        return c;
      }
      c.outcome = OsOutcome::proceed;
      c.font_height = major == 4 ? -10 : -11;
      c.font_face = "Microsoft Sans Serif";
      return c;
    default:
      c.outcome = OsOutcome::unsupported;
      c.message =
          "Sorry Windows 95/Windows NT 4 with IE4 or Later is required!";
      return c;
  }
}

std::string HelpFilePath(const std::string& module_path) {
  std::string::size_type slash = module_path.find_last_of('\\');
  std::string folder =
      slash == std::string::npos ? std::string() : module_path.substr(0, slash);
  return folder + "\\" + kHelpFileName;
}

}  // namespace qb::shell
