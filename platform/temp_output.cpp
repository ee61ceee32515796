#include "platform/temp_output.h"

#include <atomic>

#include "platform/file_io.h"

namespace qb {

std::string TempPrefix(const std::string& target, size_t max_name,
                       size_t max_path) {
  size_t cut = target.find_last_of(kPathSeparators);
  std::string folder =
      cut == std::string::npos ? "" : target.substr(0, cut + 1);
  std::string name = cut == std::string::npos ? target : target.substr(cut + 1);
  const std::string full = "." + name + ".qbtmp-";
  if (full.size() + kTempSuffixBytes <= max_name &&
      folder.size() + full.size() + kTempSuffixBytes <= max_path)
    return folder + full;
  return folder + ".qbtmp-";
}

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The device names of every folder: the part before the first dot, spaces
// at its end ignored, in any case.
bool IsDeviceName(const std::string& name) {
  std::string stem = name.substr(0, name.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  for (char& c : stem)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL")
    return true;
  return stem.size() == 4 &&
         (stem.compare(0, 3, "COM") == 0 || stem.compare(0, 3, "LPT") == 0) &&
         stem[3] >= '1' && stem[3] <= '9';
}

}  // namespace

std::string WindowsTargetFault(const std::string& path) {
  size_t start = 0;
  std::string last;
  // Only "." parts so far: the console puts one before a bare name.
  bool leading = true;
  for (bool first = true; start <= path.size(); first = false) {
    size_t end = start;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    const std::string part = path.substr(start, end - start);
    const size_t colon = part.find(':');
    // "C:" alone, followed by a separator, is a drive's top folder.
    const bool drive = first && part.size() == 2 && colon == 1 &&
                       IsLetter(part[0]) && end < path.size();
    if (leading && colon == 1 && IsLetter(part[0]) && !drive)
      return path + " is relative to the current folder of drive " +
             part.substr(0, 2) + "; give the folder after the drive letter (" +
             part.substr(0, 2) + "\\...).";
    if (colon != std::string::npos && !drive)
      return path + " holds a ':', which Windows file names cannot hold.";
    last = part;
    leading = leading && part == ".";
    start = end + 1;
  }
  if (IsDeviceName(last))
    return last +
           " is a device name on Windows (CON, PRN, AUX, NUL, COM1 to COM9, "
           "LPT1 to LPT9, with any extension); choose another file name.";
  return std::string();
}

PendingSlot g_pending[kPendingSlots];

void TrackPendingOutput(const std::string& temp_path) {
  if (temp_path.size() >= sizeof(g_pending[0].path)) return;
  for (auto& slot : g_pending) {
    if (slot.used) continue;
    temp_path.copy(slot.path, temp_path.size());
    slot.path[temp_path.size()] = 0;
    // A signal handler that sees the slot in use must see the whole path.
    std::atomic_signal_fence(std::memory_order_release);
    slot.used = 1;
    return;
  }
}

void UntrackPendingOutput(const std::string& temp_path) {
  for (auto& slot : g_pending)
    if (slot.used && temp_path == slot.path) slot.used = 0;
}

}  // namespace qb
