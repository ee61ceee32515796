// The window program's list on a big scan folder, under Wine or Windows:
// 10,000 files listed into the list control, then the type filters, the name
// orders and "Select all", each painted before its clock stops. Prints the
// seconds of each step against its target; exits 1 when one is missed.
// Run: wine qb_list_window.exe [folder] (default: %TEMP%\qb-list-window).
#include <windows.h>

#include <commctrl.h>

#include <cstdio>
#include <functional>
#include <string>

#include "files/build_panel_win.h"
#include "files/explorer_win.h"
#include "files/image_file_list_win.h"
#include "shell/app_win.h"
#include "ui/frame_win.h"

namespace {

using qb::files::TheImageFileList;

// Number of files MakeFolder creates, 2,000 for each of the five extensions. The report labels
// assume this count.
constexpr int kFiles = 10000;
// The folder under test. It is global because BenchFolder is handed over as a plain function and
// cannot capture it.
std::string g_folder;

// Creates the folder, ignoring the result so that an existing folder is fine. It adds any missing
// scanN file holding one byte and keeps files that are already there, so a second run reuses the
// folder. Returns false only when a file cannot be created.
bool MakeFolder(const std::string& folder) {
  CreateDirectoryA(folder.c_str(), nullptr);
  const char* kinds[] = {".jpg", ".png", ".tif", ".txt", ".gif"};
  for (int i = 0; i < kFiles; ++i) {
    std::string file = folder + "\\scan" + std::to_string(i) + kinds[i % 5];
    if (GetFileAttributesA(file.c_str()) != INVALID_FILE_ATTRIBUTES) continue;
    HANDLE h = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    WriteFile(h, "x", 1, &written, nullptr);
    CloseHandle(h);
  }
  return true;
}

// Dispatches every waiting message through the shell without blocking, so the window can build and
// lay itself out while main polls.
void Pump() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
    qb::shell::DispatchShellMessage(msg);
}

// Times the step plus the list view's repaint. UpdateWindow paints any invalid part at once, so
// the figure includes drawing and not just the model change.
double Seconds(const std::function<void()>& step) {
  LARGE_INTEGER f, a, b;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&a);
  step();
  UpdateWindow(TheImageFileList().view());
  QueryPerformanceCounter(&b);
  return static_cast<double>(b.QuadPart - a.QuadPart) / f.QuadPart;
}

// Prints one aligned line. A step meets its target only when strictly faster, so 1.000 s against a
// 1 s target is MISSED.
bool Report(const char* what, double seconds, double target) {
  std::printf("%-34s %6.3f s  (target %.0f s) %s\n", what, seconds, target,
              seconds < target ? "ok" : "MISSED");
  std::fflush(stdout);
  return seconds < target;
}

// Callback for SetSelectedFolderQuery that always reports g_folder as the selected folder.
bool BenchFolder(std::string* folder) {
  *folder = g_folder;
  return true;
}

}  // namespace

// Exits 2 when the folder or the shell cannot be set up, 1 when any step missed its target, and 0
// otherwise.
int main(int argc, char** argv) {
  if (argc > 1) {
    g_folder = argv[1];
  } else {
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    g_folder = std::string(temp) + "qb-list-window";
  }
  if (!MakeFolder(g_folder)) {
    std::fprintf(stderr, "cannot make %s\n", g_folder.c_str());
    return 2;
  }
  HINSTANCE instance = GetModuleHandleA(nullptr);
  // The frame hooks are set before StartShell, so the explorer and build panel it creates come
  // from these functions.
  qb::ui::FrameHooks& hooks = qb::ui::Hooks();
  hooks.create_explorer = qb::files::CreateExplorer;
  hooks.init_explorer = qb::files::InitPathBox;
  hooks.create_build_panel = qb::files::CreateBuildPanel;
  hooks.init_build_panel = qb::files::InitBuildPanel;
  if (!qb::shell::StartShell(instance)) return 2;
  // Waits up to 10,000 ticks for the main window to show, pumping every 10 ms. The unsigned
  // subtraction keeps the wait right across a tick wraparound. After the timeout the run goes on
  // anyway.
  for (DWORD start = GetTickCount();
       !IsWindowVisible(qb::shell::MainWindow()) &&
       GetTickCount() - start < 10000;) {
    Pump();
    Sleep(10);
  }
  // Type boxes list what the explorer has selected: here, the big folder.
  qb::files::SetSelectedFolderQuery(BenchFolder);
  qb::files::ImageFileList& list = TheImageFileList();

  // The rows alone, without the control, for where the time goes.
  LARGE_INTEGER f, a, b;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&a);
  // The model alone, to compare against the first timed step, which also fills the control.
  qb::FileListModel rows;
  rows.ListFolder(g_folder);
  QueryPerformanceCounter(&b);
  std::printf("  rows alone: %.3f s\n",
              static_cast<double>(b.QuadPart - a.QuadPart) / f.QuadPart);

  bool ok = true;
  ok &= Report("list 10,000 files", Seconds([&] { list.ListFolder(g_folder); }),
               2);
  std::printf("  rows: %d\n", ListView_GetItemCount(list.view()));
  // Toggles add up: after JPEG and then PNG both filters are on, and the "filters off" step
  // toggles both again.
  ok &= Report("JPEG filter on",
               Seconds([&] { list.ToggleTypeFilter(qb::ImageType::jpg); }), 1);
  ok &= Report("PNG filter on",
               Seconds([&] { list.ToggleTypeFilter(qb::ImageType::png); }), 1);
  ok &= Report("filters off", Seconds([&] {
                 list.ToggleTypeFilter(qb::ImageType::jpg);
                 list.ToggleTypeFilter(qb::ImageType::png);
               }),
               2);
  ok &= Report("sort A->Z",
               Seconds([&] { list.SortByName(qb::SortMode::ascending); }), 1);
  ok &= Report("sort Z->A",
               Seconds([&] { list.SortByName(qb::SortMode::descending); }), 1);
  // The same toggle runs twice; the labels read the first as on and the second as off, and the
  // ticked count is printed between them.
  ok &= Report("Select all on", Seconds([&] { list.ToggleSelectAll(); }), 1);
  std::printf("  ticked: %d\n", list.CheckedItemCount());
  ok &= Report("Select all off", Seconds([&] { list.ToggleSelectAll(); }), 1);
  // Drains the messages left by the last step before the shell is ended.
  Pump();
  qb::shell::EndShell(instance);
  return ok ? 0 : 1;
}
