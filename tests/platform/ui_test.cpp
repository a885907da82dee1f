/*
 * Drives the prompt and status functions of the ui layer through interchangeable backends:
 * scripted, batch, console and the default that refuses. Most tests put a backend in force with a
 * BackendScope, or let the scripted fixture stand in, then call free functions such as MessageBox
 * and InputBox and compare the answers with what was queued beforehand. The backend in force is
 * shared state, so a scope has to outlive the calls meant for it. Status windows are checked by
 * the exact characters, carriage returns and erase sequences written to a string stream.
 */
#include "platform/ui.h"

#include <gtest/gtest.h>

#include <sstream>

#include "fixtures/scripted_ui.h"
#include "platform/ui_batch.h"
#include "platform/ui_console.h"
#include "platform/ui_scripted.h"
#include "platform/ui_status_line.h"

namespace ui = platform::ui;

namespace {

// Expectations are queued before the calls and match on part of the prompt's text: "覆盖" is found
// within "文件已存在, 覆盖吗?", and "工程号" within "请输入工程号".
TEST(ScriptedUiTest, RecordsMessagesInOrderAndAnswersExpectedPrompts) {
  fixtures::ScriptedUi script;
  script.ExpectQuestion("覆盖", ui::Answer::kYes);
  script.ExpectInput("工程号", "P001");

  ui::ShowMessage("第一");
  ui::MessageBox("第二", "提示", ui::Icon::kInformation);  // OK only: a message, not a question
  EXPECT_EQ(ui::MessageBox("文件已存在, 覆盖吗?", "提示", ui::Icon::kQuestion, ui::Buttons::kYesNo),
            ui::Answer::kYes);
  EXPECT_EQ(ui::InputBox("输入窗", "请输入工程号", "旧值"), "P001");
  ui::ShowMessage("第三");

  // Messages() leaves out prompts, while the transcript keeps both in call order: three messages
  // and two prompts make five entries, with the question at index 2 and the input at index 3.
  EXPECT_EQ(script.Messages(), (std::vector<std::string>{"第一", "第二", "第三"}));
  ASSERT_EQ(script.transcript().size(), 5u);
  EXPECT_EQ(script.transcript()[2].answer, "yes");
  EXPECT_EQ(script.transcript()[3].answer, "P001");
}

TEST(ScriptedUiTest, UnexpectedPromptFailsWithItsTextAndIsRefused) {
  ui::ScriptedBackend script;
  std::vector<std::string> reported;
  // The handler collects the failures in a vector, so the two mismatches provoked below can be
  // counted and compared with failures().
  script.SetFailureHandler([&](const std::string& text) { reported.push_back(text); });
  ui::BackendScope scope(script);
  script.ExpectInput("工程号", "P001");

  // Wrong kind first, then the right kind with the wrong text: both fail, the expectation stays.
  EXPECT_EQ(ui::MessageBox("删除吗?", "", ui::Icon::kQuestion, ui::Buttons::kYesNo), ui::Answer::kNo);
  EXPECT_EQ(ui::InputBox("", "请输入密码"), std::nullopt);
  EXPECT_EQ(ui::InputBox("", "请输入工程号"), "P001");

  ASSERT_EQ(reported.size(), 2u);
  EXPECT_NE(reported[0].find("删除吗?"), std::string::npos);
  EXPECT_NE(reported[1].find("请输入密码"), std::string::npos);
  EXPECT_EQ(script.failures(), reported);
  // Nothing is left over because the third prompt used the single expectation, which also shows
  // that the two failed prompts did not consume it.
  EXPECT_TRUE(script.Unused().empty());
}

TEST(UiTest, BackendScopesNestAndRestore) {
  ui::Backend& outside = ui::CurrentBackend();
  ui::ScriptedBackend first;
  ui::ScriptedBackend second;
  {
    ui::BackendScope a(first);
    {
      ui::BackendScope b(second);
      ui::ShowMessage("inner");
    }
    ui::ShowMessage("outer");
  }
  // Addresses are compared, so the very same backend object must be back in force, not merely one
  // that behaves alike.
  EXPECT_EQ(&ui::CurrentBackend(), &outside);
  EXPECT_EQ(first.Messages(), std::vector<std::string>{"outer"});
  EXPECT_EQ(second.Messages(), std::vector<std::string>{"inner"});
}

// A refusal takes the form the prompt allows: No for yes/no buttons, Cancel for OK/Cancel, and an
// empty optional for input, file and folder prompts. The input's initial value "x" is not returned
// as an answer.
TEST(UiTest, DefaultBackendRefusesEveryQuestion) {
  ui::DefaultBackend fallback;
  ui::BackendScope scope(fallback);
  EXPECT_EQ(ui::MessageBox("继续?", "", ui::Icon::kQuestion, ui::Buttons::kYesNo), ui::Answer::kNo);
  EXPECT_EQ(ui::MessageBox("继续?", "", ui::Icon::kQuestion, ui::Buttons::kOkCancel), ui::Answer::kCancel);
  EXPECT_EQ(ui::InputBox("", "工程号", "x"), std::nullopt);
  EXPECT_EQ(ui::OpenFile({}), std::nullopt);
  EXPECT_EQ(ui::SelectFolder("目录", "/tmp"), std::nullopt);
}

// Both dialogs complete a name typed without an extension with the default one; the open dialog does so
// whether or not a file has the completed name (none of these exists).
TEST(UiTest, FileDialogsAddTheDefaultExtensionOnlyToANameWithout) {
  struct Case {
    std::string typed;
    std::string expected;
  };
  // Only a dot in the last path component counts as an extension. The dots in "a.b" and "x.y"
  // belong to folders, so those names still get ".GXZB", and a backslash separates folders just as
  // a slash does.
  const Case cases[] = {
      {"/tmp/工程_招标", "/tmp/工程_招标.GXZB"},
      {"/tmp/工程.xml", "/tmp/工程.xml"},
      {"/tmp/a.b/工程", "/tmp/a.b/工程.GXZB"},
      {"C:\\x.y\\工程", "C:\\x.y\\工程.GXZB"},
      {"tz", "tz.GXZB"},
  };
  for (const bool open : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE((open ? "open " : "save ") + c.typed);
      fixtures::ScriptedUi script;
      if (open)
        script.ExpectOpenFile("文件", c.typed, 4);
      else
        script.ExpectSaveFile("文件", c.typed, 4);
      ui::FileDialog dialog;
      dialog.title = "文件";
      dialog.filter = "a|*.A|b|*.B";
      dialog.default_ext = "GXZB";
      const auto choice = open ? ui::OpenFile(dialog) : ui::SaveFile(dialog);
      ASSERT_TRUE(choice.has_value());
      EXPECT_EQ(choice->path, c.expected);
      // The scripted index comes back unchanged, even though the filter string holds only two
      // description and pattern pairs.
      EXPECT_EQ(choice->filter_index, 4);
    }
  }
}

