// The device folder's watch that stands in for udev's announcements: it wakes for hidraw nodes that come,
// go or change their permissions, and for nothing else in the folder.

#include "hid/hidraw_node_watch.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "hid/abort_event.h"
#include "hid/hid_device.h"
#include "hid/linux_hid_backend.h"

namespace nimbel {
namespace {

namespace fs = std::filesystem;

// Long enough for any loaded machine to deliver an event that is there; a wait that must time out ends
// at it, which only makes the test slower, never wrong.
constexpr int kEventWaitMs = 15000;
constexpr int kQuietWaitMs = 200;

class HidrawNodeWatchTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "nimbel-dev-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dev_ = pattern;
  }
  void TearDown() override { fs::remove_all(dev_); }

  void Touch(const std::string& name) const { std::ofstream(dev_ / name).put('\0'); }

  fs::path dev_;
  AbortEvent cancel_;
};

TEST_F(HidrawNodeWatchTest, WakesForHidrawNodesOnly) {
  const auto watch = HidrawNodeWatch::Create(dev_);
  ASSERT_NE(watch, nullptr);
  struct Change {
    const char* what;
    std::function<void()> make;
    WaitResult expected;
  };
  const Change kChanges[] = {
      {"another node arrives", [&] { Touch("tty7"); }, WaitResult::TimedOut},
      {"a hidraw node arrives", [&] { Touch("hidraw7"); }, WaitResult::Ready},
      {"its permissions change", [&] { fs::permissions(dev_ / "hidraw7", fs::perms::owner_all); },
       WaitResult::Ready},
      {"another node goes", [&] { fs::remove(dev_ / "tty7"); }, WaitResult::TimedOut},
      {"the hidraw node goes", [&] { fs::remove(dev_ / "hidraw7"); }, WaitResult::Ready},
  };
  for (const Change& change : kChanges) {
    change.make();
    const int limit = change.expected == WaitResult::Ready ? kEventWaitMs : kQuietWaitMs;
    EXPECT_EQ(watch->Wait(limit, cancel_), change.expected) << change.what;
  }
}

TEST_F(HidrawNodeWatchTest, CancelEndsAWaitWithoutLimitAndAGoneFolderEndsTheWatch) {
  const auto watch = HidrawNodeWatch::Create(dev_);
  ASSERT_NE(watch, nullptr);
  cancel_.Signal();
  EXPECT_EQ(watch->Wait(kInfiniteTimeout, cancel_), WaitResult::Aborted);
  EXPECT_TRUE(cancel_.Consume());

  fs::remove_all(dev_);
  EXPECT_EQ(watch->Wait(kEventWaitMs, cancel_), WaitResult::Failed);
  EXPECT_EQ(HidrawNodeWatch::Create(dev_), nullptr);
}

// Where no udev daemon runs (this test's container, for one), the backend watches the device folder
// instead of leaving detection to look every 100 ms.
TEST_F(HidrawNodeWatchTest, WithoutAUdevDaemonTheBackendWatchesTheDeviceFolder) {
  if (access("/run/udev/control", F_OK) == 0) GTEST_SKIP() << "a udev daemon runs here";
  LinuxHidBackend backend("/sys", dev_);
  const auto watch = backend.WatchChanges();
  ASSERT_NE(watch, nullptr);
  Touch("hidraw3");
  EXPECT_EQ(watch->Wait(kEventWaitMs, cancel_), WaitResult::Ready);
}

}  // namespace
}  // namespace nimbel
