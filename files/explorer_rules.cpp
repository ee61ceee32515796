/*
 * Finds the node Go selects by a depth-first walk of siblings and, under flagged nodes, their
 * already-made children, comparing each node's folder path or text through the given equality.
 */
#include "files/explorer_rules.h"

namespace qb::files {

namespace {

GoTree::Node FindFrom(const GoTree& tree, GoTree::Node node,
                      const std::string& typed, GoTextEquality equal) {
  for (; node; node = tree.NextSibling(node)) {
    std::optional<std::string> path = tree.FolderPath(node);
    // Virtual nodes compare by their text.
    if (equal(path ? *path : tree.Text(node), typed)) return node;
    if (!tree.HasChildrenFlag(node)) continue;
    if (GoTree::Node child = tree.FirstChild(node))
      if (GoTree::Node found = FindFrom(tree, child, typed, equal))
        return found;
  }
  return nullptr;
}

}  // namespace

GoTree::Node FindGoNode(const GoTree& tree, const std::string& typed,
                        GoTextEquality equal) {
  if (typed.empty()) return nullptr;
  return FindFrom(tree, tree.Root(), typed, equal);
}

}  // namespace qb::files