TEST(UiTest, FolderPickerNeverReturnsAFolderThePredicateRefuses) {
  ui::ScriptedBackend script;
  ui::BackendScope scope(script);
  // rfind with position 0 can match only at the start, which makes this a prefix test: "/tmp/ok"
  // passes and "/etc" does not.
  const auto only_tmp = [](const std::string& folder) { return folder.rfind("/tmp", 0) == 0; };
  script.ExpectFolder("目录", "/etc");
  script.ExpectFolder("目录", "/tmp/ok");
  EXPECT_EQ(ui::SelectFolder("选择目录", "/tmp", only_tmp), std::nullopt);
  // The refused "/etc" counts as a failure and is used up, so the next call goes on to "/tmp/ok".
  EXPECT_EQ(script.failures().size(), 1u);
  EXPECT_EQ(ui::SelectFolder("选择目录", "/tmp", only_tmp), "/tmp/ok");
}

TEST(BatchUiTest, ParsesAnswerOptions) {
  std::string error;
  // The first "=" ends the match text and later ones belong to the value, giving "工程号" and "P=1".
  auto input = ui::ParseBatchAnswer("input:工程号=P=1", error);
  ASSERT_TRUE(input) << error;
  EXPECT_EQ(input->kind, ui::PromptKind::kInput);
  EXPECT_EQ(input->match, "工程号");
  EXPECT_EQ(input->reply.value, "P=1");
  EXPECT_TRUE(input->reply.accepted);

  // Only the final "#4" is taken as the filter index; the earlier "#" stays in the path.
  auto save = ui::ParseBatchAnswer("save=/tmp/a#1.xml#4", error);
  ASSERT_TRUE(save) << error;
  EXPECT_EQ(save->reply.value, "/tmp/a#1.xml");
  EXPECT_EQ(save->reply.filter_index, 4);

  // The star after the kind makes the answer reusable, and commas split the value into actions,
  // each keeping its own "=".
  auto form = ui::ParseBatchAnswer("form*:TFormPbLz=Edit1=x,BtnOk", error);
  ASSERT_TRUE(form) << error;
  EXPECT_TRUE(form->repeat);
  EXPECT_EQ(form->reply.actions, (std::vector<std::string>{"Edit1=x", "BtnOk"}));

  // A kind with no "=" part parses successfully as a cancelled prompt, unlike the unknown reply
  // and unknown kind below, which give no answer at all.
  auto cancel = ui::ParseBatchAnswer("open", error);
  ASSERT_TRUE(cancel) << error;
  EXPECT_FALSE(cancel->reply.accepted);

  EXPECT_FALSE(ui::ParseBatchAnswer("question=maybe", error));
  EXPECT_FALSE(ui::ParseBatchAnswer("dialog=x", error));
}

