/*
 * Checks a two-step reading of XML against a full parse of the same text: loading keeps just the
 * start tags of the root and its children, and a later visit hands out one child's own elements
 * one by one. A shared helper reads a text both ways and compares tags, counts and printed pieces,
 * for a small and a multi-megabyte input. The remaining tests fix what a caller must be ready for:
 * a refused load that leaves a null root, a visit that fails partway, and a file rewritten between
 * load and visit.
 */
#include "platform/xml_outline.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "fixtures/scratch_folder.h"

namespace xml = platform::xml;

namespace {

// An element as the parser keeps it: its name, attributes and everything below, printed.
std::string Printed(xml::Node node) {
  // Raw format adds no indentation or line breaks of its own, so layout cannot make two equal
  // subtrees print differently.
  std::ostringstream out;
  node.raw().print(out, "", pugi::format_raw);
  return out.str();
}

// Attributes stay in document order, so a changed order shows as a difference; an element c with
// x="1" gives "c x=1".
std::string StartTag(xml::Node node) {
  std::string text(node.Name());
  for (const auto& [name, value] : node.Attributes()) text += " " + std::string(name) + "=" + std::string(value);
  return text;
}

// Comments, CDATA, processing instructions and text between the pieces; '>' and '/' inside attribute
// values; references; an empty-element child and piece; a comment holding markup inside a piece.
constexpr const char* kPlain =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!-- 招标 -->\n<?host run?>\n"
    "<建设项目 项目名称=\"a&gt;b/c\" 编号='1'>\n"
    "  <单项工程 工程名称=\"一号楼 &amp; 二号楼\">\n"
    "    text <![CDATA[<not an element>]]> <!-- <单位工程/> -->\n"
    "    <单位工程 工程名称=\"土建\"><分部 编号=\"1\"><清单项目 名称=\"a&#13;&#10;b\"/></分部><!-- </分部> --></单位工程>\n"
    "    <?pi <x>?><单位工程 工程名称=\"安装\"/>\n"
    "  </单项工程>\n"
    "  <招标信息 招标人=\"甲\"/>\n"
    "  <单项工程 工程名称=\"空\"></单项工程>\n"
    "</建设项目 >\n<!-- end -->\n";

// Returns void because the ASSERT macros need it; a failed one leaves just this helper, and the
// calling test goes on.
void ExpectOutlineHoldsWhatTheWholeParseHolds(const std::string& text) {
  xml::Document whole;
  ASSERT_TRUE(whole.LoadBytes(text));
  xml::DocumentOutline outline;
  ASSERT_TRUE(outline.LoadBytes(text));
  EXPECT_EQ(StartTag(outline.Root()), StartTag(whole.Root()));
  const std::vector<xml::Node> children = whole.Root().Children();
  ASSERT_EQ(outline.Root().ChildCount(), children.size());
  for (std::size_t i = 0; i < children.size(); ++i) {
    const xml::Node child = outline.Root().Child(i);
    EXPECT_EQ(StartTag(child), StartTag(children[i]));
    EXPECT_EQ(child.ChildCount(), 0u) << "the outline holds no content";
    std::vector<std::string> pieces;
    // Pieces become strings inside the visitor, so the comparison does not depend on a piece node
    // staying valid after its call.
    EXPECT_TRUE(outline.VisitPieces(i, [&](xml::Node piece) { pieces.push_back(Printed(piece)); }));
    std::vector<std::string> expected;
    for (const xml::Node grandchild : children[i].Children()) expected.push_back(Printed(grandchild));
    // Comparing with == keeps a failure short; EXPECT_EQ would print the strings, one of them over
    // 6 MiB.
    EXPECT_TRUE(pieces == expected) << "child " << i;
  }
}

TEST(DocumentOutlineTest, OutlineAndPiecesAreWhatTheWholeParseHolds) {
  ExpectOutlineHoldsWhatTheWholeParseHolds(kPlain);
  xml::DocumentOutline outline;
  ASSERT_TRUE(outline.LoadBytes(kPlain));
  // The helper proves that both readings agree; this pins the decoded value itself.
  EXPECT_EQ(outline.Root().Child(0).Attribute("工程名称").text, "一号楼 & 二号楼");
}

// The text is read a few MiB at a time: markup, characters of three bytes and a 6 MB attribute lie
// across the edges of what is read.
TEST(DocumentOutlineTest, ALargeTextReadsTheSameAcrossItsWindows) {
  std::string text = "<建设项目>";
  for (int unit = 0; unit < 3; ++unit) {
    text += "<单项工程 工程名称=\"楼" + std::to_string(unit) + "\">";
    // An item takes about 86 bytes, so 20000 of them make some 1.7 MB per child; the growing digit
    // count keeps shifting where tags and characters fall.
    for (int item = 0; item < 20000; ++item)
      text += "<单位工程 名称=\"清单项目名称" + std::to_string(item) + "\"><定额 编码=\"A" + std::to_string(item) + "\"/></单位工程>";
    text += "</单项工程>";
  }
  text += "<单项工程><单位工程 说明=\"" + std::string(6 << 20, 'x') + "\"/></单项工程></建设项目>";
  ExpectOutlineHoldsWhatTheWholeParseHolds(text);
}

TEST(DocumentOutlineTest, TextOfAnotherShapeIsLeftToTheWholeParse) {
  struct Case {
    const char* what;
    std::string text;
  };
  // Refusal does not mean broken XML: a DOCTYPE or a GBK declaration is well-formed, yet still
  // refused here. The NUL case passes its length, 7 + 1 + 4 = 12 bytes, because a plain literal
  // would end at the NUL.
  const Case cases[] = {
      {"empty", ""},
      {"no element", "<?xml version=\"1.0\"?>"},
      {"a DOCTYPE", "<!DOCTYPE a><a><b><c/></b></a>"},
      {"declared GBK", "<?xml version=\"1.0\" encoding=\"GBK\"?><a/>"},
      {"a byte-order mark", "\xEF\xBB\xBF<a/>"},
      {"not UTF-8", "<a><b 名=\"\xB9\xE3\"/></a>"},
      {"a NUL", std::string("<a><b/>\0</a>", 12)},
      {"text after the root", "<a/>tail"},
      {"a second root", "<a/><b/>"},
      {"a child's end tag mismatched", "<a><b><c/></x></a>"},
      {"the root's end tag mismatched", "<a><b/></x>"},
      {"cut off in a piece", "<a><b><c><d>"},
      {"cut off in a tag", "<a><b name=\"x"},
      {"an unclosed comment", "<a><!-- x </a>"},
      {"'<' in a tag", "<a><b <c/></b></a>"},
  };
  for (const Case& c : cases) {
    xml::DocumentOutline outline;
    EXPECT_FALSE(outline.LoadBytes(c.text)) << c.what;
    EXPECT_TRUE(outline.Root().IsNull()) << c.what;
  }
  xml::DocumentOutline outline;
  EXPECT_FALSE(outline.Load("/nonexistent/folder/file.xml"));
}

TEST(DocumentOutlineTest, APieceNotWellFormedStopsTheVisitAfterTheOnesBefore) {
  for (const char* bad : {"<c><d></c></d>", "<c name/>", "<c name=x/>"}) {
    xml::DocumentOutline outline;
    // Loading succeeds although the piece is malformed, so a true result does not vouch for the
    // pieces. The text is a temporary, gone before the visit, which therefore relies on the
    // outline not needing the caller's string.
    ASSERT_TRUE(outline.LoadBytes(std::string("<a><b><ok/>") + bad + "<after/></b></a>")) << bad;
    std::vector<std::string> names;
    EXPECT_FALSE(outline.VisitPieces(0, [&](xml::Node piece) { names.emplace_back(piece.Name()); })) << bad;
    // The visitor has already acted on "ok" when the visit returns false, so a caller has to
    // discard or undo that work itself.
    EXPECT_EQ(names, std::vector<std::string>{"ok"}) << bad;
  }
}

TEST(DocumentOutlineTest, ReadsAFileAndAgainAfterIt) {
  fixtures::ScratchFolder folder;
  fixtures::WriteFile(folder / "one.xml", "<a><b><c x=\"1\"/></b></a>");
  fixtures::WriteFile(folder / "two.xml", kPlain);
  xml::DocumentOutline outline;
  ASSERT_TRUE(outline.Load(folder / "one.xml"));
  std::string seen;
  EXPECT_TRUE(outline.VisitPieces(0, [&](xml::Node piece) { seen += StartTag(piece); }));
  EXPECT_EQ(seen, "c x=1");
  // The second load goes into the same outline and must replace the first: three children from the
  // new file, none left from the old.
  ASSERT_TRUE(outline.Load(folder / "two.xml"));
  EXPECT_EQ(outline.Root().Name(), "建设项目");
  EXPECT_EQ(outline.Root().ChildCount(), 3u);
}

TEST(DocumentOutlineTest, AFileChangedAfterItsOutlineIsLeftToTheWholeParse) {
  fixtures::ScratchFolder folder;
  fixtures::WriteFile(folder / "one.xml", "<a><b><c x=\"1\"/></b></a>");
  xml::DocumentOutline outline;
  ASSERT_TRUE(outline.Load(folder / "one.xml"));
  // The new value is one byte longer, so the file's size changes too. The visit must fail before
  // its first call, not after handing out a piece.
  fixtures::WriteFile(folder / "one.xml", "<a><b><c x=\"12\"/></b></a>");
  EXPECT_FALSE(outline.VisitPieces(0, [](xml::Node) { ADD_FAILURE() << "a piece of the changed file"; }));
}

}  // namespace
