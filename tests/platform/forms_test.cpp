/*
 * Drives the form controls without a display. A ScriptedUi queues what the user does in each modal
 * window and how message boxes are answered; ShowModal takes the next queued window and performs
 * its actions one after another. Tests of single controls need no script: they act through
 * Perform, SetUserValue or plain calls and count how often the handlers run. The table tests share
 * one small in-memory table whose current row decides what is read, written or drawn, so the order
 * of calls matters there.
 */
#include <gtest/gtest.h>

#include "fixtures/scripted_ui.h"
#include "platform/forms/controls.h"
#include "platform/forms/grid.h"
#include "platform/forms/mem_table.h"
#include "platform/forms/tree_view.h"

namespace forms = platform::forms;
namespace ui = platform::ui;

namespace {

// A window with a command button that asks a question, the way the system's windows are built.
class TTestForm : public forms::Form {
 public:
  // The base Form is built first, so Add can already be called for the reference members. Class
  // name and caption differ, and the scripts below find the window by either one.
  TTestForm()
      : Form("TTestForm"),
        Edit1(Add<forms::Edit>("Edit1")),
        BtnAsk(Add<forms::Button>("BtnAsk")),
        BtnOk(Add<forms::Button>("BtnOk")),
        Hidden(Add<forms::Button>("Hidden")) {
    caption = "测试";
    // BtnOk has no click handler: its modal result alone ends the show, and ShowModal returns it.
    BtnOk.modal_result = forms::ModalResult::kOk;
    Hidden.visible = false;
    BtnAsk.on_click = [this] {
      // The box takes over from this window, so on_deactivate has run before Close is reached.
      answers.push_back(ui::MessageBox("继续?", "", ui::Icon::kQuestion, ui::Buttons::kYesNo));
      Close();  // takes effect once the handler returns
      events.push_back("after close");
    };
    on_deactivate = [this] { events.push_back("deactivate"); };
    on_close = [this] { events.push_back("close"); };
  }
  forms::Edit& Edit1;
  forms::Button& BtnAsk;
  forms::Button& BtnOk;
  forms::Button& Hidden;
  std::vector<ui::Answer> answers;
  std::vector<std::string> events;
};

TEST(FormTest, ModalShowRunsTheScriptedActions) {
  fixtures::ScriptedUi script;
  // An action written name=value sets that control as the user would; a bare name clicks it.
  script.ExpectForm("TTestForm", {"Edit1=工程", "BtnOk"});
  TTestForm form;
  EXPECT_EQ(form.ShowModal(), forms::ModalResult::kOk);
  EXPECT_EQ(form.Edit1.text, "工程");
  EXPECT_FALSE(form.visible);
  EXPECT_EQ(forms::Form::Active(), nullptr);
}

// Close in the handler only marks the show as finished, so on_close comes after the handler's last
// line. The remaining BtnOk action is dropped, and as no modal result was set, ShowModal gives
// kCancel.
TEST(FormTest, CloseInAHandlerEndsTheShowAfterItAndAnotherWindowDeactivates) {
  fixtures::ScriptedUi script;
  script.ExpectForm("测试", {"BtnAsk", "BtnOk"});
  script.ExpectQuestion("继续?", ui::Answer::kYes);
  TTestForm form;
  EXPECT_EQ(form.ShowModal(), forms::ModalResult::kCancel);  // BtnOk never ran
  EXPECT_EQ(form.answers, std::vector<ui::Answer>{ui::Answer::kYes});
  EXPECT_EQ(form.events, (std::vector<std::string>{"deactivate", "after close", "close"}));
}

// Each ShowModal uses up one expectation, in order. An empty action list ends the show as a
// cancel. An invisible control and an unknown name both raise BadAction, which leaves ShowModal
// instead of turning into a message, and the form must stop being the active one on that path too.
TEST(FormTest, NoActionClosesAndAnImpossibleActionIsAScriptFault) {
  fixtures::ScriptedUi script;
  script.ExpectForm("TTestForm", {});
  script.ExpectForm("TTestForm", {"Hidden"});
  script.ExpectForm("TTestForm", {"Nothing"});
  TTestForm form;
  EXPECT_EQ(form.ShowModal(), forms::ModalResult::kCancel);
  EXPECT_THROW(form.ShowModal(), forms::BadAction);
  EXPECT_THROW(form.ShowModal(), forms::BadAction);
  EXPECT_EQ(forms::Form::Active(), nullptr);
}

TEST(FormTest, ErrorInAHandlerIsShownAndTheWindowStays) {
  fixtures::ScriptedUi script;
  script.ExpectForm("TTestForm", {"BtnAsk", "BtnOk"});
  TTestForm form;
  // Takes the place of the constructor's handler. The exception ends up as a recorded message, and
  // the script goes on with BtnOk, so the result is still kOk.
  form.BtnAsk.on_click = [] { throw std::runtime_error("打开库出错"); };
  EXPECT_EQ(form.ShowModal(), forms::ModalResult::kOk);
  EXPECT_EQ(script.Messages(), std::vector<std::string>{"打开库出错"});
}

TEST(RadioButtonTest, OneTickedPerContainer) {
  forms::Form form("TRadio");
  auto& panel = form.Add<forms::Panel>("Panel1");
  auto& a = form.Add<forms::RadioButton>("A");
  auto& b = form.Add<forms::RadioButton>("B");
  auto& other = form.Add<forms::RadioButton>("Other");  // on the form itself: a group of its own
  // The parent decides the group: A and B share the panel, so ticking B unticks A and leaves Other
  // alone.
  a.parent = b.parent = &panel;
  a.checked = other.checked = true;
  int clicks = 0;
  b.on_click = [&] { ++clicks; };
  form.Perform("B=1");
  EXPECT_TRUE(b.checked);
  EXPECT_FALSE(a.checked);
  EXPECT_TRUE(other.checked);
  EXPECT_EQ(clicks, 1);
  form.Perform("B=1");  // already ticked: no click
  EXPECT_EQ(clicks, 1);
  // A user can tick a radio button but not untick it, so the value 0 is an impossible action.
  EXPECT_THROW(form.Perform("B=0"), forms::BadAction);
}

TEST(PageControlTest, ChangeEventOnlyWhenAShownTabReallyChanges) {
  forms::Form form("TPages");
  auto& pages = form.Add<forms::PageControl>("RzPageControl1");
  auto& first = pages.AddPage("TabSheet1", "取费标准");
  auto& second = pages.AddPage("TabSheet2", "费用汇总");
  auto& hidden = pages.AddPage("TabSheet3", "隐藏");
  hidden.tab_visible = false;
  auto& label = form.Add<forms::Label>("Label1");
  label.parent = &second;
  int changes = 0;
  pages.on_change = [&] { ++changes; };

  // The first page added becomes the active one without a change event.
  EXPECT_EQ(pages.active_page(), &first);
  pages.SetActivePage(first);
  EXPECT_EQ(changes, 0);
  EXPECT_FALSE(label.Showing());
  pages.SetActivePage("TabSheet2");
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(label.Showing());
  // Code may activate a page whose tab is hidden, but on_change stays silent. Going from there to
  // a shown tab does fire it, so the count ends at 2: it is the new tab that must be shown, not
  // the old one.
  pages.SetActivePage(hidden);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(pages.active_page(), &hidden);
  EXPECT_FALSE(pages.SetUserValue("隐藏"));  // the user cannot click a hidden tab
  EXPECT_TRUE(pages.SetUserValue("取费标准"));
  EXPECT_EQ(changes, 2);
}

TEST(TreeViewTest, AbsoluteOrderSelectionAndDrawing) {
  forms::Form form("TTree");
  auto& tree = form.Add<forms::TreeView>("TreeViewXm");
  auto& root = tree.Add(nullptr, "建设项目");
  auto& single = tree.Add(&root, "一号楼");
  tree.Add(&single, "土建");
  tree.Add(&root, "二号楼");
  int clicks = 0;
  tree.on_click = [&] { ++clicks; };
  tree.on_custom_draw = [](const forms::TreeNode& node, forms::ItemCanvas& canvas) {
    if (canvas.selected) canvas.font.color = forms::colors::kBlue;
    if (node.Level() == 0 && node.HasChildren()) canvas.font.bold = true;
  };

  std::vector<std::string> texts;
  for (const forms::TreeNode* node : tree.Nodes()) texts.push_back(node->text);
  // A node comes before its children and these before its next sibling, so 土建 has index 2 and 二号楼
  // index 3. Levels count from 0 at the root.
  EXPECT_EQ(texts, (std::vector<std::string>{"建设项目", "一号楼", "土建", "二号楼"}));
  EXPECT_EQ(tree.AbsoluteIndex(tree.FindText("二号楼")), 3);
  EXPECT_EQ(tree.NodeAt(2)->Level(), 2);

  ASSERT_TRUE(tree.SetUserValue("土建"));
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(tree.selected(), tree.NodeAt(2));
  EXPECT_EQ(tree.DrawItem(*tree.NodeAt(2)).font.color, forms::colors::kBlue);
  EXPECT_TRUE(tree.DrawItem(root).font.bold);
  // This node has children too, but its level is 1, so the handler's test for level 0 leaves it
  // plain.
  EXPECT_FALSE(tree.DrawItem(single).font.bold);
  tree.Clear();
  EXPECT_EQ(tree.selected(), nullptr);
}

class MemTableTest : public ::testing::Test {
 protected:
  // Fields have to be defined before CreateDataSet opens the table. form_ is declared before
  // table_ because table_ refers to a control added to it.
  MemTableTest() : form_("TTables"), table_(form_.Add<forms::MemTable>("MemTableDj")) {
    table_.AddField("id", forms::FieldType::kInteger);
    table_.AddField("Sort", forms::FieldType::kFloat);
    table_.AddField("名称", forms::FieldType::kText, 4);
    table_.CreateDataSet();
  }
  void AddRow(const char* sort, const char* name) {
    table_.Append();
    table_.SetText("Sort", sort);
    table_.SetText("名称", name);
    table_.Post();
  }
  // Walks the table's own current row to the end, so a check of the current row has to come before
  // this call.
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (table_.First(); !table_.Eof(); table_.Next()) names.push_back(table_.FieldText("名称"));
    return names;
  }
  forms::Form form_;
  forms::MemTable& table_;
};