TEST(BatchUiTest, AnswersByMatchAndNamesAnUnansweredQuestion) {
  std::ostringstream out;
  std::string error;
  // Each parsed optional is dereferenced unchecked, so both option texts must be valid. The
  // starred one serves both rounds of the loop below, the other a single prompt.
  ui::BatchBackend batch(
      {*ui::ParseBatchAnswer("question*:覆盖=yes", error), *ui::ParseBatchAnswer("input:工程号=P001", error)},
      out);
  ui::BackendScope scope(batch);
  EXPECT_EQ(ui::InputBox("", "请输入工程号"), "P001");
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(ui::MessageBox("覆盖吗?", "", ui::Icon::kQuestion, ui::Buttons::kYesNo), ui::Answer::kYes);
  }
  ui::ShowMessage("转换完毕!");
  try {
    ui::InputBox("", "请输入工程号");  // the one-time answer was used
    FAIL() << "expected UnansweredQuestion";
  } catch (const ui::UnansweredQuestion& e) {
    EXPECT_NE(std::string(e.what()).find("请输入工程号"), std::string::npos);
  }
  EXPECT_EQ(batch.unanswered().size(), 1u);
  EXPECT_EQ(out.str(), "转换完毕!\n");
}

TEST(ConsoleUiTest, ReadsAnswersLineByLine) {
  // The calls below consume these lines in sequence, so adding or moving a prompt shifts the
  // answers of all that follow.
  std::istringstream in(
      "maybe\ny\n"       // question: asked again until the answer is one of the buttons
      "\n"               // input: keeps the shown value
      "#2\n"             // input: history entry 2
      "!\n"              // input: cancel
      "\\\n"             // input: empty text confirmed
      "/nope\n/tmp\n");  // folder: asked again until acceptable
  std::ostringstream out;
  ui::ConsoleBackend console(in, out);
  ui::BackendScope scope(console);

  EXPECT_EQ(ui::MessageBox("继续?", "", ui::Icon::kQuestion, ui::Buttons::kYesNo), ui::Answer::kYes);
  EXPECT_EQ(ui::InputBox("", "工程号", "P1"), "P1");
  ui::Prompt with_history;
  with_history.kind = ui::PromptKind::kInput;
  with_history.text = "工程号";
  with_history.history = {"A", "B"};
  // History entries are numbered from 1, so "#2" picks "B" from {"A", "B"}.
  EXPECT_EQ(console.Ask(with_history).value, "B");
  EXPECT_EQ(ui::InputBox("", "工程号", "P1"), std::nullopt);
  // A lone backslash is needed for empty text because a blank line already means keeping "P1".
  EXPECT_EQ(ui::InputBox("", "工程号", "P1"), "");
  EXPECT_EQ(ui::SelectFolder("目录", "", [](const std::string& f) { return f == "/tmp"; }), "/tmp");
  EXPECT_EQ(ui::InputBox("", "工程号"), std::nullopt);  // end of input cancels
}

