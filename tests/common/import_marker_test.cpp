// The mark of unfinished work in a project folder: a mark that cannot be removed is an error naming its
// file, and a hold keeps the marks of the folders finished under it until the command says its last
// write is done; a hold that ends without that (an error) leaves them.
#include "common/import_marker.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>

#include "fixtures/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

class ImportMarkerTest : public ::testing::Test {
 protected:
  fs::path Folder(const std::string& name) const {
    const fs::path folder = scratch_.path() / name;
    fs::create_directories(folder);
    return folder;
  }
  static bool Marked(const fs::path& folder) { return HalfBuiltProjectMessage(folder.string()).has_value(); }
  // A mark that cannot be removed: a folder with something in it where the mark's file goes.
  static void MakeMarkUnremovable(const fs::path& folder) {
    fs::remove(folder / kImportMarkerFile);
    fs::create_directories(folder / kImportMarkerFile / "inside");
  }

  fixtures::ScratchFolder scratch_;
};

TEST_F(ImportMarkerTest, AMarkThatCannotBeRemovedIsAnErrorNamingItsFile) {
  const fs::path folder = Folder("P");
  MakeMarkUnremovable(folder);
  try {
    MarkImportFinished(folder.string());
    FAIL() << "no error";
  } catch (const ImportMarkError& error) {
    EXPECT_NE(std::string(error.what()).find((folder / kImportMarkerFile).string()), std::string::npos)
        << error.what();
  }
  // Nor can it be written there: the caller is told before it writes anything.
  EXPECT_FALSE(MarkImportStarted(folder.string()));
  const std::string message = MarkNotWrittenMessage(folder.string(), ENOSPC);
  EXPECT_NE(message.find((folder / kImportMarkerFile).string()), std::string::npos) << message;
  EXPECT_NE(message.find("磁盘空间不足"), std::string::npos) << message;
}

TEST_F(ImportMarkerTest, AHoldRemovesTheMarksOnlyWhenFinished) {
  const fs::path ended_by_error = Folder("error");
  const fs::path finished = Folder("finished");
  for (const fs::path& folder : {ended_by_error, finished}) ASSERT_TRUE(MarkImportStarted(folder.string()));
  {
    HoldImportMarks hold;
    MarkImportFinished(ended_by_error.string());
    EXPECT_TRUE(Marked(ended_by_error));
  }
  EXPECT_TRUE(Marked(ended_by_error));  // the hold ended without Finish: the mark stays

  HoldImportMarks hold;
  {
    HoldImportMarks inner;  // a hold inside another leaves the finishing to the outer one
    // The import names the folder with backslashes, the work after it with the real path.
    MarkImportFinished((scratch_.path().string() + "\\finished"));
    inner.Finish();
  }
  EXPECT_TRUE(Marked(finished));
  hold.Finish();
  EXPECT_FALSE(Marked(finished));
}

// Work started anew on a folder under the hold (the pricing after the import) takes it off the hold's
// list: a failure of that work leaves the mark although the import before it had finished.
TEST_F(ImportMarkerTest, WorkStartedAnewUnderAHoldMustFinishToo) {
  const fs::path priced = Folder("priced");
  const fs::path failed = Folder("failed");
  HoldImportMarks hold;
  for (const fs::path& folder : {priced, failed}) {
    ASSERT_TRUE(MarkImportStarted(folder.string()));
    MarkImportFinished(folder.string());              // the import's end
    ASSERT_TRUE(MarkImportStarted(folder.string()));  // the pricing's start
  }
  MarkImportFinished(priced.string());
  hold.Finish();
  EXPECT_FALSE(Marked(priced));
  EXPECT_TRUE(Marked(failed));
}

TEST_F(ImportMarkerTest, AFinishThatCannotRemoveAMarkRemovesTheOthersAndNamesIt) {
  const fs::path stuck = Folder("stuck");
  const fs::path other = Folder("other");
  HoldImportMarks hold;
  for (const fs::path& folder : {stuck, other}) {
    ASSERT_TRUE(MarkImportStarted(folder.string()));
    MarkImportFinished(folder.string());
  }
  MakeMarkUnremovable(stuck);
  try {
    hold.Finish();
    FAIL() << "no error";
  } catch (const ImportMarkError& error) {
    EXPECT_NE(std::string(error.what()).find((stuck / kImportMarkerFile).string()), std::string::npos)
        << error.what();
  }
  EXPECT_FALSE(Marked(other));
}

