// A small JSON reader for qpdf's --json output in the PDF tests.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qb::test {

struct Json {
  enum class Type { kNull, kBool, kNumber, kString, kArray, kObject };
  Type type = Type::kNull;
  bool boolean = false;
  double number = 0;
  std::string text;
  std::vector<Json> items;
  std::map<std::string, Json> members;

  // The member, or a null value when absent or not an object.
  const Json& operator[](const std::string& key) const;
  const Json& operator[](size_t index) const;
  bool is_null() const { return type == Type::kNull; }
};

// False on malformed input.
bool ParseJson(const std::string& text, Json& out);

// qpdf --json (pages and objects) of a file; false when qpdf fails.
bool QpdfJson(const std::string& pdf, const std::string& password, Json& out);
// An object's dictionary (a stream's dictionary for streams) in that JSON,
// by reference "N 0 R" or "trailer".
const Json& QpdfObject(const Json& doc, const std::string& ref);

}  // namespace qb::test
