// The one conversion between the program's 8-bit paths and the names the
// file system gives std::filesystem. The C library and the image libraries
// open files by the 8-bit text (on Windows in the ANSI code page), so every
// path made or read with std::filesystem passes through here.
#pragma once

#include <filesystem>
#include <string>

namespace qb {

std::filesystem::path FsPath(const std::string& path);
// `exact` false when the name cannot be written in the 8-bit encoding; the
// text then holds "?" for what is missing, which no Windows file name
// contains, so it never opens a different file as a best-fit spelling would.
std::string PathText(const std::filesystem::path& path, bool* exact = nullptr);
// Equal for two paths that name the same file as written (Windows ignores
// case); for telling apart targets that would overwrite each other.
std::string FileNameKey(const std::string& path);

}  // namespace qb
