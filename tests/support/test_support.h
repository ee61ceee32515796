// Small helpers shared by every test executable.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qb::test {

// A fresh folder removed (with its contents) when the object goes away.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  // path() + separator + name
  std::string File(const std::string& name) const;

 private:
  std::string path_;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
bool FileExists(const std::string& path);
// Names of the entries of a folder, sorted, without "." and "..".
std::vector<std::string> ListDir(const std::string& path);

struct CommandResult {
  int exit_code = -1;
  std::string out;  // standard output
  std::string err;  // standard error
};
// Lower-case hex of bytes, and bytes of a hex text (known-answer vectors).
std::string Hex(const uint8_t* data, size_t size);
std::string Hex(const std::vector<uint8_t>& bytes);
std::vector<uint8_t> FromHex(const std::string& hex);
// Bytes no compressor can shrink, the same for the same seed.
std::string Noise(size_t size, uint32_t seed);

// Runs a shell command line (native build only); stdin is /dev/null unless
// input is given.
CommandResult RunCommand(const std::string& command_line,
                         const std::string& input = "");
// Quotes an argument for the shell.
std::string ShellQuote(const std::string& arg);
// True when the named program is on PATH (always false under Windows).
bool HaveTool(const std::string& name);

}  // namespace qb::test
