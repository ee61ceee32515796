// The warnings a window build gathers while it runs (pages left without
// their text layer), told once at its end rather than one box per page.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace qb::files {

class BuildNotes {
 public:
  void Add(const std::string& text, const std::string& caption);
  bool empty() const { return notes_.empty(); }
  // The caption of the first note.
  const std::string& caption() const { return caption_; }
  // One line per distinct note in the order first seen, a repeated one
  // with its count; past kMostLines, how many more there are.
  std::string Text() const;
  void Clear();

  static constexpr size_t kMostLines = 12;

 private:
  std::vector<std::pair<std::string, int>> notes_;
  std::string caption_;
};

}  // namespace qb::files
