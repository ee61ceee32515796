// Help file, home page and About box.
#include "shell/help_win.h"

#include <shellapi.h>

#include <string>

#include "resources/product_info.h"
#include "shell/app_win.h"
#include "ui/frame_win.h"

namespace qb::shell {

using ui::Windows;

namespace {
ShellOpen g_open = nullptr;
// Null falls back to ShellExecuteA on every call, so SetShellOpen(nullptr) restores the real call.
ShellOpen Open() { return g_open ? g_open : ShellExecuteA; }
}  // namespace

void SetShellOpen(ShellOpen open) { g_open = open; }

void OpenHelpFile(HWND owner) {
  auto result = reinterpret_cast<INT_PTR>(Open()(
      owner, "open", HelpFilePath().c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  // Values above 32 mean success. Two error codes get messages of their own, and any other code
  // points the user to support.
  if (result > 32) return;
  std::string message;
  if (result == SE_ERR_FNF)
    message = "Help file not found!";
  else if (result == SE_ERR_SHARE)
    message =
        "Sharing violation occurred! May be help file is using by other "
        "program!";
  else
    message = std::string("Please Contact us at: ") + kSupportEmail + "!";
  MessageBoxA(owner, message.c_str(), "Notice", MB_ICONINFORMATION);
}

void OpenHomePage(HWND owner) {
  // Shown normally: a hidden browser window would be no use to anyone.
  Open()(owner, nullptr, kHomePageAddress, nullptr, nullptr, SW_SHOWNORMAL);
}

void ShowAbout() {
  HWND splash = Windows().splash;
  // Does nothing before the splash window exists. The capture sends mouse input to the splash
  // while it is shown again.
  if (!splash) return;
  ShowWindow(splash, SW_SHOWNORMAL);
  SetCapture(splash);
}

}  // namespace qb::shell
