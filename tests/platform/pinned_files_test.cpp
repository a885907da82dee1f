#include "platform/db/pinned_files.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/scratch_folder.h"
#include "platform/db/connection.h"

namespace {

namespace fs = std::filesystem;

// A database made new and pinned, then another file renamed over its name before SQLite opens the name:
// inside the scope every open of the name (an attach included) writes into the file held, the file at
// the name gets nothing, and NameTaken names the name; once the scope has ended the name is opened as
// it stands. Without a scope nothing is pinned.
TEST(PinnedFiles, SQLiteOpensAPinnedNameAsTheFileHeld) {
  fixtures::ScratchFolder scratch;
  const fs::path database = scratch.path() / "汇总库.DB";
  const fs::path held_too = scratch.path() / "held-too";  // a second name of the file pinned
  const fs::path other = scratch.path() / "other";
  const auto pin_new_file = [&] {
    fs::remove(database);
    fs::remove(held_too);
    fixtures::WriteFile(database, "");
    fs::create_hard_link(database, held_too);
    const platform::WalkedName walked = platform::WalkToFolderOf(database);
    platform::db::PinFile(walked.folder, walked.name,
                          platform::Descriptor(::openat(walked.folder.get(), walked.name.c_str(), O_RDONLY)), database);
    fixtures::WriteFile(other, "");
    fs::rename(other, database);
  };
  const auto write_rows = [&] {
    platform::db::Connection db;
    db.open(database.string());
    db.exec("CREATE TABLE 行(x); INSERT INTO 行 VALUES(1)");
    platform::db::Connection attaching;
    attaching.open_memory();
    attaching.attach(database.string(), "P");
    attaching.exec("INSERT INTO P.行 VALUES(2)");
  };
  {
    const platform::db::PinnedFiles scope;
    pin_new_file();
    write_rows();
    EXPECT_EQ(fixtures::ReadFile(database), "");
    EXPECT_GT(fs::file_size(held_too), 0u);
    const std::string taken = platform::db::PinnedFiles::NameTaken();
    EXPECT_NE(taken.find(database.string() + " is now a file of user "), std::string::npos) << taken;
  }
  EXPECT_EQ(platform::db::PinnedFiles::NameTaken(), "");
  write_rows();
  EXPECT_GT(fs::file_size(database), 0u);

  pin_new_file();  // no scope
  write_rows();
  EXPECT_GT(fs::file_size(database), 0u);
  EXPECT_EQ(fs::file_size(held_too), 0u);
}

}  // namespace
