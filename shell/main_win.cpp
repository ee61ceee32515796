// Entry point of the window program.
#include <windows.h>

#include "shell/app_win.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  return qb::shell::RunApplication(instance);
}