TEST_F(MemTableTest, RowsKeepAppendOrderUntilASortOrderIsSet) {
  AddRow("10", "丙");
  AddRow("9", "甲");
  AddRow("", "无");
  AddRow("9", "乙");
  EXPECT_EQ(Names(), (std::vector<std::string>{"丙", "甲", "无", "乙"}));
  // The result is 无 (no value), 乙 and 甲 (both 9), then 丙 (10). 乙 before 甲 follows the code points,
  // U+4E59 before U+7532; order by pronunciation would swap them.
  table_.SetSortOrder("Sort;名称");
  // Numeric order (9 before 10), no value first, equal keys by the second field.
  EXPECT_EQ(Names(), (std::vector<std::string>{"无", "乙", "甲", "丙"}));
  // 9.5 falls between 9 and 10, after 无, 乙 and 甲, which makes it row 3 counted from 0.
  AddRow("9.5", "新");
  EXPECT_EQ(table_.FieldText("名称"), "新");  // the posted row stays current in its new place
  EXPECT_EQ(table_.CurrentRow(), 3u);
  table_.SetSortOrder("");
  EXPECT_EQ(Names(), (std::vector<std::string>{"丙", "甲", "无", "乙", "新"}));
  // Largest first, no value last; equal keys still by the next field ascending.
  table_.SetSortOrder("Sort desc;名称");
  EXPECT_EQ(Names(), (std::vector<std::string>{"丙", "新", "乙", "甲", "无"}));
}