// A stopped recalculation names the command that completes it; a stopped import says to delete it and
// import again.
TEST_F(ImportMarkerTest, TheMessageNamesWhatCompletesOrClearsTheStoppedWork) {
  const fs::path recalculated = Folder("R7");
  ASSERT_TRUE(MarkRecalculationStarted(recalculated.string()));
  EXPECT_NE(HalfBuiltProjectMessage(recalculated.string())->find("kdxml host-recalc R7"), std::string::npos);
  const fs::path imported = Folder("I7");
  ASSERT_TRUE(MarkImportStarted(imported.string()));
  const std::string message = *HalfBuiltProjectMessage(imported.string());
  EXPECT_NE(message.find("的导入没有完成"), std::string::npos) << message;
  EXPECT_NE(message.find("请删除后重新导入"), std::string::npos) << message;
}

// The mark names its writer: while that process runs, the project is in use by it (whatever lock it
// holds, or none this reader can see); once it has ended, or in a mark that names no writer (one
// written before marks named theirs), the work stopped.
TEST_F(ImportMarkerTest, AMarkWhoseWriterStillRunsIsInUseNeverStopped) {
  struct Case {
    std::string name;
    std::function<bool(const std::string&)> mark;
    ProjectMark after;
  };
  const Case cases[] = {
      {"import", MarkImportStarted, ProjectMark::kStoppedImport},
      {"recalculation", MarkRecalculationStarted, ProjectMark::kStoppedRecalculation},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = Folder(c.name);
    // The writer: a process that marks the folder and runs until told to end.
    int marked[2], end[2];
    ASSERT_EQ(::pipe(marked), 0);
    ASSERT_EQ(::pipe(end), 0);
    const pid_t writer = ::fork();
    if (writer == 0) {
      const char done = c.mark(folder.string()) ? 'y' : 'n';
      char byte = 0;
      const bool told = ::write(marked[1], &done, 1) == 1 && ::read(end[0], &byte, 1) == 1;
      ::_exit(told ? 0 : 1);
    }
    ASSERT_GT(writer, 0);
    char done = 0;
    ASSERT_EQ(::read(marked[0], &done, 1), 1);
    EXPECT_EQ(done, 'y');
    EXPECT_EQ(MarkOf(folder.string()), ProjectMark::kInProgress);
    const std::string message = HalfBuiltProjectMessage(folder.string()).value_or("");
    EXPECT_TRUE(message.starts_with(folder.string() + " is in use by process " + std::to_string(writer) + " ("))
        << message;
    EXPECT_TRUE(message.ends_with("); try again once it has ended")) << message;
    EXPECT_FALSE(RecalculationMayFinish(folder.string()));
    const char byte = 'x';
    ASSERT_EQ(::write(end[1], &byte, 1), 1);
    int status = 0;
    ASSERT_EQ(::waitpid(writer, &status, 0), writer);
    EXPECT_EQ(MarkOf(folder.string()), c.after);
    for (int fd : {marked[0], marked[1], end[0], end[1]}) ::close(fd);
  }
  // A mark of this process's own, or one that names no writer, is stopped work.
  const fs::path own = Folder("own");
  ASSERT_TRUE(MarkImportStarted(own.string()));
  EXPECT_EQ(MarkOf(own.string()), ProjectMark::kStoppedImport);
  const fs::path unnamed = Folder("unnamed");
  fixtures::WriteFile(unnamed / kImportMarkerFile,
                      "此工程的重新计算没有完成（程序或计算机中途停止），请重新计算工程。\r\n");
  EXPECT_EQ(MarkOf(unnamed.string()), ProjectMark::kStoppedRecalculation);
  EXPECT_TRUE(RecalculationMayFinish(unnamed.string()));
}

}  // namespace
