// Saves off the UI thread: the latest content of a file wins, nothing is written twice for nothing, and
// whoever reads or writes the file through the file functions meets the save's result, not the old file.

#include "profiles/background_saves.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <future>
#include <string>

#include "profiles/file_io.h"
#include "tests/profiles/profile_test_support.h"

namespace nimbel {
namespace {

class BackgroundSavesTest : public ::testing::Test {
 protected:
  ~BackgroundSavesTest() override {
    saves_.Flush();
    std::filesystem::remove_all(folder_);
  }

  std::string File(const char* name) const { return folder_ + name; }

  // Holds the writer on a save of another file until Release: what is posted meanwhile waits.
  void HoldWriter() {
    saves_.Post(File("other"), [gate = gate_.get_future().share()] { gate.wait(); });
  }
  void Release() { gate_.set_value(); }

  // A save that writes `text` into `path` and counts itself.
  BackgroundSaves::Save Writes(const std::string& path, std::string text) {
    return [this, path, text = std::move(text)] {
      ++written_;
      WriteFileAtomically(path, text);
    };
  }

  std::string folder_ = testing::MakeTemporaryFolder();
  BackgroundSaves saves_;
  std::promise<void> gate_;
  std::atomic<int> written_{0};
};

TEST_F(BackgroundSavesTest, TheLatestSaveOfAFileWinsAndIsTheOnlyOneWritten) {
  const std::string path = File("profile.json");
  HoldWriter();
  for (int edit = 1; edit <= 100; ++edit) saves_.Post(path, Writes(path, "edit " + std::to_string(edit)));
  Release();
  saves_.Wait(path);
  EXPECT_EQ(written_, 1);
  EXPECT_EQ(ReadFileText(path).text, "edit 100");
}

TEST_F(BackgroundSavesTest, SavesOfDifferentFilesAreAllWrittenAndFlushWaitsForThemAll) {
  HoldWriter();
  const std::string first = File("first.json");
  const std::string second = File("second.json");
  saves_.Post(first, Writes(first, "1"));
  saves_.Post(second, Writes(second, "2"));
  Release();
  saves_.Flush();
  EXPECT_EQ(written_, 2);
  EXPECT_EQ(ReadFileText(first).text, "1");
  EXPECT_EQ(ReadFileText(second).text, "2");
}

// The process's own writer, which the file functions ask: a read, or a write in the old way, comes after
// the save still on its way, never before it.
TEST(BackgroundSaves, TheFileFunctionsWaitForTheSaveOfTheirFile) {
  const std::string folder = testing::MakeTemporaryFolder();
  const std::string path = folder + "profile.json";
  ASSERT_TRUE(WriteFileAtomically(path, "old"));
  BackgroundSaves& saves = BackgroundSaves::Instance();
  std::promise<void> gate;
  saves.Post(folder + "other", [released = gate.get_future().share()] { released.wait(); });
  saves.Post(path, [path] { WriteFileAtomically(path, "saved"); });
  gate.set_value();
  EXPECT_EQ(ReadFileText(path).text, "saved");

  saves.Post(path, [path] { WriteFileAtomically(path, "saved again"); });
  ASSERT_TRUE(WriteFileAtomically(path, "written after it"));
  saves.Flush();
  EXPECT_EQ(ReadFileText(path).text, "written after it");
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace nimbel
