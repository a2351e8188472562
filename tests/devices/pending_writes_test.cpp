/*
 * Tests a JSON file that keeps, for each device key, which kinds of writes are still pending. An
 * all-false record removes that device's entry. A file that cannot be parsed loads as nothing
 * pending and is overwritten by the next store.
 */
#include "devices/pending_writes.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fstream>
#include <string>

#include "profiles/json_file.h"

namespace nimbel {
namespace {

class PendingWritesFileTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(folder_.isValid()); }
  // The file in a folder that does not exist yet: the first store makes it.
  std::string Path() const { return folder_.path().toStdString() + "/Nimbel/pending_writes.json"; }

  QTemporaryDir folder_;
};

TEST_F(PendingWritesFileTest, EachDeviceKeepsItsOwnRecordUntilNothingIsPending) {
  const PendingWritesFile file(Path());
  EXPECT_FALSE(file.Load("mouse-0").Any());
  // Designated initializers leave unnamed flags false, as second shows.
  const PendingWrites first{.settings = true, .macros = true, .keys = true, .patterns = false};
  const PendingWrites second{.patterns = true};
  ASSERT_TRUE(file.Store("mouse-0", first));
  ASSERT_TRUE(file.Store("mouse-1", second));
  EXPECT_EQ(file.Load("mouse-0"), first);
  EXPECT_EQ(file.Load("mouse-1"), second);

  // Storing an empty record drops the key itself, and the other device's record stays.
  ASSERT_TRUE(file.Store("mouse-0", {}));
  EXPECT_FALSE(file.Load("mouse-0").Any());
  EXPECT_EQ(file.Load("mouse-1"), second);
  EXPECT_FALSE(ReadJsonFile(Path()).isMember("mouse-0"));
}

TEST_F(PendingWritesFileTest, AFileThatCannotBeReadHoldsNothingPendingAndIsReplacedByTheNextStore) {
  const PendingWritesFile file(Path());
  ASSERT_TRUE(file.Store("mouse-0", {.keys = true}));
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"cut short", "{ \"mouse-0\" : { \"Keys\" : tr"},
      {"not an object", "[1, 2, 3]"},
      {"a record of the wrong type", "{ \"mouse-0\" : \"Keys\" }"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The file is rewritten directly, bypassing Store, to give it unreadable content.
    std::ofstream(Path(), std::ios::trunc) << c.text;
    EXPECT_FALSE(file.Load("mouse-0").Any());
    // Store must succeed over the unreadable file and leave only the new record readable.
    ASSERT_TRUE(file.Store("mouse-0", {.macros = true}));
    EXPECT_EQ(file.Load("mouse-0"), (PendingWrites{.macros = true}));
  }
}

}  // namespace
}  // namespace nimbel
