/*
 * Parses JSON text into the Json tree with a recursive-descent Parser that moves a single cursor
 * through the string, and runs qpdf to get such JSON for a PDF. Lookups by key or index never
 * fail: a missing member or an index out of range returns a shared static null value. Chained
 * lookups like doc["qpdf"][1]["obj:3 0 R"] therefore stay valid, and QpdfObject relies on this to
 * reach an object's dictionary in qpdf's object map.
 */
#include "pdf_json.h"

#include "test_support.h"

#include <charconv>
#include <cstdlib>

namespace qb::test {
namespace {

const Json& NullJson() {
  // A single static instance outlives every caller, so the references handed out never dangle.
  static const Json null;
  return null;
}

class Parser {
 public:
  explicit Parser(const std::string& text) : s_(text) {}

  bool Document(Json& out) {
    if (!Value(out, 0)) return false;
    Blank();
    // Any non-blank text after the value makes the whole document fail.
    return at_ == s_.size();
  }

 private:
  void Blank() {
    while (at_ < s_.size() && (s_[at_] == ' ' || s_[at_] == '\n' ||
                               s_[at_] == '\r' || s_[at_] == '\t'))
      ++at_;
  }
  bool Literal(const char* word) {
    size_t n = std::char_traits<char>::length(word);
    // compare stops at the end of the text, so a truncated word simply fails to match.
    if (s_.compare(at_, n, word) != 0) return false;
    at_ += n;
    return true;
  }
  // Encodes a code point as UTF-8; for example, 0xE9 gives the bytes C3 A9.
  static void Utf8(unsigned cp, std::string& out) {
    if (cp < 0x80) {
      out += char(cp);
    } else if (cp < 0x800) {
      out += char(0xC0 | (cp >> 6));
      out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += char(0xE0 | (cp >> 12));
      out += char(0x80 | ((cp >> 6) & 0x3F));
      out += char(0x80 | (cp & 0x3F));
    } else {
      out += char(0xF0 | (cp >> 18));
      out += char(0x80 | ((cp >> 12) & 0x3F));
      out += char(0x80 | ((cp >> 6) & 0x3F));
      out += char(0x80 | (cp & 0x3F));
    }
  }
  bool Hex4(unsigned& cp) {
    if (at_ + 4 > s_.size()) return false;
    cp = unsigned(std::strtoul(s_.substr(at_, 4).c_str(), nullptr, 16));
    at_ += 4;
    return true;
  }
  bool String(std::string& out) {
    ++at_;  // opening quote
    while (at_ < s_.size()) {
      char c = s_[at_++];
      if (c == '"') return true;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (at_ >= s_.size()) return false;
      char e = s_[at_++];
      switch (e) {
        case 'n':
          out += '\n';
          break;
        case 't':
          out += '\t';
          break;
        case 'r':
          out += '\r';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'u': {
          unsigned cp;
          if (!Hex4(cp)) return false;
          if (cp >= 0xD800 && cp < 0xDC00 && Literal("\\u")) {
            unsigned low;
            if (!Hex4(low)) return false;
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          }
          Utf8(cp, out);
          break;
        }
        default:
          out += e;
      }
    }
    // Reaching the end of the text without a closing quote fails.
    return false;
  }
  bool Value(Json& out, int depth) {
    // The depth cap keeps deeply nested input from exhausting the stack.
    if (depth > 200) return false;
    Blank();
    if (at_ >= s_.size()) return false;
    char c = s_[at_];
    if (c == '{') {
      out.type = Json::Type::kObject;
      ++at_;
      Blank();
      if (at_ < s_.size() && s_[at_] == '}') return ++at_, true;
      for (;;) {
        Blank();
        std::string key;
        if (at_ >= s_.size() || s_[at_] != '"' || !String(key)) return false;
        Blank();
        if (at_ >= s_.size() || s_[at_++] != ':') return false;
        // members[key] creates the entry, and the value is then parsed directly into it.
        if (!Value(out.members[key], depth + 1)) return false;
        Blank();
        if (at_ < s_.size() && s_[at_] == ',') {
          ++at_;
          continue;
        }
        if (at_ < s_.size() && s_[at_] == '}') return ++at_, true;
        return false;
      }
    }
    if (c == '[') {
      out.type = Json::Type::kArray;
      ++at_;
      Blank();
      if (at_ < s_.size() && s_[at_] == ']') return ++at_, true;
      for (;;) {
        // The element is appended first so it is filled in place; on failure the partial tree is
        // left as it is and false is returned.
        out.items.emplace_back();
        if (!Value(out.items.back(), depth + 1)) return false;
        Blank();
        if (at_ < s_.size() && s_[at_] == ',') {
          ++at_;
          continue;
        }
        if (at_ < s_.size() && s_[at_] == ']') return ++at_, true;
        return false;
      }
    }
    if (c == '"') {
      out.type = Json::Type::kString;
      return String(out.text);
    }
    if (Literal("true")) {
      out.type = Json::Type::kBool;
      out.boolean = true;
      return true;
    }
    if (Literal("false")) {
      out.type = Json::Type::kBool;
      return true;
    }
    // null keeps the default kNull type.
    if (Literal("null")) return true;
    // from_chars ignores the locale a test may have set.
    const char* begin = s_.data() + at_;
    // from_chars accepts a leading minus but not a plus sign; anything that is not a number fails
    // here.
    auto res = std::from_chars(begin, s_.data() + s_.size(), out.number);
    if (res.ec != std::errc()) return false;
    out.type = Json::Type::kNumber;
    at_ += size_t(res.ptr - begin);
    return true;
  }

  const std::string& s_;
  size_t at_ = 0;
};

}  // namespace

const Json& Json::operator[](const std::string& key) const {
  auto it = members.find(key);
  return it == members.end() ? NullJson() : it->second;
}

const Json& Json::operator[](size_t index) const {
  return index < items.size() ? items[index] : NullJson();
}

bool ParseJson(const std::string& text, Json& out) {
  // Resets out first, so no data from an earlier parse is left behind.
  out = Json();
  return Parser(text).Document(out);
}

bool QpdfJson(const std::string& pdf, const std::string& password, Json& out) {
  // Only the pages and qpdf keys are requested; PageBoxes and ImageFilters read nothing else.
  std::string cmd = "qpdf --json --json-key=pages --json-key=qpdf";
  if (!password.empty()) cmd += " " + ShellQuote("--password=" + password);
  CommandResult r = RunCommand(cmd + " " + ShellQuote(pdf));
  // Exit code 3 means warnings; the JSON is still complete.
  if (r.exit_code != 0 && r.exit_code != 3) return false;
  return ParseJson(r.out, out);
}

const Json& QpdfObject(const Json& doc, const std::string& ref) {
  // qpdf[1] holds the objects keyed "obj:N 0 R", plus "trailer".
  const Json& objects = doc["qpdf"][1];
  const Json& obj =
      ref == "trailer" ? objects["trailer"] : objects["obj:" + ref];
  // Streams keep their dictionary under stream.dict, and all other objects keep theirs under
  // value.
  return obj["stream"].is_null() ? obj["value"] : obj["stream"]["dict"];
}

}  // namespace qb::test
