/*
 * Gathers warning lines during a build, folding repeats into a count, and renders them as one
 * message of bounded length.
 */
#include "files/build_notes.h"

#include <algorithm>

namespace qb::files {

void BuildNotes::Add(const std::string& text, const std::string& caption) {
  // Only the first note after construction or Clear sets the caption.
  if (notes_.empty()) caption_ = caption;
  auto same = [&](const std::pair<std::string, int>& n) {
    return n.first == text;
  };
  // Linear search: a repeated text raises its count instead of adding a line.
  auto it = std::find_if(notes_.begin(), notes_.end(), same);
  if (it != notes_.end())
    ++it->second;
  else
    notes_.emplace_back(text, 1);
}

std::string BuildNotes::Text() const {
  std::string text;
  const size_t shown = std::min(notes_.size(), kMostLines);
  for (size_t i = 0; i < shown; ++i) {
    if (!text.empty()) text += "\n";
    text += notes_[i].first;
    if (notes_[i].second > 1)
      text += " (" + std::to_string(notes_[i].second) + " times)";
  }
  // e.g. 14 distinct notes show 12 lines and then "... and 2 more."
  if (notes_.size() > shown)
    text += "\n... and " + std::to_string(notes_.size() - shown) + " more.";
  return text;
}

void BuildNotes::Clear() {
  notes_.clear();
  caption_.clear();
}

}  // namespace qb::files
