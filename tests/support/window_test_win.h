// Driving the program's windows from a test, in-process under Wine: polling
// with the program's own message dispatch, answering message boxes through a
// hook, reading pixels back from the screen.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qb::test {

// Pumps messages (through the program's dispatch) until pred holds or the
// time runs out.
bool PollFor(const std::function<bool()>& pred, DWORD timeout_ms = 5000);
// Pumps whatever is queued now.
void PumpPending();

std::string ClassOf(HWND hwnd);
std::string TextOf(HWND hwnd);

// A window's rectangle on the screen.
RECT ScreenRect(HWND hwnd);
// The panels as the main window holds them, checked against each other and
// the main window rather than against numbers: the explorer at the panel
// origin, the build panel on the same line overlapping its right border,
// both inside the main window's client area above the status bar; Project
// Options, when open, against the explorer's right edge, over the build
// panel.
void ExpectPanelLayout();

// A message box the code under test showed, and how the hook answered it.
struct SeenBox {
  std::string caption;
  std::string text;
  LPCSTR icon = nullptr;  // IDI_ERROR, IDI_INFORMATION, ... or null
};

// While alive, every message box raised on this thread is recorded and
// answered by clicking `answer` (IDOK, IDYES, ...), or the first button there
// is when that one is missing.
class MessageBoxAnswerer {
 public:
  explicit MessageBoxAnswerer(int answer = IDOK);
  ~MessageBoxAnswerer();
  MessageBoxAnswerer(const MessageBoxAnswerer&) = delete;
  MessageBoxAnswerer& operator=(const MessageBoxAnswerer&) = delete;
  const std::vector<SeenBox>& boxes() const { return boxes_; }
  // Answers for the boxes still to come, in order; `answer` after them.
  std::vector<int> queued;
  // Runs inside each box's own loop before it is answered.
  std::function<void()> on_box;

 private:
  static LRESULT CALLBACK Hook(int code, WPARAM wp, LPARAM lp);
  static void CALLBACK Answer(HWND box, UINT, UINT_PTR id, DWORD);
  HHOOK hook_ = nullptr;
  int answer_;
  std::vector<SeenBox> boxes_;
};

// The colour on the screen at a point of a window's client area.
COLORREF ClientPixel(HWND hwnd, int x, int y);

// A window's client area as the screen shows it now, grabbed at once.
class ScreenImage {
 public:
  static ScreenImage OfClient(HWND hwnd);
  int width() const { return width_; }
  int height() const { return height_; }
  COLORREF at(int x, int y) const;

 private:
  int width_ = 0, height_ = 0;
  std::vector<COLORREF> pixels_;
};
// Red, green and blue parts.
inline int R(COLORREF c) { return GetRValue(c); }
inline int G(COLORREF c) { return GetGValue(c); }
inline int B(COLORREF c) { return GetBValue(c); }

// A running child process ended by its handle's owner.
struct ChildProcess {
  PROCESS_INFORMATION pi{};
  ChildProcess() = default;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess();
  // Starts a program that lies beside the test executable.
  bool StartBeside(const std::string& exe_name);
  // Waits for the end; the exit code, or -1 on a time-out.
  int Wait(DWORD timeout_ms);
};

// A stand-in build panel, topmost at 100, 100, for tests of what panels
// hold: the program's font set and its window classes registered first.
// Null when it cannot be made.
HWND CreateStandInPanel(int width, int height);

// The top-level window of a class that belongs to a process, or null.
HWND FindProcessWindow(DWORD pid, const char* class_name);

// Under Wine, the host system's tools (qpdf, pdfinfo) can check what the
// program wrote. The Unix path of a file, or empty when not under Wine.
std::string HostPath(const std::string& windows_path);
// Runs a host shell command line and returns what it printed (both streams)
// with its exit status appended as "\nexit N"; none when not under Wine or
// when it did not end in time. Quote with single quotes only.
std::optional<std::string> RunHostCommand(const std::string& command,
                                          DWORD timeout_ms = 20000);

}  // namespace qb::test
