#include "platform/xml_walker.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using platform::xml::Node;

// The children of the parent at depth 1, each before its children, text between elements skipped; a
// level's state is changed by a child and seen by its later siblings, not by its parent's level.
TEST(XmlWalker, WalksDepthFirstWithAStatePerLevel) {
  platform::xml::Document doc;
  ASSERT_TRUE(doc.LoadBytes("<r>text<a><b/><c><d/></c><e/></a><f/><g><h/></g></r>"));
  struct Level {
    int seen = 0;
  };
  std::string walk;
  platform::xml::WalkElements(doc.Root(), Level{}, [&](Node child, Level& level, int depth) {
    ++level.seen;
    walk += std::string(child.Name()) + std::to_string(depth) + "." + std::to_string(level.seen) + " ";
    // The children of g are left out.
    return child.Name() == "g" ? std::nullopt : std::optional(Level{});
  });
  EXPECT_EQ(walk, "a1.1 b2.1 c2.2 d3.1 e2.3 f1.2 g1.3 ");
}

// leave runs for a level once its children are walked: an element's after its children's, the top
// level's last, each with the state its children shared.
TEST(XmlWalker, LeavesEachLevelAfterItsChildren) {
  platform::xml::Document doc;
  ASSERT_TRUE(doc.LoadBytes("<r><a><b/><c><d/></c></a><e/></r>"));
  std::string walk;
  platform::xml::WalkElements(
      doc.Root(), std::string("r"),
      [&](Node child, std::string&, int) {
        walk += std::string(child.Name()) + " ";
        return std::optional(std::string(child.Name()));
      },
      [&](const std::string& owner) { walk += "/" + owner + " "; });
  EXPECT_EQ(walk, "a b /b c d /d /c /a e /e /r ");
}

TEST(XmlWalker, FlatAndEmptyParents) {
  platform::xml::Document doc;
  ASSERT_TRUE(doc.LoadBytes("<r><x/><x/><x/></r>"));
  int visited = 0;
  platform::xml::WalkElements(doc.Root(), platform::xml::NoState{},
                              [&](Node, platform::xml::NoState, int depth) {
                                EXPECT_EQ(depth, 1);
                                ++visited;
                                return std::optional(platform::xml::NoState{});
                              });
  EXPECT_EQ(visited, 3);
  platform::xml::WalkElements(doc.Root().Child(0), 0, [&](Node, int, int) -> std::optional<int> {
    ADD_FAILURE() << "an element without children has nothing to walk";
    return std::nullopt;
  });
}

// Nesting far deeper than a recursive walk's stack could take.
TEST(XmlWalker, WalksTwentyThousandLevels) {
  constexpr int kDepth = 20000;
  std::string xml;
  for (int i = 0; i < kDepth; ++i) xml += "<n>";
  for (int i = 0; i < kDepth; ++i) xml += "</n>";
  platform::xml::Document doc;
  ASSERT_TRUE(doc.LoadBytes("<r>" + xml + "</r>"));
  int deepest = 0;
  int visited = 0;
  platform::xml::WalkElements(doc.Root(), 0, [&](Node, int parent_depth, int depth) {
    EXPECT_EQ(parent_depth, depth - 1);
    deepest = std::max(deepest, depth);
    ++visited;
    return std::optional(depth);
  });
  EXPECT_EQ(deepest, kDepth);
  EXPECT_EQ(visited, kDepth);
}

}  // namespace
