/*
 * Tests shoot-pattern storage in three parts. First, the document format: a JSON object whose
 * "Events" array holds six events per bullet, converted to and from ShootBullet by WriteBullet and
 * ReadBullet, which hold values to what the mouse stores. Second, IsShootPatternDocument, which
 * decides whether a file may be imported, and ShootPatternEvents, which flattens a document into
 * the MacroEvent list sent to the mouse. Third, ShootPatternFiles, run on a temporary kind folder
 * and factory folder: unreadable files are restored from factory copies, and reset, import, export
 * and single-bullet saves are checked.
 */
#include "profiles/shoot_pattern.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "profiles/file_io.h"
#include "profiles/json_file.h"

namespace nimbel {
namespace {

Json::Value Parse(const std::string& text) {
  return ParseJsonText(text);
}

std::string TextOf(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void Write(const std::string& path, const std::string& text) {
  // Overwrites the file whole without going through ShootPatternFiles, so tests can plant damaged
  // or foreign content.
  std::ofstream(path) << text;
}

TEST(ShootBullets, ABulletIsSixEventsAndASaveIntoAShortDocumentLeavesNullsBeforeIt) {
  Json::Value document = Parse(R"({"Name": "kept"})");
  // Bullet 4 occupies events 24 to 29. Saving it into a document with no events fills 0 to 23 with
  // nulls and leaves other keys alone. A direction rides on an event's Action: left=true gives
  // "down" on the type 4 event, and up=false gives "up" on the type 5 event, which carries the
  // delay of 95.
  WriteBullet(document, 4, {.horizontal = 7, .left = true, .vertical = 12, .up = false, .delay = 95});
  const Json::Value& events = document["Events"];
  ASSERT_EQ(events.size(), 30u);
  for (Json::ArrayIndex i = 0; i < 24; ++i) EXPECT_TRUE(events[i].isNull()) << i;
  const struct {
    int type, button;
    const char* action;
    int delay;
  } kExpected[] = {{1, 1, "down", 10}, {1, 1, "up", 0},   {4, 7, "down", 5},
                   {5, 12, "up", 95},  {4, 0, "down", 0}, {5, 0, "up", 0}};
  for (Json::ArrayIndex i = 0; i < 6; ++i) {
    const Json::Value& event = events[24 + i];
    EXPECT_EQ(event["Type"].asInt(), kExpected[i].type) << i;
    EXPECT_EQ(event["Button"].asInt(), kExpected[i].button) << i;
    EXPECT_EQ(event["Action"].asString(), kExpected[i].action) << i;
    // The pattern's delays are integers, not the macro file's text.
    EXPECT_TRUE(event["Delay"].isInt()) << i;
    EXPECT_EQ(event["Delay"].asInt(), kExpected[i].delay) << i;
  }
  EXPECT_EQ(document["Name"].asString(), "kept");
  EXPECT_EQ(ReadBullet(document, 4), (ShootBullet{7, true, 12, false, 95}));
  // Bullet 3 exists only as nulls, so it reads back as a default ShootBullet.
  EXPECT_EQ(ReadBullet(document, 3), ShootBullet{});
}

TEST(ShootBullets, ValuesAreHeldToWhatTheMouseStoresWhenWrittenAndWhenRead) {
  Json::Value document;
  // Distances are held to 0 to 255 and the delay to 0 to 65535, both when written and when read.
  // For example, 300 becomes 255, -4 becomes 0 and 70000 becomes 65535. Reading also accepts a
  // delay as decimal text and an Action in any case.
  WriteBullet(document, 0, {.horizontal = 300, .vertical = -4, .delay = 70000});
  EXPECT_EQ(ReadBullet(document, 0), (ShootBullet{255, false, 0, false, 65535}));
  // A hand-edited file: too large, negative, a delay as text, an action in capitals.
  const Json::Value edited = Parse(R"({"Events": [null, null,
      {"Type": 4, "Button": 999, "Action": "DOWN", "Delay": 5},
      {"Type": 5, "Button": -3, "Action": "Down", "Delay": "123456"}]})");
  EXPECT_EQ(ReadBullet(edited, 0), (ShootBullet{255, true, 0, true, 65535}));
}

TEST(ShootBullets, AnImportMustBeAPatternDocument) {
  const std::string event = R"({"Type": 4, "Button": 3, "Action": "up", "Delay": 5})";
  std::string full = R"({"Events": [)";
  // 180 events is 30 bullets of six events each. One more event makes the document too long to
  // import.
  for (int i = 0; i < 180; ++i) full += (i ? "," : "") + event;
  const struct {
    const char* name;
    std::string text;
    bool accepted;
  } kCases[] = {
      {"events with nulls of bullets never saved", R"({"Events": [null, )" + event + "]}", true},
      {"a delay as decimal text",
       R"({"Events": [{"Type": 1, "Button": 1, "Action": "down", "Delay": "10"}]})", true},
      {"thirty full bullets", full + "]}", true},
      {"more than thirty bullets", full + "," + event + "]}", false},
      {"not an object", "[1, 2]", false},
      {"no events", R"({"Name": "x"})", false},
      {"events not a list", R"({"Events": {"Type": 1}})", false},
      {"a distance as text", R"({"Events": [{"Type": 4, "Button": "3", "Action": "up", "Delay": 5}]})",
       false},
      {"a distance beyond a byte", R"({"Events": [{"Type": 4, "Button": 256, "Action": "up", "Delay": 5}]})",
       false},
      {"an unknown event type", R"({"Events": [{"Type": 0, "Button": 0, "Action": "up", "Delay": 0}]})",
       false},
      {"an entry that is no event", R"({"Events": [7]})", false},
  };
  // Import is stricter than reading: a distance as text, or above 255, is refused here even though
  // ReadBullet would clamp it. An unknown Type or a non-object entry is refused too, while nulls
  // are accepted.
  for (const auto& c : kCases) EXPECT_EQ(IsShootPatternDocument(Parse(c.text)), c.accepted) << c.name;
}

TEST(ShootBullets, TheMouseGetsTheStoredEventsWithoutNullsAndNoMoreThanThirtyBullets) {
  Json::Value document;
  WriteBullet(document, 1, {.horizontal = 2, .vertical = 3, .delay = 40});
  // Events 0 to 5 are nulls, bullet 1 fills 6 to 11, and this one is the thirteenth. Dropping the
  // nulls leaves 7 events, the last clamped to 255 and 65535 with its "down" kept as true.
  document["Events"].append(Parse(R"({"Type": 5, "Button": 400, "Action": "down", "Delay": 80000})"));
  const std::vector<MacroEvent> events = ShootPatternEvents(document);
  ASSERT_EQ(events.size(), 7u);
  EXPECT_EQ(events[0], (MacroEvent{1, 1, true, 10}));
  EXPECT_EQ(events[3], (MacroEvent{5, 3, false, 40}));
  EXPECT_EQ(events[6], (MacroEvent{5, 255, true, 65535}));

  Json::Value tooLong;
  for (int i = 0; i < 200; ++i)
    tooLong["Events"].append(Parse(R"({"Type": 4, "Button": 1, "Action": "up"})"));
  // 200 stored events are cut to kMaxShootEvents. These events carry no Delay.
  EXPECT_EQ(ShootPatternEvents(tooLong).size(), kMaxShootEvents);
}

// A kind folder and a factory folder of their own.
class ShootPatternFilesTest : public testing::Test {
 protected:
  // Factory pattern n stores bullet 0 as horizontal n, vertical 10+n, delay 50, so a bullet read
  // back shows which factory file it came from.
  void SetUp() override {
    std::filesystem::create_directories(folder_);
    std::filesystem::create_directories(factory_);
    for (int n = 0; n < kShootPatternCount; ++n) {
      Json::Value document;
      WriteBullet(document, 0, {.horizontal = n, .vertical = 10 + n, .delay = 50});
      ASSERT_TRUE(WriteJsonFile(factory_ + ShootPatternFileName(n), document));
    }
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  std::string Path(int n) const { return files_.PathOf(n); }

  // Named after the running test, so tests never share files.
  const std::string root_ = testing::TempDir() + "shoot_pattern_files_" +
                            testing::UnitTest::GetInstance()->current_test_info()->name() + "/";
  const std::string folder_ = root_ + "mouse/";
  const std::string factory_ = root_ + "factory/";
  // Declared after folder_ and factory_, because members initialise in declaration order. The
  // folders themselves are only created in SetUp, after this object is built.
  ShootPatternFiles files_{folder_, factory_};
};

TEST_F(ShootPatternFilesTest, UnreadablePatternsBecomeTheirFactoryCopiesAndReadableOnesStay) {
  // Pattern 0 has no file, pattern 1 is not JSON, pattern 2 is empty, and pattern 3 is a valid
  // document with an extra key. Only the first three may be replaced by their factory copies,
  // while pattern 3 keeps its bytes.
  Write(Path(1), "{ not json");
  Write(Path(2), "");
  Write(Path(3), R"({"Events": [], "Mine": 1})");
  files_.RestoreUnreadablePatterns();
  EXPECT_EQ(files_.Bullet(0, 0), (ShootBullet{0, false, 10, false, 50}));
  EXPECT_EQ(files_.Bullet(1, 0), (ShootBullet{1, false, 11, false, 50}));
  EXPECT_EQ(files_.Bullet(2, 0), (ShootBullet{2, false, 12, false, 50}));
  EXPECT_EQ(TextOf(Path(3)), R"({"Events": [], "Mine": 1})");
}

TEST_F(ShootPatternFilesTest, AFailedResetOrImportLeavesThePatternAsItWas) {
  files_.RestoreUnreadablePatterns();
  ASSERT_TRUE(files_.SaveBullet(2, 5, {.horizontal = 9, .delay = 30}));
  const std::string before = TextOf(Path(2));

  // A bad import, a missing source and a reset with no factory file must each leave pattern 2 byte
  // for byte as saved.
  Write(root_ + "not_a_pattern.shoot", R"({"Events": "none"})");
  EXPECT_EQ(files_.Import(2, root_ + "not_a_pattern.shoot"), ShootFileResult::kNotAPattern);
  EXPECT_EQ(files_.Import(2, root_ + "missing.shoot"), ShootFileResult::kSourceUnreadable);
  std::filesystem::remove(factory_ + ShootPatternFileName(2));
  EXPECT_EQ(files_.Reset(2), ShootFileResult::kSourceUnreadable);
  EXPECT_EQ(TextOf(Path(2)), before);

  // A disk that fills up half way through the new file: the old one is still whole.
  Write(factory_ + ShootPatternFileName(2), TextOf(factory_ + ShootPatternFileName(1)));
  // Writes the first half of the bytes, then fails with ENOSPC. Reset must report kWriteFailed
  // with the old file still whole.
  const ScopedFileWriteCall diskFull([](int fd, std::span<const char> bytes) -> ssize_t {
    if (write(fd, bytes.data(), bytes.size() / 2) < 0) return -1;
    errno = ENOSPC;
    return -1;
  });
  EXPECT_EQ(files_.Reset(2), ShootFileResult::kWriteFailed);
  EXPECT_EQ(TextOf(Path(2)), before);
}

TEST_F(ShootPatternFilesTest, ResetTouchesOnlyItsPatternAndAnExportImportsBackTheSame) {
  files_.RestoreUnreadablePatterns();
  // Bullet 29 is the last of 30. Resetting pattern 1 clears its bullet 29, because the factory
  // pattern sets only bullet 0, while the other patterns keep 40+n.
  for (int n = 0; n < kShootPatternCount; ++n) ASSERT_TRUE(files_.SaveBullet(n, 29, {.horizontal = 40 + n}));
  ASSERT_EQ(files_.Reset(1), ShootFileResult::kDone);
  EXPECT_EQ(files_.Bullet(1, 29), ShootBullet{});
  for (int n : {0, 2, 3}) EXPECT_EQ(files_.Bullet(n, 29).horizontal, 40 + n);

  ASSERT_EQ(files_.Export(3, root_ + "exported.shoot"), ShootFileResult::kDone);
  // Pattern 3's export imported into pattern 0 must give the same bullets and identical file
  // bytes.
  ASSERT_EQ(files_.Import(0, root_ + "exported.shoot"), ShootFileResult::kDone);
  EXPECT_EQ(files_.Bullets(0), files_.Bullets(3));
  EXPECT_EQ(TextOf(Path(0)), TextOf(Path(3)));
}

TEST_F(ShootPatternFilesTest, ASaveIntoADamagedFileKeepsItAsideAndStartsFromTheFactoryPattern) {
  // Saving into an unreadable file keeps the old file under a "<name>.broken-" name. The save then
  // starts from the factory pattern, so bullet 0 comes from the factory and bullet 1 holds the new
  // value.
  Write(Path(0), "garbage");
  ASSERT_TRUE(files_.SaveBullet(0, 1, {.horizontal = 1}));
  EXPECT_EQ(files_.Bullet(0, 0), (ShootBullet{0, false, 10, false, 50}));
  EXPECT_EQ(files_.Bullet(0, 1).horizontal, 1);
  std::vector<std::string> kept;
  for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
    if (entry.path().filename().string().starts_with(ShootPatternFileName(0) + ".broken-"))
      kept.push_back(entry.path().string());
  }
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(TextOf(kept[0]), "garbage");

  // A missing file starts a new document rather than losing the edit.
  ASSERT_TRUE(files_.SaveBullet(2, 0, {.horizontal = 1}));
  EXPECT_EQ(ReadJsonFile(Path(2)).getMemberNames(), std::vector<std::string>{"Events"});
  // Bullet 30 and pattern 4 are both past the ranges these tests use, so the save is refused.
  EXPECT_FALSE(files_.SaveBullet(0, 30, {}));
  EXPECT_FALSE(files_.SaveBullet(4, 0, {}));
}

}  // namespace
}  // namespace nimbel
