// The splash window: shown during start-up, later the About box.
#pragma once

#include <windows.h>

namespace qb::shell {

extern const char kVersionText[];

LRESULT CALLBACK SplashProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

}  // namespace qb::shell
