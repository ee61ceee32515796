// Rules of the application that need no window: the system check and its
// font, and the help file's place. Both builds compile and test them.
#pragma once

#include <string>

namespace qb::shell {

// What the start-up check makes of the reported system.
enum class OsOutcome { end_silently, proceed, nt_too_old, unsupported };

struct OsCheck {
  OsOutcome outcome = OsOutcome::end_silently;
  int font_height = -10;
  std::string font_face;  // empty unless the start goes on
  std::string message;    // shown (caption "Notice") when not empty
};

// Platform ids as the version query reports them.
constexpr unsigned kPlatformWin32s = 0;
constexpr unsigned kPlatformWindows = 1;  // 95/98/Me
constexpr unsigned kPlatformNt = 2;

OsCheck CheckOs(bool query_succeeded, unsigned platform, unsigned major);

// The executable's folder, one backslash, then the help file's name.
std::string HelpFilePath(const std::string& module_path);
extern const char kHelpFileName[];

}  // namespace qb::shell
