/*
 * Windows side of the terminal calls: each one asks ConsoleOf whether a C stream's descriptor is a
 * console, and falls back to plain bytes for files and pipes. Console text goes out as UTF-16
 * converted from the ANSI code page. It comes in through ReadConsoleW, is kept across calls in a
 * static TypedLines, and is converted to the program's encoding. TerminalEscapes switches on
 * virtual-terminal processing only after a probe shows that the console acts on it, and keeps the
 * old mode so it can be put back.
 */
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <windows.h>

#include <filesystem>
#include <string_view>

#include "platform/console_text.h"
#include "platform/console_win32.h"
#include "platform/native_path.h"
#include "platform/terminal.h"

namespace qb {

namespace {

// A descriptor counts as a console only when its OS handle accepts GetConsoleMode; a redirected
// file, a pipe or the NUL device fails that test and gives nullptr.
HANDLE ConsoleOf(int fd) {
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  DWORD mode = 0;
  if (handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode))
    return nullptr;
  return handle;
}

// UTF-8 in the program's 8-bit encoding, which is UTF-8 itself where the
// manifest is honoured.
std::string ProgramText(const std::string& utf8) {
  // The text is already in the program's encoding when the ANSI code page is UTF-8; otherwise it
  // is widened to UTF-16 and handed to PathText.
  if (GetACP() == CP_UTF8 || utf8.empty()) return utf8;
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()),
                                    nullptr, 0);
  std::wstring wide(size_t(n > 0 ? n : 0), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), wide.data(),
                      n);
  return PathText(std::filesystem::path(wide));
}

}  // namespace

bool IsTerminal(int fd) { return ConsoleOf(fd) != nullptr; }

void WriteText(std::FILE* stream, const std::string& text) {
  HANDLE console = ConsoleOf(_fileno(stream));
  if (!console || text.empty()) {
    std::fwrite(text.data(), 1, text.size(), stream);
    return;
  }
  // The program's text is in the ANSI code page: UTF-8 where the manifest
  // is honoured, the old code page where it is not.
  const int n =
      MultiByteToWideChar(CP_ACP, 0, text.data(), int(text.size()), nullptr, 0);
  std::wstring wide(size_t(n > 0 ? n : 0), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), int(text.size()), wide.data(), n);
  // What the C library holds for the stream goes first, to keep the order.
  std::fflush(stream);
  DWORD written = 0;
  WriteConsoleW(console, wide.data(), DWORD(wide.size()), &written, nullptr);
}

void ReadStdinAsBytes() { _setmode(_fileno(stdin), _O_BINARY); }

std::optional<std::string> ReadLine(std::FILE* stream) {
  HANDLE console = ConsoleOf(_fileno(stream));
  // Redirected input is read as bytes, with no conversion.
  if (!console) return ReadByteLine(stream);
  // Lines typed ahead wait here for the next question.
  static TypedLines typed;
  for (;;) {
    // Lines already typed ahead are answered first; the console is read again, 256 UTF-16 units at
    // a time, only when no line can be taken.
    std::optional<TypedLine> line = typed.Take();
    if (!line) {
      wchar_t piece[256];
      DWORD got = 0;
      if (ReadConsoleW(console, piece, DWORD(std::size(piece)), &got,
                       nullptr) &&
          got > 0) {
        typed.Add(std::u16string_view(reinterpret_cast<char16_t*>(piece), got));
        continue;
      }
      // When the read fails or returns nothing, TakeRest supplies the last line, and if it has
      // none, input has ended.
      line = typed.TakeRest();
      if (!line) return std::nullopt;
    }
    if (line->end) return std::nullopt;
    return ProgramText(line->text);
  }
}

bool EscapesActedOn(HANDLE console) {
  // Erasing to the end of the line leaves the cursor where it is; shown as
  // text, the sequence moves it.
  CONSOLE_SCREEN_BUFFER_INFO before, after;
  DWORD done = 0;
  if (!GetConsoleScreenBufferInfo(console, &before) ||
      !WriteConsoleW(console, L"\x1B[K", 3, &done, nullptr) ||
      !GetConsoleScreenBufferInfo(console, &after))
    return false;
  if (after.dwCursorPosition.X == before.dwCursorPosition.X &&
      after.dwCursorPosition.Y == before.dwCursorPosition.Y)
    return true;
  // The three characters, written as plain text, are overwritten with spaces and the cursor is put
  // back, so a failed probe leaves nothing on screen.
  FillConsoleOutputCharacterW(console, L' ', done, before.dwCursorPosition,
                              &done);
  SetConsoleCursorPosition(console, before.dwCursorPosition);
  return false;
}

// Goes through the calls it is given rather than the console API. restore gets the earlier mode
// only when this call itself switched processing on; it stays 0 when the flag was already set or
// when switching fails.
bool SwitchOnEscapes(HANDLE console, const ConsoleModeCalls& calls,
                     DWORD* restore) {
  *restore = 0;
  DWORD mode = 0;
  if (!calls.get(console, &mode)) return false;
  if (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) return calls.acted_on(console);
  if (!calls.set(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING))
    return false;
  DWORD now = 0;
  if (calls.get(console, &now) && (now & ENABLE_VIRTUAL_TERMINAL_PROCESSING) &&
      calls.acted_on(console)) {
    *restore = mode;
    return true;
  }
  // Either the flag did not stick or escapes were still not acted on, so the earlier mode is put
  // back.
  calls.set(console, mode);
  return false;
}

TerminalEscapes::TerminalEscapes(std::FILE* stream) {
  HANDLE console = ConsoleOf(_fileno(stream));
  if (!console) return;
  DWORD restore = 0;
  on_ = SwitchOnEscapes(console, ConsoleModeCalls(), &restore);
  if (on_ && restore)
    restore_ = [console, restore] { SetConsoleMode(console, restore); };
}

int TerminalColumns(std::FILE* stream) {
  HANDLE console = ConsoleOf(_fileno(stream));
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!console || !GetConsoleScreenBufferInfo(console, &info)) return 0;
  // Width of the visible window, not of the screen buffer: a window from column 0 to column 119
  // gives 120.
  return info.srWindow.Right - info.srWindow.Left + 1;
}

int ConsoleProcessCount() {
  DWORD ids[4];
  // When there are more processes than the four slots, GetConsoleProcessList still returns the
  // full count, so this small array is enough; 0 means there is no console.
  return int(GetConsoleProcessList(ids, DWORD(std::size(ids))));
}

bool ConsoleWindowShown() {
  const HWND window = GetConsoleWindow();
  return window && IsWindowVisible(window);
}

void WaitForKeyPress(const std::string& prompt) {
  HANDLE in = ConsoleOf(0);
  if (!in) return;
  FlushConsoleInputBuffer(in);
  WriteText(stderr, prompt);
  for (;;) {
    INPUT_RECORD record;
    DWORD got = 0;
    if (!ReadConsoleInputW(in, &record, 1, &got) || got == 0) return;
    if (record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown)
      continue;
    const WORD key = record.Event.KeyEvent.wVirtualKeyCode;
    // Shift, Ctrl or Alt pressed alone does not count; key releases and events that are not keys
    // are skipped.
    if (key != VK_SHIFT && key != VK_CONTROL && key != VK_MENU) return;
  }
}

}  // namespace qb
