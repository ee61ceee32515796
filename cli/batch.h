// What a job runner needs from the console front end: a list of sources
// from a file, a stable split of it into shards, and the JSON text of the
// report.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qb::cli {

// Shard `index` (1-based) of `count`.
struct Shard {
  uint64_t index = 1;
  uint64_t count = 1;
};

// "K/N" with 1 <= K <= N < 2^32, decimal digits only.
std::optional<Shard> ParseShard(const std::string& text);

// FNV-1a, 64 bits, over the bytes of the path as given: the same on every
// machine, platform and run.
uint64_t ShardHash(const std::string& path);
// The hash's upper 32 bits modulo N give the shard, counted from 0.
bool InShard(const std::string& path, const Shard& shard);

// The names of a list, one per line (a leading UTF-8 byte-order mark and a
// line's closing "\r" dropped, blank lines ignored) or NUL-separated (empty
// names ignored), taken byte for byte.
std::vector<std::string> SplitList(const std::string& bytes, bool nul);
// The list read from the file, or from standard input for "-"; an error
// text when it cannot be read.
std::string ReadList(const std::string& path, bool nul,
                     std::vector<std::string>& names);

// The extensions a one-to-one run builds.
bool IsBuiltType(const std::string& extension);
// What a report says of a source of another type.
std::string NotBuiltTypeText();
// The words joined by `separator`, the last two by `last` ("a, b or c").
std::string Joined(const std::vector<std::string>& words, const char* separator,
                   const char* last);

// `text`, UTF-8, as a JSON string, quotes included. A byte that is not part
// of a well-formed UTF-8 character is written as \u00XX, its Latin-1
// reading, so every line parses.
std::string JsonString(const std::string& text);

}  // namespace qb::cli
