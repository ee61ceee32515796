// Rules of the folder explorer that need no window: which tree node "Go"
// selects for the path box's text. Both builds compile and test them.
#pragma once

#include <optional>
#include <string>

namespace qb::files {

// The explorer's tree as Go walks it. A node is an opaque handle; null
// stands for none.
class GoTree {
 public:
  using Node = void*;
  virtual ~GoTree() = default;
  virtual Node Root() const = 0;
  virtual Node FirstChild(Node node) const = 0;
  virtual Node NextSibling(Node node) const = 0;
  // Whether the node was shown with an expand button.
  virtual bool HasChildrenFlag(Node node) const = 0;
  // The node's file-system folder, none for virtual nodes.
  virtual std::optional<std::string> FolderPath(Node node) const = 0;
  virtual std::string Text(Node node) const = 0;
};

// Whether a node's path (or text) names the typed text. Windows compares
// without regard to case in its own, locale-aware way.
using GoTextEquality = bool (*)(const std::string& node,
                                const std::string& typed);

// The first node, depth first with a node before its children, whose
// folder path (its text when it has none) equals typed; none for an empty
// text. Children are searched only where the node has the children flag
// and its children were made, so nodes never expanded are never reached,
// and no node after the match is asked for its path.
GoTree::Node FindGoNode(const GoTree& tree, const std::string& typed,
                        GoTextEquality equal);

}  // namespace qb::files
