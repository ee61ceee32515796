/*
 * Drives the program's windows from a test on the same thread: pumping messages through the
 * shell's dispatch, checking panel layout, answering message boxes, reading pixels back, and
 * starting child or host processes. MessageBoxAnswerer installs a thread hook that notices each
 * dialog as it activates and answers it from a timer inside the box's own modal loop; the static
 * callbacks reach the live answerer through g_answerer, so one answerer at a time is supported.
 * HostPath and RunHostCommand return empty results when Wine's path converter is absent.
 */
#include "window_test_win.h"

#include <gtest/gtest.h>

#include "shell/app_win.h"
#include "support/test_support.h"
#include "ui/frame_win.h"
#include "ui/look_win.h"

namespace qb::test {

namespace {
// Hook and timer callbacks carry no user pointer, so they find the answerer here; a second
// answerer overwrites it, and either destructor clears it.
MessageBoxAnswerer* g_answerer = nullptr;
}

RECT ScreenRect(HWND hwnd) {
  RECT r{};
  GetWindowRect(hwnd, &r);
  return r;
}

namespace {
bool Within(const RECT& inner, const RECT& outer) {
  return inner.left >= outer.left && inner.top >= outer.top &&
         inner.right <= outer.right && inner.bottom <= outer.bottom;
}
}  // namespace

void ExpectPanelLayout() {
  const ui::WindowHandles& w = ui::Windows();
  // A failed ASSERT returns from this function only, skipping the remaining checks.
  ASSERT_NE(w.explorer, nullptr);
  ASSERT_NE(w.build_panel, nullptr);
  const RECT explorer = ScreenRect(w.explorer);
  const RECT build = ScreenRect(w.build_panel);
  const POINT origin = ui::PanelOrigin();
  EXPECT_EQ(explorer.left, origin.x);
  EXPECT_EQ(explorer.top, origin.y);
  EXPECT_EQ(build.top, explorer.top);
  EXPECT_EQ(build.bottom, explorer.bottom);
  EXPECT_LT(build.left, explorer.right) << "borders overlap";
  EXPECT_GT(build.left, explorer.left);
  EXPECT_GT(build.right, explorer.right);

  RECT client{};
  GetClientRect(w.main, &client);
  // The client rectangle is mapped to the screen as its two corner points, so it compares with
  // GetWindowRect results; its bottom is then cut at the status bar's top.
  MapWindowPoints(w.main, nullptr, reinterpret_cast<POINT*>(&client), 2);
  if (w.status_bar) client.bottom = ScreenRect(w.status_bar).top;
  EXPECT_TRUE(Within(explorer, client));
  EXPECT_TRUE(Within(build, client));

  if (!w.project_options) return;
  const RECT options = ScreenRect(w.project_options);
  EXPECT_EQ(options.left, explorer.right);
  EXPECT_GT(options.top, build.top);
  EXPECT_TRUE(Within(options, build));
}

void PumpPending() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // Keep it for the loop that owns it.
      PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    qb::shell::DispatchShellMessage(msg);
  }
}