TEST_F(MemTableTest, TextsConvertByFieldTypeAndAreKeptWhole) {
  table_.Append();
  // An integer field rounds, 12.6 to 13, and a number field given text that is no number becomes
  // null. The width of 4 does not cut the eleven characters of the name. The row is never posted
  // here, yet Locate finds it.
  table_.SetText("id", "12.6");
  table_.SetText("Sort", "abc");
  table_.SetText("名称", "比定义的宽度更长的名称");
  EXPECT_EQ(table_.Number("id"), 13.0);
  EXPECT_TRUE(table_.IsNull("Sort"));
  EXPECT_EQ(table_.FieldText("名称"), "比定义的宽度更长的名称");
  EXPECT_TRUE(table_.Locate("名称", "比定义的宽度更长的名称"));
  EXPECT_FALSE(table_.Locate("名称", "无"));
  EXPECT_THROW(table_.SetText("无此字段", "x"), std::out_of_range);
  // Redefinition at run time: closed, fields cleared, defined again.
  table_.ClearFields();
  EXPECT_FALSE(table_.Active());
  table_.AddField("属性名称", forms::FieldType::kText, 100);
  table_.CreateDataSet();
  EXPECT_EQ(table_.RecordCount(), 0u);
  EXPECT_FALSE(table_.HasField("名称"));
}

TEST_F(MemTableTest, GridDrawsEachRowWithTheSourceStandingOnIt) {
  AddRow("1", "段一");
  AddRow("2", "定额");
  auto& grid = form_.Add<forms::Grid>("DBGridEhFb");
  grid.source = &table_;
  grid.AddColumn("名称");
  grid.AddColumn("Sort", "", 64, forms::Alignment::kRight);
  // The handler reads the source's current row, not a row passed to it. It works only because the
  // grid moves the source to the row being drawn for the time of the call.
  grid.on_draw_cell = [](const forms::Grid& g, forms::CellDraw& cell) {
    if (g.source->FieldText("名称").find("段") != std::string::npos && cell.column->field == "名称") {
      cell.canvas.font.bold = true;
      cell.canvas.font.color = forms::colors::kRed;
    }
  };
  // The table stands on row 1 while a cell of row 0 is drawn first, so a grid that did not move
  // the source would show 定额 there.
  table_.MoveTo(1);
  grid.selected_index = 1;

  const forms::CellCanvas styled = grid.DrawCell(0, 0);
  EXPECT_TRUE(styled.font.bold);
  EXPECT_EQ(styled.font.color, forms::colors::kRed);
  EXPECT_EQ(styled.text, "段一");
  EXPECT_FALSE(grid.DrawCell(1, 0).font.bold);
  // Current row 1 and selected column 1 meet in this cell, which therefore gets the highlight
  // brush.
  const forms::CellCanvas focused = grid.DrawCell(1, 1);
  EXPECT_EQ(focused.brush, forms::colors::kHighlight);
  EXPECT_EQ(focused.alignment, forms::Alignment::kRight);
  EXPECT_EQ(table_.CurrentRow(), 1u);  // drawing leaves the current row alone

  table_.Close();
  EXPECT_EQ(grid.DrawCell(0, 0).text, "");  // a closed source draws nothing
}

}  // namespace
