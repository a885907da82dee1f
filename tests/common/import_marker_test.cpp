// The mark of unfinished work in a project folder: a mark that cannot be removed is an error naming its
// file, and a hold keeps the marks of the folders finished under it until the command says its last
// write is done; a hold that ends without that (an error) leaves them.
#include "common/import_marker.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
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

}  // namespace