TEST(ConsoleUiTest, ProgressBarRedrawsInPlaceAndTakesACancelLine) {
  std::istringstream in("!\n");
  std::ostringstream out;
  ui::ConsoleBackend console(in, out);
  ui::StatusView view{.window = "P",
                      .caption = "导入",
                      .text = "1",
                      .has_bar = true,
                      .max = 10,
                      .position = 5,
                      .cancellable = true,
                      .cancel_button = "BitBtn1"};
  console.ShowStatus(view);
  view.position = 10;
  console.ShowStatus(view);
  // The "!" line is reported as a click on the button named in cancel_button.
  EXPECT_EQ(console.TakeClicks("P"), std::vector<std::string>{"BitBtn1"});
  console.CloseStatus("P");
  const std::string text = out.str();
  EXPECT_EQ(std::count(text.begin(), text.end(), '\r'), 3) << "two draws and the clearing on close";
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 0) << text;
  EXPECT_NE(text.find("5/10"), std::string::npos);
  EXPECT_NE(text.find("10/10"), std::string::npos);
  EXPECT_TRUE(text.ends_with("\r\x1b[K")) << "the line is cleared when the window closes";
}

}  // namespace

namespace {

// The status windows drawn by a batch backend in each style: nothing in a pipe, one line redrawn and
// cleared on a terminal, a line per new text when verbose.
TEST(StatusLineTest, DrawsWaitAndProgressWindowsByStyle) {
  const auto draw = [](ui::StatusStyle style) {
    std::ostringstream out;
    ui::StatusLine line(out, style);
    ui::StatusView wait;
    wait.window = "TPubMessage";
    wait.text = "正在导分部分项清单,请稍候...";
    // Closing between shows makes the same text count as new each time, hence three identical
    // lines in kLines style. The progress window stays open with unchanged text through four
    // positions and yields one line.
    for (int i = 0; i < 3; ++i) {
      line.Show(wait);
      line.Close("TPubMessage");
    }
    ui::StatusView progress;
    progress.window = "TPubProgress";
    progress.caption = "升级";
    progress.text = "清单表";
    progress.has_bar = true;
    progress.max = 4;
    for (progress.position = 1; progress.position <= 4; ++progress.position) line.Show(progress);
    line.Close("TPubProgress");
    return out.str();
  };
  EXPECT_EQ(draw(ui::StatusStyle::kNone), "");
  EXPECT_EQ(draw(ui::StatusStyle::kLines), "正在导分部分项清单,请稍候...\n正在导分部分项清单,请稍候...\n"
                                            "正在导分部分项清单,请稍候...\n升级 清单表\n");
  const std::string in_place = draw(ui::StatusStyle::kInPlace);
  EXPECT_EQ(std::count(in_place.begin(), in_place.end(), '\n'), 0) << in_place;
  // The bar is twenty cells wide, so position 2 of 4 fills ten.
  EXPECT_NE(in_place.find("升级 清单表 [##########..........] 2/4"), std::string::npos) << in_place;
  EXPECT_TRUE(in_place.ends_with("\r\x1b[K"));
}

TEST(StatusLineTest, AMessageStartsOnACleanLineAndALongLineIsCutToTheWidth) {
  std::ostringstream out;
  ui::StatusLine line(out, ui::StatusStyle::kInPlace, 11);
  ui::StatusView view;
  view.window = "W";
  view.text = "一二三四五六七八";
  line.Show(view);
  // The message goes straight to the stream, so the status line must be erased first or the text
  // would land behind it.
  line.Clear();
  out << "message\n";
  // Each of these characters takes two columns: five fill 10 of the 11 allowed, and a sixth would
  // need 12. The cut falls between whole characters.
  EXPECT_EQ(out.str(), "\r一二三四五\x1b[K\r\x1b[Kmessage\n");
}

}  // namespace
