/*
 * Converts between ANSI code page text and the wide names std::filesystem holds, each way by a
 * size-then-fill pair of calls; keys fold case and slashes.
 */
#include <windows.h>

#include "platform/native_path.h"

namespace qb {

std::filesystem::path FsPath(const std::string& path) {
  if (path.empty()) return {};
  const int n =
      MultiByteToWideChar(CP_ACP, 0, path.data(), int(path.size()), nullptr, 0);
  std::wstring wide(size_t(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, path.data(), int(path.size()), wide.data(), n);
  return std::filesystem::path(wide);
}

std::string PathText(const std::filesystem::path& path, bool* exact) {
  const std::wstring& wide = path.native();
  if (exact) *exact = true;
  if (wide.empty()) return std::string();
  // A UTF-8 code page writes every name and takes neither argument.
  const bool utf8 = GetACP() == CP_UTF8;
  BOOL lossy = FALSE;
  // Without best-fit, an unmapped character becomes the default and sets `lossy` instead of
  // turning into a lookalike.
  const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
  BOOL* used_default = utf8 ? nullptr : &lossy;
  const int n =
      WideCharToMultiByte(CP_ACP, flags, wide.data(), int(wide.size()), nullptr,
                          0, nullptr, nullptr);
  std::string text(size_t(n > 0 ? n : 0), '\0');
  WideCharToMultiByte(CP_ACP, flags, wide.data(), int(wide.size()), text.data(),
                      n, nullptr, used_default);
  // A conversion that produced nothing (n of 0) also counts as not exact.
  if (exact) *exact = n > 0 && !lossy;
  return text;
}

std::string FileNameKey(const std::string& path) {
  std::string key = path;
  // Upper-cased and with '/' as '\\', so "c:/A" and "C:\a" give one key.
  if (!key.empty()) CharUpperBuffA(key.data(), DWORD(key.size()));
  for (char& c : key)
    if (c == '/') c = '\\';
  return key;
}

}  // namespace qb
