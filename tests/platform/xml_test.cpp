#include "platform/xml.h"

#include <gtest/gtest.h>

#include <functional>

#include "fixtures/scratch_folder.h"
#include "platform/text.h"

namespace xml = platform::xml;

namespace {

constexpr const char* kBody =
    "<建设项目 项目名称=\"南宁某工程\" 招标人=\"广西甲方\">\n"
    "  <单项工程 名称=\"一号楼\"><单位工程 名称=\"土建\"/></单项工程>\n"
    "  <单项工程 名称=\"二号楼\"/>\n"
    "</建设项目>\n";

std::string WithDeclaration(const std::string& encoding) {
  return "<?xml version=\"1.0\" encoding=\"" + encoding + "\"?>\n" + kBody;
}

TEST(XmlTest, Cp936DeclaredFileReadsLikeItsUtf8Twin) {
  fixtures::ScratchFolder folder;
  fixtures::WriteFile(folder.path() / "utf8.xml", WithDeclaration("UTF-8"));
  xml::Document twin;
  ASSERT_TRUE(twin.LoadFile(folder / "utf8.xml"));
  for (const char* name : {"GB2312", "gbk", "GB18030", "CP936"}) {
    fixtures::WriteFile(folder.path() / "gb.xml", platform::Utf8ToCp936(WithDeclaration(name)));
    xml::Document document;
    std::string error;
    ASSERT_TRUE(document.LoadFile(folder / "gb.xml", &error)) << name << ": " << error;
    EXPECT_EQ(document.SaveToString(), twin.SaveToString()) << name;
    EXPECT_EQ(document.Root().Attribute("项目名称").text, "南宁某工程") << name;
    // Saved as UTF-8, so the declaration must say so.
    EXPECT_EQ(xml::DeclaredEncoding(document.SaveToString()), "UTF-8") << name;
  }
}

TEST(XmlTest, Utf16WithByteOrderMarkIsRead) {
  const std::u16string text = platform::Utf8ToUtf16(WithDeclaration("UTF-16"));
  std::string bytes = "\xFF\xFE";
  for (char16_t unit : text) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  xml::Document document;
  ASSERT_TRUE(document.LoadBytes(bytes));
  EXPECT_EQ(document.Root().Attribute("招标人").text, "广西甲方");
}

TEST(XmlTest, ChildrenByIndexAndNameAndMissingAttributes) {
  xml::Document document;
  ASSERT_TRUE(document.LoadBytes(WithDeclaration("UTF-8")));
  const xml::Node root = document.Root();
  EXPECT_EQ(root.Name(), "建设项目");
  EXPECT_EQ(root.ChildCount(), 2u);  // text between the elements is not counted
  EXPECT_EQ(root.Child(1).AttributeValue("名称"), "二号楼");
  EXPECT_TRUE(root.Child(2).IsNull());
  EXPECT_EQ(root.Child("单项工程").Child("单位工程").AttributeValue("名称"), "土建");
  EXPECT_EQ(root.Children("单项工程").size(), 2u);

  const xml::AttributeText missing = root.Attribute("投标人");
  EXPECT_TRUE(missing.missing);
  EXPECT_EQ(missing.text, "");
  const xml::AttributeText present = root.Child(1).Attribute("名称");
  EXPECT_FALSE(present.missing);
  // A null node answers every read with nothing.
  EXPECT_TRUE(root.Child("无").Child(0).Attribute("x").missing);
  EXPECT_EQ(root.Child("无").ChildCount(), 0u);
}

// Each element is read as Node::Attribute reads it, whatever order its attributes come in, which of
// them it lacks, which others it has, and when it has one name twice.
TEST(XmlTest, SelectedAttributesReadAsByNameOverElementsOfAnyOrder) {
  xml::Document document;
  ASSERT_TRUE(
      document.LoadBytes("<表>"
                         "<行 编码=\"1\" 名称=\"甲\" 单价=\"2.5\"/>"
                         "<行 编码=\"2\" 名称=\"乙\" 单价=\"3\"/>"
                         "<行 单价=\"4\" 其他=\"x\" 编码=\"3\"/>"
                         "<行 编码=\"4\" 编码=\"5\" 名称=\"\" 其他=\"y\" 附加=\"z\"/>"
                         "<行/>"
                         "<行 名=\"短\" 名称甲=\"长\" 编码=\"6\"/>"
                         "</表>"));
  xml::AttributeSelection selection({"编码", "名称", "单价"});
  EXPECT_EQ(selection.Add("名称"), 1u);
  EXPECT_EQ(selection.size(), 3u);
  EXPECT_EQ(selection.IndexOf(std::string("单价")), 2u);
  EXPECT_EQ(selection.IndexOf("其他"), xml::AttributeSelection::npos);
  for (const xml::Node row : document.Root().Children()) {
    selection.Read(row);
    for (std::size_t i = 0; i < selection.size(); ++i) {
      const xml::AttributeText expected = row.Attribute(selection.name(i));
      const char* value = selection.Find(i);
      EXPECT_EQ(value == nullptr, expected.missing) << row.Attributes().size() << " " << selection.name(i);
      if (value != nullptr) {
        EXPECT_EQ(std::string(value), expected.text);
      }
    }
  }
}

TEST(XmlTest, MultiLineAttributeValuesSurviveSaveAndLoad) {
  xml::Document document;
  ASSERT_TRUE(document.LoadBytes("<a 名称=\"第一行&#13;&#10;第二行\" 其他=\"x&#10;y\"/>"));
  EXPECT_EQ(document.Root().AttributeValue("名称"), "第一行\r\n第二行");

  document.Root().SetAttribute("新", "甲\r\n乙\t\"丙\" <&>");
  xml::Document reloaded;
  ASSERT_TRUE(reloaded.LoadBytes(document.SaveToString()));
  EXPECT_EQ(reloaded.Root().AttributeValue("名称"), "第一行\r\n第二行");
  EXPECT_EQ(reloaded.Root().AttributeValue("其他"), "x\ny");
  EXPECT_EQ(reloaded.Root().AttributeValue("新"), "甲\r\n乙\t\"丙\" <&>");
}

TEST(XmlTest, OtherControlCharactersOfAnAttributeAreDroppedSoTheFileStaysWellFormed) {
  xml::Document document = xml::Document::New();
  document.SetRoot("a").SetAttribute("v", std::string("x\x01y\x1F\x00z", 6) + "\tw\r\n");
  xml::Document reloaded;
  ASSERT_TRUE(reloaded.LoadBytes(document.SaveToString()));
  EXPECT_EQ(reloaded.Root().AttributeValue("v"), "xyz\tw\r\n");
}

// A control character other than tab, line feed and carriage return is refused as itself anywhere and
// as a character reference where the text is one; inside a comment, a CDATA section or a processing
// instruction "&#x1f;" is plain text.
TEST(XmlTest, ControlCharactersAreRefusedWhereTheyAreCharacters) {
  struct Case {
    std::string body;
    bool well_formed;
  };
  const Case cases[] = {
      {"<a v=\"&#x1f;\"/>", false},
      {"<a>&#31;</a>", false},
      {"<a>&#x9;&#10;&#13;</a>", true},
      {"<a><!-- note &#x1f; --></a>", true},
      {"<!-- &#1; --><a/>", true},
      {"<a><![CDATA[&#x1f; <b> &#2;]]></a>", true},
      {"<a><?note &#x1f;?></a>", true},
      {"<a><!-- &#1; -->&#x1f;</a>", false},  // after the comment a reference is one again
      {"<a><![CDATA[x]]>&#x1;</a>", false},
      {"<a><!-- \x1f --></a>", false},  // a raw control byte is refused inside a comment too
      {"<a><![CDATA[\x01]]></a>", false},
      {"<a v=\"&lt;!-- &#x1f;\"/>", false},  // escaped markup opens no comment
  };
  // Each body also after blanks, so that every byte falls at each place of the scan's eight-byte steps.
  for (const Case& c : cases) {
    for (std::size_t pad = 0; pad < 9; ++pad) {
      const std::string text = std::string(pad, ' ') + c.body;
      xml::Document document;
      std::string error;
      EXPECT_EQ(document.LoadBytes(text, &error), c.well_formed) << text << "\n" << error;
      if (!c.well_formed) {
        EXPECT_NE(error.find("控制字符"), std::string::npos) << text << "\n" << error;
      }
    }
  }
}

TEST(XmlTest, DoctypeIsSkippedAndEntitiesAreNotResolved) {
  const std::string text =
      "<?xml version=\"1.0\"?>\n"
      "<!DOCTYPE a [<!ENTITY secret SYSTEM \"file:///etc/passwd\">]>\n"
      "<a v=\"&secret;\">&secret;</a>";
  xml::Document document;
  std::string error;
  ASSERT_TRUE(document.LoadBytes(text, &error)) << error;
  EXPECT_EQ(document.Root().AttributeValue("v").find("root:"), std::string_view::npos);
  EXPECT_EQ(document.Root().Text().find("root:"), std::string_view::npos);
}

// A new document declares the encoding as the caller spells UTF-8; any other name is saved as UTF-8.
TEST(XmlTest, NewDocumentDeclaresItsEncodingAsGiven) {
  struct Case {
    const char* given;
    const char* declared;
  };
  for (const Case& c : {Case{"utf-8", "utf-8"}, Case{"UTF-8", "UTF-8"}, Case{"GB2312", "UTF-8"}}) {
    xml::Document document = xml::Document::New("1.0", c.given);
    document.SetRoot("建设项目");
    EXPECT_EQ(xml::DeclaredEncoding(document.SaveToString()), c.declared) << c.given;
  }
  xml::Document standard = xml::Document::New();
  standard.SetRoot("建设项目");
  EXPECT_TRUE(standard.SaveToString().starts_with("<?xml version=\"1.0\" encoding=\"utf-8\"?>"))
      << standard.SaveToString();
}

TEST(XmlTest, NewDocumentIsBuiltSavedAndReloaded) {
  fixtures::ScratchFolder folder;
  xml::Document document = xml::Document::New("1.0", "GB2312");
  xml::Node root = document.SetRoot("建设项目");
  root.SetAttribute("项目名称", "工程");
  root.AddChild("单项工程").SetAttribute("名称", "一号楼");
  ASSERT_TRUE(document.SaveFile(folder / "out.xml"));

  const std::string bytes = fixtures::ReadFile(folder.path() / "out.xml");
  EXPECT_EQ(xml::DeclaredEncoding(bytes), "UTF-8");
  EXPECT_TRUE(platform::IsValidUtf8(bytes));
  xml::Document reloaded = [&] {
    xml::Document loaded;
    EXPECT_TRUE(loaded.LoadFile(folder / "out.xml"));
    return loaded;  // moved: nodes must still point into the moved buffer
  }();
  EXPECT_EQ(reloaded.Root().Child(0).AttributeValue("名称"), "一号楼");
}

TEST(XmlTest, BrokenOrMissingFileIsReportedAndLeavesAnEmptyDocument) {
  xml::Document document;
  ASSERT_TRUE(document.LoadBytes("<a/>"));
  std::string error;
  EXPECT_FALSE(document.LoadBytes("<a><b></a>", &error));
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(document.Empty());
  EXPECT_FALSE(document.LoadFile("/nonexistent/x.xml", &error));
  EXPECT_TRUE(document.Empty());
}

// A document written while it is made gives the bytes of the whole document's save: elements whose
// start tag went out early (the root, groups nested in groups), a group left without children, a
// flushed element with text, attributes that need escaping, and the order of everything around them.
TEST(XmlTest, DocumentWrittenWhileMadeGivesTheWholeSavesBytes) {
  fixtures::ScratchFolder folder;
  // Builds the same document; `flush` is called with each unit once it is finished.
  auto build = [](xml::Document& document, const std::function<void(xml::Node)>& flush) {
    xml::Node root = document.SetRoot("建设项目");
    root.SetAttribute("项目名称", "A&B <\"引\">\r\n二行");
    root.AddChild("招标信息").SetAttribute("招标人", "甲");
    root.AddChild("项目其他信息").SetText("说明 & <文字>");
    xml::Node outer = root.AddChild("单项工程");
    outer.SetAttribute("工程名称", "一号");
    xml::Node inner = outer.AddChild("单项工程");
    inner.SetAttribute("工程名称", "一号-1");
    for (const char* name : {"土建", "安装"}) {
      xml::Node unit = inner.AddChild("单位工程");
      unit.SetAttribute("工程名称", name);
      unit.AddChild("分部分项").AddChild("清单项目").SetAttribute("编码", "010101001001");
      unit.AddChild("措施项目").SetText("文字");
      unit.AddChild("其他项目");
      flush(unit);
    }
    xml::Node second = root.AddChild("单项工程");
    second.SetAttribute("工程名称", "二号");
    xml::Node unit = second.AddChild("单位工程");
    flush(unit);
    root.AddChild("单项工程").SetAttribute("工程名称", "空");  // no unit follows
  };
  xml::Document whole = xml::Document::New("1.0", "utf-8");
  build(whole, [](xml::Node) {});
  const std::string expected = whole.SaveToString();

  for (const bool flushing : {true, false}) {
    xml::Document made = xml::Document::New("1.0", "utf-8");
    xml::DocumentFileWriter writer(made, folder / "streamed.xml");
    build(made, [&](xml::Node unit) {
      if (!flushing) return;
      writer.Flush(unit);
      EXPECT_TRUE(made.Root().Child("单项工程").Child("单项工程").Child("单位工程").IsNull());
    });
    ASSERT_TRUE(writer.Finish());
    EXPECT_EQ(fixtures::ReadFile(folder.path() / "streamed.xml"), expected) << flushing;
  }

  xml::Document unwritable = xml::Document::New();
  xml::DocumentFileWriter writer(unwritable, folder / "missing/x.xml");
  writer.Flush(unwritable.SetRoot("a").AddChild("b"));
  EXPECT_FALSE(writer.Finish());
}

// A document of some 2 MiB: large files are read into memory of their own, not into a string.
std::string LargeDocument(const std::string& encoding) {
  std::string text =
      "<?xml version=\"1.0\" encoding=\"" + encoding + "\"?>\n<建设项目 项目名称=\"南宁某工程\">\n";
  for (int i = 0; i < 20000; ++i)
    text += "  <清单项目 序号=\"" + std::to_string(i) + "\" 名称=\"土方开挖&amp;回填\" 工程量=\"1.5\"/>\n";
  return text + "</建设项目>\n";
}

TEST(XmlTest, LargeFileReadsLikeTheSameBytesGiven) {
  fixtures::ScratchFolder folder;
  const std::string text = LargeDocument("UTF-8");
  fixtures::WriteFile(folder.path() / "large.xml", text);
  xml::Document from_bytes;
  ASSERT_TRUE(from_bytes.LoadBytes(text));
  xml::Document document;
  ASSERT_TRUE(document.LoadLargeFile(folder / "large.xml"));
  EXPECT_EQ(document.SaveToString(), from_bytes.SaveToString());
  EXPECT_EQ(document.Root().ChildCount(), 20000u);
  EXPECT_EQ(document.Root().Child(19999).AttributeValue("名称"), "土方开挖&回填");

  // Nodes added after the load, a move and a second load each leave a document that reads and frees
  // cleanly (the sanitizer build sees any read of memory already given back).
  document.Root().Child(0).SetAttribute("备注", std::string(100000, 'x'));
  document.Root().AddChild("补充");
  xml::Document moved;
  ASSERT_TRUE(moved.LoadLargeFile(folder / "large.xml"));
  moved = std::move(document);
  EXPECT_EQ(moved.Root().Child(0).AttributeValue("备注").size(), 100000u);
  EXPECT_EQ(moved.Root().ChildCount(), 20001u);
  ASSERT_TRUE(moved.LoadLargeFile(folder / "large.xml"));
  EXPECT_EQ(moved.SaveToString(), from_bytes.SaveToString());
}

TEST(XmlTest, LargeFileIsConvertedOrRefusedLikeASmallOne) {
  fixtures::ScratchFolder folder;
  fixtures::WriteFile(folder.path() / "gb.xml", platform::Utf8ToCp936(LargeDocument("GBK")));
  xml::Document document;
  std::string error;
  ASSERT_TRUE(document.LoadLargeFile(folder / "gb.xml", &error)) << error;
  EXPECT_EQ(document.Root().Attribute("项目名称").text, "南宁某工程");

  const std::string text = LargeDocument("UTF-8");
  fixtures::WriteFile(folder.path() / "cut.xml", text.substr(0, text.rfind("工程量=")));
  EXPECT_FALSE(document.LoadLargeFile(folder / "cut.xml", &error));
  EXPECT_NE(error.find("文件不完整"), std::string::npos) << error;
  EXPECT_TRUE(document.Empty());

  fixtures::WriteFile(folder.path() / "latin.xml", "<a>\xE9" + text.substr(text.find("<建设项目")) + "</a>");
  EXPECT_FALSE(document.LoadLargeFile(folder / "latin.xml", &error));
  EXPECT_NE(error.find("UTF-8"), std::string::npos) << error;
}

}  // namespace
