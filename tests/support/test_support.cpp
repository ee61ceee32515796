/*
 * Helpers shared by the test programs: a self-removing temporary folder, whole-file reads and
 * writes, shell runs with captured streams, and hex and seeded-noise byte helpers. RunCommand
 * builds on TempDir and the file helpers, passing input, output and errors through three files in
 * a fresh folder that is removed on return.
 */
#include "test_support.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#ifndef _WIN32
#include <sys/wait.h>
#endif
#include <stdexcept>

#include "platform/native_path.h"

namespace fs = std::filesystem;

namespace qb::test {

TempDir::TempDir() {
  std::random_device rd;
  std::mt19937_64 gen(rd());
  fs::path base = fs::temp_directory_path();
  // create_directory returns false for a folder that already exists, so a name clash just tries
  // another random name; 100 clashes in a row throw.
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path p = base / ("qb-test-" + std::to_string(gen() % 100000000));
    std::error_code ec;
    if (fs::create_directory(p, ec)) {
      path_ = PathText(p);
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
  std::error_code ec;
  // Owner rights are added first so folders a test made read-only can still be emptied; errors are
  // swallowed so the destructor never throws.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

std::string TempDir::File(const std::string& name) const {
  return PathText(FsPath(path_) / FsPath(name));
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

bool FileExists(const std::string& path) {
  std::error_code ec;
  return fs::exists(FsPath(path), ec);
}

std::vector<std::string> ListDir(const std::string& path) {
  std::vector<std::string> names;
  std::error_code ec;
  // A missing or unreadable folder sets ec and yields an empty list instead of throwing.
  for (const auto& e : fs::directory_iterator(FsPath(path), ec))
    names.push_back(PathText(e.path().filename()));
  std::sort(names.begin(), names.end());
  return names;
}

std::string ShellQuote(const std::string& arg) {
  std::string q = "'";
  for (char c : arg) {
    // Each quote closes the quoted run, adds an escaped quote and reopens it: it's becomes
    // 'it'\''s'.
    if (c == '\'')
      q += "'\\''";
    else
      q += c;
  }
  return q + "'";
}

#ifndef _WIN32
CommandResult RunCommand(const std::string& command_line,
                         const std::string& input) {
  TempDir tmp;
  std::string in = tmp.File("in"), out = tmp.File("out"), err = tmp.File("err");
  WriteFile(in, input);
  std::string full = "( " + command_line + " ) <" + ShellQuote(in) + " >" +
                     ShellQuote(out) + " 2>" + ShellQuote(err);
  int status = std::system(full.c_str());
  CommandResult r;
  // A command ended by a signal reports 128 plus the signal number, as shells do, so a crash never
  // reads as exit code 0.
  r.exit_code =
      WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.out = ReadFile(out);
  r.err = ReadFile(err);
  return r;
}

bool HaveTool(const std::string& name) {
  return RunCommand("command -v " + ShellQuote(name)).exit_code == 0;
}
#else
CommandResult RunCommand(const std::string&, const std::string&) {
  return CommandResult{};
}
bool HaveTool(const std::string&) { return false; }
#endif

std::string Noise(size_t size, uint32_t seed) {
  std::string b(size, '\0');
  // The state is forced odd because a xorshift state of zero stays zero and would give only zero
  // bytes; each byte is the top eight bits after one step.
  uint32_t x = seed * 2654435761u | 1;
  for (char& c : b) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = char(x >> 24);
  }
  return b;
}

std::string Hex(const uint8_t* data, size_t size) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < size; ++i) {
    out += kDigits[data[i] >> 4];
    out += kDigits[data[i] & 15];
  }
  return out;
}

std::string Hex(const std::vector<uint8_t>& bytes) {
  return Hex(bytes.data(), bytes.size());
}

std::vector<uint8_t> FromHex(const std::string& hex) {
  std::vector<uint8_t> out;
  // Takes two digits at a time: a trailing odd digit is ignored, so "abc" gives {0xab}, and a
  // non-hex pair makes std::stoi throw.
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

}  // namespace qb::test