bool PollFor(const std::function<bool()>& pred, DWORD timeout_ms) {
  DWORD start = GetTickCount();
  for (;;) {
    PumpPending();
    if (pred()) return true;
    if (GetTickCount() - start > timeout_ms) return false;
    // Wakes on the next message or after a short slice.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
}

std::string ClassOf(HWND hwnd) {
  char name[256] = {};
  GetClassNameA(hwnd, name, sizeof(name));
  return name;
}

std::string TextOf(HWND hwnd) {
  int n = GetWindowTextLengthA(hwnd);
  // One extra char for the terminator GetWindowTextA writes; the string is then cut to the count
  // actually copied.
  std::string s(n + 1, '\0');
  n = GetWindowTextA(hwnd, s.data(), n + 1);
  s.resize(n);
  return s;
}

MessageBoxAnswerer::MessageBoxAnswerer(int answer) : answer_(answer) {
  g_answerer = this;
  hook_ = SetWindowsHookExA(WH_CBT, Hook, nullptr, GetCurrentThreadId());
}

MessageBoxAnswerer::~MessageBoxAnswerer() {
  if (hook_) UnhookWindowsHookEx(hook_);
  g_answerer = nullptr;
}

LRESULT CALLBACK MessageBoxAnswerer::Hook(int code, WPARAM wp, LPARAM lp) {
  if (code == HCBT_ACTIVATE && g_answerer) {
    HWND box = reinterpret_cast<HWND>(wp);
    // #32770 is the class Windows gives dialogs, message boxes among them. A zero-delay timer puts
    // the answer off until the box runs its own modal loop, when its controls exist and a click
    // can end it.
    if (ClassOf(box) == "#32770") SetTimer(box, 0x5151, 0, Answer);
  }
  return CallNextHookEx(nullptr, code, wp, lp);
}

void CALLBACK MessageBoxAnswerer::Answer(HWND box, UINT, UINT_PTR id, DWORD) {
  // Killing the timer first means each box is answered once; the checks below cover an answerer
  // destroyed or a box closed in the meantime.
  KillTimer(box, id);
  MessageBoxAnswerer* self = g_answerer;
  if (!self || !IsWindow(box)) return;
  SeenBox seen;
  seen.caption = TextOf(box);
  seen.text = TextOf(GetDlgItem(box, 0xFFFF));
  for (HWND child = GetWindow(box, GW_CHILD); child;
       child = GetWindow(child, GW_HWNDNEXT)) {
    if (ClassOf(child) != "Static") continue;
    HICON icon =
        reinterpret_cast<HICON>(SendMessageA(child, STM_GETICON, 0, 0));
    // LoadIconA with a null instance gives the shared system icon, so its handle can be compared
    // directly with the one the box shows.
    for (LPCSTR kind : {IDI_ERROR, IDI_INFORMATION, IDI_WARNING, IDI_QUESTION})
      if (icon && icon == LoadIconA(nullptr, kind)) seen.icon = kind;
  }
  self->boxes_.push_back(seen);
  if (self->on_box) self->on_box();
  int answer = self->answer_;
  // Queued answers are spent front first, then the constructor's answer: queued {IDNO} with IDOK
  // answers the first box No and every later one OK.
  if (!self->queued.empty()) {
    answer = self->queued.front();
    self->queued.erase(self->queued.begin());
  }
  HWND button = GetDlgItem(box, answer);
  // If the wanted button is absent, the first existing one of OK, Yes, No and Cancel is clicked,
  // so an OK-only box still closes when IDYES was asked.
  if (!button) {
    for (int id2 : {IDOK, IDYES, IDNO, IDCANCEL})
      if ((button = GetDlgItem(box, id2))) break;
  }
  if (button) SendMessageA(button, BM_CLICK, 0, 0);
}

COLORREF ClientPixel(HWND hwnd, int x, int y) {
  POINT p{x, y};
  ClientToScreen(hwnd, &p);
  HDC screen = GetDC(nullptr);
  COLORREF c = GetPixel(screen, p.x, p.y);
  ReleaseDC(nullptr, screen);
  return c;
}

ScreenImage ScreenImage::OfClient(HWND hwnd) {
  ScreenImage img;
  RECT r;
  GetClientRect(hwnd, &r);
  POINT origin{0, 0};
  ClientToScreen(hwnd, &origin);
  // The client rectangle starts at 0,0, so right and bottom are the size; a zero-size window gives
  // an empty image whose at() returns CLR_INVALID everywhere.
  img.width_ = r.right;
  img.height_ = r.bottom;
  if (img.width_ <= 0 || img.height_ <= 0) return img;
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
  bi.bmiHeader.biWidth = img.width_;
  // A negative height makes the bitmap top-down, so memory row 0 is the top row and pixels_[y *
  // width + x] matches at().
  bi.bmiHeader.biHeight = -img.height_;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP dib = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(mem, dib);
  BitBlt(mem, 0, 0, img.width_, img.height_, screen, origin.x, origin.y,
         SRCCOPY);
  // GdiFlush makes the copy reach the bits before they are read; each pixel's bytes come as blue,
  // green, red, unused and are rebuilt as a COLORREF.
  GdiFlush();
  const auto* p = static_cast<const unsigned char*>(bits);
  img.pixels_.resize(static_cast<size_t>(img.width_) * img.height_);
  for (size_t i = 0; i < img.pixels_.size(); ++i)
    img.pixels_[i] = RGB(p[4 * i + 2], p[4 * i + 1], p[4 * i]);
  SelectObject(mem, old);
  DeleteObject(dib);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  return img;
}

COLORREF ScreenImage::at(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return CLR_INVALID;
  return pixels_[static_cast<size_t>(y) * width_ + x];
}

ChildProcess::~ChildProcess() {
  if (pi.hProcess) {
    // A child still running when its owner goes is ended with exit code 99, so no test leaves it
    // behind.
    if (WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT)
      TerminateProcess(pi.hProcess, 99);
    CloseHandle(pi.hProcess);
  }
  if (pi.hThread) CloseHandle(pi.hThread);
}

bool ChildProcess::StartBeside(const std::string& exe_name) {
  char self[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  std::string cmd = self;
  // The path is quoted so CreateProcessA does not split it at spaces; CreateProcessA needs a
  // writable command line, hence cmd.data().
  cmd = "\"" + cmd.substr(0, cmd.find_last_of('\\') + 1) + exe_name + "\"";
  STARTUPINFOA si{};
  si.cb = sizeof(si);
  return CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0,
                        nullptr, nullptr, &si, &pi) != 0;
}

int ChildProcess::Wait(DWORD timeout_ms) {
  if (WaitForSingleObject(pi.hProcess, timeout_ms) != WAIT_OBJECT_0) return -1;
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  return static_cast<int>(code);
}

HWND FindProcessWindow(DWORD pid, const char* class_name) {
  struct Search {
    DWORD pid;
    const char* cls;
    HWND found;
  } s{pid, class_name, nullptr};
  // The captureless lambda converts to the plain callback EnumWindows takes; returning FALSE stops
  // at the first top-level window that matches.
  EnumWindows(
      [](HWND hwnd, LPARAM lp) -> BOOL {
        auto* s = reinterpret_cast<Search*>(lp);
        DWORD owner = 0;
        GetWindowThreadProcessId(hwnd, &owner);
        if (owner == s->pid && ClassOf(hwnd) == s->cls) {
          s->found = hwnd;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&s));
  return s.found;
}

std::string HostPath(const std::string& windows_path) {
  using ToUnix = char* (*)(const WCHAR*);
  auto to_unix =
      reinterpret_cast<ToUnix>(reinterpret_cast<void*>(GetProcAddress(
          GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
  if (!to_unix) return {};
  // With -1 the count includes the terminator, so the wide string ends in a null for the
  // converter, whose result is freed on the process heap.
  const int n =
      MultiByteToWideChar(CP_ACP, 0, windows_path.c_str(), -1, nullptr, 0);
  std::wstring wide(size_t(n > 0 ? n : 1), L'\0');
  MultiByteToWideChar(CP_ACP, 0, windows_path.c_str(), -1, wide.data(), n);
  char* unix_path = to_unix(wide.c_str());
  if (!unix_path) return {};
  std::string result = unix_path;
  HeapFree(GetProcessHeap(), 0, unix_path);
  return result;
}

std::optional<std::string> RunHostCommand(const std::string& command,
                                          DWORD timeout_ms) {
  TempDir dir;
  const std::string out = dir.File("out"), done = dir.File("done");
  const std::string host_out = HostPath(out), host_done = HostPath(done);
  if (host_out.empty()) return std::nullopt;
  // A host process's handle does not tell its end or status: the shell
  // leaves them in a file, written last.
  std::string line = "/bin/sh -c \"( " + command + " ) >'" + host_out +
                     "' 2>&1; echo $? >'" + host_done + ".tmp'; mv '" +
                     host_done + ".tmp' '" + host_done + "'\"";
  STARTUPINFOA si{};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi{};
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &si, &pi))
    return std::nullopt;
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  // The status is written to a .tmp file and then renamed, so the done file appears only when
  // complete and the poll never reads half a status.
  if (!PollFor([&] { return FileExists(done); }, timeout_ms))
    return std::nullopt;
  std::string status = ReadFile(done);
  // Strips echo's line break so the result ends like "...\nexit 0".
  while (!status.empty() && (status.back() == '\n' || status.back() == '\r'))
    status.pop_back();
  return ReadFile(out) + "\nexit " + status;
}

// Sets the program's font and registers its window classes before making a topmost popup of the
// build panel's class; failed registration gives null.
HWND CreateStandInPanel(int width, int height) {
  const HINSTANCE instance = GetModuleHandleA(nullptr);
  ui::SetUiFont("MS Sans Serif", -11);
  if (!shell::RegisterWindowClasses(instance)) return nullptr;
  return CreateWindowExA(WS_EX_TOPMOST, "PDFBUILDWINDOW", "panel", WS_POPUP,
                         100, 100, width, height, nullptr, nullptr, instance,
                         nullptr);
}

}  // namespace qb::test
