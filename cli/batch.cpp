#include "cli/batch.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "pdf/image/image_types.h"
#include "platform/terminal.h"

namespace qb::cli {

namespace {

// The shard is taken from 32 bits of the hash.
constexpr uint64_t kMostShards = 0xffffffffull;

// The length of the well-formed UTF-8 sequence at `at`, 0 when there is
// none (a stray byte, an overlong form, a surrogate, beyond U+10FFFF).
size_t Utf8Length(const std::string& text, size_t at) {
  const auto byte = [&](size_t i) {
    return at + i < text.size() ? static_cast<unsigned char>(text[at + i]) : 0u;
  };
  const unsigned lead = byte(0);
  size_t length;
  unsigned low = 0x80, high = 0xbf;
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    if (lead == 0xe0) low = 0xa0;
    if (lead == 0xed) high = 0x9f;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    if (lead == 0xf0) low = 0x90;
    if (lead == 0xf4) high = 0x8f;
  } else {
    return 0;
  }
  if (byte(1) < low || byte(1) > high) return 0;
  for (size_t i = 2; i < length; ++i)
    if (byte(i) < 0x80 || byte(i) > 0xbf) return 0;
  return length;
}

// A byte that is no character of its own, as the character of that number
// (its Latin-1 reading), so the line stays valid JSON.
std::string Escaped(unsigned char c) {
  char escaped[8];
  std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
  return escaped;
}

bool AllDigits(const std::string& text) {
  if (text.empty() || text.size() > 18) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

std::optional<Shard> ParseShard(const std::string& text) {
  const size_t slash = text.find('/');
  if (slash == std::string::npos) return std::nullopt;
  const std::string k = text.substr(0, slash), n = text.substr(slash + 1);
  if (!AllDigits(k) || !AllDigits(n)) return std::nullopt;
  Shard shard{std::stoull(k), std::stoull(n)};
  if (shard.index < 1 || shard.index > shard.count || shard.count > kMostShards)
    return std::nullopt;
  return shard;
}

uint64_t ShardHash(const std::string& path) {
  uint64_t hash = 0xcbf29ce484222325ull;
  for (unsigned char c : path) {
    hash ^= c;
    hash *= 0x100000001b3ull;
  }
  return hash;
}

bool InShard(const std::string& path, const Shard& shard) {
  // FNV's low bits follow only the low bits of each byte (p1 and p5 would
  // always share a shard of an even count); its high bits are well mixed.
  return (ShardHash(path) >> 32) % shard.count == shard.index - 1;
}

std::vector<std::string> SplitList(const std::string& bytes, bool nul) {
  const char end = nul ? '\0' : '\n';
  std::vector<std::string> names;
  // Editors on Windows open a UTF-8 text with a byte-order mark, which is
  // no part of the first name.
  const std::string bom = "\xEF\xBB\xBF";
  size_t start =
      !nul && bytes.compare(0, bom.size(), bom) == 0 ? bom.size() : 0;
  while (start < bytes.size()) {
    size_t stop = bytes.find(end, start);
    if (stop == std::string::npos) stop = bytes.size();
    std::string name = bytes.substr(start, stop - start);
    // Lists written on Windows end their lines with CR LF.
    if (!nul && !name.empty() && name.back() == '\r') name.pop_back();
    if (!name.empty()) names.push_back(std::move(name));
    start = stop + 1;
  }
  return names;
}

std::string ReadList(const std::string& path, bool nul,
                     std::vector<std::string>& names) {
  std::FILE* f = nullptr;
  const bool from_stdin = path == "-";
  if (from_stdin) {
    ReadStdinAsBytes();
    f = stdin;
  } else {
    f = std::fopen(path.c_str(), "rb");
    if (!f) return "cannot read " + path + ": " + std::strerror(errno);
  }
  std::string bytes;
  char buffer[65536];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0)
    bytes.append(buffer, got);
  const bool failed = std::ferror(f) != 0;
  if (!from_stdin) std::fclose(f);
  if (failed) return "cannot read " + path;
  names = SplitList(bytes, nul);
  return std::string();
}

bool IsBuiltType(const std::string& extension) {
  return pdf::ImageTypeOfExtension(extension) != nullptr;
}

std::string Joined(const std::vector<std::string>& words, const char* separator,
                   const char* last) {
  std::string text;
  for (size_t i = 0; i < words.size(); ++i) {
    if (i > 0) text += i + 1 == words.size() ? last : separator;
    text += words[i];
  }
  return text;
}

std::string NotBuiltTypeText() {
  std::vector<std::string> types;
  for (const pdf::ImageTypeInfo& type : pdf::kImageTypes)
    types.push_back(type.extension);
  return "not a " + Joined(types, ", ", " or ") + " file";
}

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  const size_t size = text.size();
  for (size_t i = 0; i < size;) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      const size_t length = Utf8Length(text, i);
      if (length) {
        out.append(text, i, length);
        i += length;
      } else {
        out += Escaped(c);
        ++i;
      }
      continue;
    }
    ++i;
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20 || c == 0x7f)
          out += Escaped(c);
        else
          out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

}  // namespace qb::cli
