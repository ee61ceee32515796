// Keeps Wine's desktop alive for the whole test run: without a window program
// running, every test would wait for a new desktop to start.
#include <windows.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = instance;
  wc.lpszClassName = "QbKeepAlive";
  RegisterClassA(&wc);
  CreateWindowA("QbKeepAlive", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                instance, nullptr);
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
  return 0;
}
