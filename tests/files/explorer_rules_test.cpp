/*
 * Checks FindGoNode, which searches a GoTree for the node a typed path names, against a fixed
 * tree. FakeTree serves that tree from nested Fake values and logs every node whose FolderPath is
 * asked, so each row checks both the node found and the depth-first order of the walk, including
 * where it stops. The comparison is passed in, so one test uses a caseless match and another an
 * exact one.
 */
#include "files/explorer_rules.h"

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qb::files {
namespace {

// label names the node in the log, text is its shown text, an empty path marks a virtual folder,
// and flag stands for the expand button.
struct Fake {
  std::string label, text;
  std::optional<std::string> path;
  bool flag = false;
  std::vector<Fake> children = {};
  const Fake* parent = nullptr;
};

// A tree that notes every node asked for its path, in order.
class FakeTree : public GoTree {
 public:
  // Link runs once root_ is in place, so the parent pointers point into this object's own tree.
  explicit FakeTree(Fake root) : root_(std::move(root)) { Link(root_); }
  // The nodes point at their parents.
  FakeTree(const FakeTree&) = delete;
  FakeTree& operator=(const FakeTree&) = delete;
  Node Root() const override { return Of(&root_); }
  Node FirstChild(Node node) const override {
    const Fake& f = At(node);
    return f.children.empty() ? nullptr : Of(&f.children.front());
  }
  Node NextSibling(Node node) const override {
    const Fake& f = At(node);
    // The root has no parent and therefore no sibling.
    if (!f.parent) return nullptr;
    const std::vector<Fake>& siblings = f.parent->children;
    // A node's index among its siblings comes from its address in the parent's vector, which works
    // because the children are never resized after Link.
    size_t next = &f - siblings.data() + 1;
    return next < siblings.size() ? Of(&siblings[next]) : nullptr;
  }
  bool HasChildrenFlag(Node node) const override { return At(node).flag; }
  std::optional<std::string> FolderPath(Node node) const override {
    // FolderPath is const in GoTree, so the log is mutable; labels are joined with single spaces.
    asked_ += (asked_.empty() ? "" : " ") + At(node).label;
    return At(node).path;
  }
  std::string Text(Node node) const override { return At(node).text; }
  // Returns the log and leaves it empty for the next row.
  std::string TakeAsked() const { return std::exchange(asked_, {}); }
  static std::string Label(Node node) { return node ? At(node).label : "-"; }

 private:
  static void Link(Fake& f) {
    for (Fake& c : f.children) {
      c.parent = &f;
      Link(c);
    }
  }
  // Node values are the Fake addresses; At casts them back.
  static Node Of(const Fake* f) { return const_cast<Fake*>(f); }
  static const Fake& At(Node node) { return *static_cast<const Fake*>(node); }
  Fake root_;
  mutable std::string asked_;
};

// Casting to unsigned char keeps std::tolower defined for bytes above 127.
bool SameAsciiCaseless(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}
bool SameExactly(const std::string& a, const std::string& b) { return a == b; }

// The desktop after a few expansions: This PC with drive C: opened down to
// the user's folder and E: opened; scans never expanded; photos made
// without an expand button though it holds a child node.
FakeTree MadeTree() {
  const bool flag = true, none = false;
  // The tree is returned as a prvalue, which C++17 builds directly in the caller's variable; with
  // copying deleted and no move declared, that guaranteed elision is what lets this compile. Nodes
  // given no flag default to false, so the leaves and docs have no expand button.
  return FakeTree(
      {"desktop",
       "Desktop",
       "C:\\Users\\me\\Desktop",
       flag,
       {
           {"pc",
            "This PC",
            std::nullopt,
            flag,
            {
                {"c",
                 "Local Disk (C:)",
                 "C:\\",
                 flag,
                 {
                     {"scans", "scans", "C:\\scans", flag, {}},
                     {"photos",
                      "photos",
                      "C:\\photos",
                      none,
                      {{"2024", "2024", "C:\\photos\\2024"}}},
                     {"users",
                      "Users",
                      "C:\\Users",
                      flag,
                      {{"me",
                        "me",
                        "C:\\Users\\me",
                        flag,
                        {{"mydesk", "Desktop", "C:\\Users\\me\\Desktop"},
                         {"mydocs", "Documents",
                          "C:\\Users\\me\\Documents"}}}}},
                 }},
                {"e",
                 "USB (E:)",
                 "E:\\",
                 flag,
                 {{"escans", "scans", "E:\\scans"}}},
            }},
           {"net", "Network", std::nullopt, flag, {}},
           {"docs", "Documents", "C:\\Users\\me\\Documents"},
       }});
}

// A node is asked before its children and its children before its later siblings; a path match
// ends the walk at once, and a node without a path is matched by its text. photos is asked but its
// child 2024 never is, so the walk descends only under flagged nodes, and an empty box asks no
// node at all.
TEST(ExplorerRules, GoSelectsTheFirstNodeDepthFirstThatNamesThePath) {
  const char* const kEveryNode =
      "desktop pc c scans photos users me mydesk mydocs e escans net docs";
  struct Row {
    const char* name;
    std::string typed;
    std::string found;  // "-" for none
    std::string asked;  // nodes asked for their path, in order
  } rows[] = {
      {"an empty box matches nothing", "", "-", ""},
      {"a node before its children: the root's own copy loses",
       "C:\\Users\\me\\Desktop", "desktop", "desktop"},
      {"case does not matter", "c:\\users\\ME\\desktop", "desktop", "desktop"},
      {"a virtual node by its text", "This PC", "pc", "desktop pc"},
      {"a folder node not by its text", "Local Disk (C:)", "-", kEveryNode},
      {"a drive with its backslash", "C:\\", "c", "desktop pc c"},
      {"no trailing backslash is added or dropped", "C:\\scans\\", "-",
       kEveryNode},
      {"a subtree before the later siblings", "C:\\Users\\me\\Documents",
       "mydocs", "desktop pc c scans photos users me mydesk mydocs"},
      {"not below a node without the expand button", "C:\\photos\\2024", "-",
       kEveryNode},
      {"a later drive after the earlier one's subtree", "E:\\scans", "escans",
       "desktop pc c scans photos users me mydesk mydocs e escans"},
      {"a virtual node after a subtree", "network", "net",
       "desktop pc c scans photos users me mydesk mydocs e escans net"},
  };
  FakeTree tree = MadeTree();
  for (const Row& r : rows) {
    // Every row reuses one tree, and TakeAsked clears the log so each row sees only its own walk.
    EXPECT_EQ(FakeTree::Label(FindGoNode(tree, r.typed, SameAsciiCaseless)),
              r.found)
        << r.name;
    EXPECT_EQ(tree.TakeAsked(), r.asked) << r.name;
  }
}

// With SameExactly the case-changed path finds nothing, while the exact one still finds the root.
TEST(ExplorerRules, TheComparisonGivenDecidesWhatMatches) {
  FakeTree tree = MadeTree();
  EXPECT_EQ(
      FakeTree::Label(FindGoNode(tree, "c:\\users\\ME\\desktop", SameExactly)),
      "-");
  EXPECT_EQ(
      FakeTree::Label(FindGoNode(tree, "C:\\Users\\me\\Desktop", SameExactly)),
      "desktop");
}

}  // namespace
}  // namespace qb::files
