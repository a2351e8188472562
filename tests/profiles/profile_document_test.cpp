/*
 * Tests how CBasicProfiledata loads one Device entry from a user profile file, falls back to the
 * factory profile's entry when that file is missing or unusable, and writes edits back. Each
 * fixture test points the object at the kind's factory file and a user file, then drives
 * LoadProfile, the getters and setters, and Save. The tests check the file on disk, any damaged
 * copies set aside beside it and the notices returned by TakeFileNotices. Other tests cover
 * refused saves through links, read-only files, failed writes, the secondary document, key code
 * packing, custom light effects and DPI stage bytes.
 */
#include "profiles/profile_document.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/folders.h"
#include "profiles/file_io.h"
#include "profiles/file_notices.h"
#include "profiles/json_file.h"
#include "profiles/profile_paths.h"
#include "tests/profiles/profile_test_support.h"

namespace nimbel {
namespace {

using testing::ReadText;
using testing::WriteText;
using SaveResult = CBasicProfiledata::SaveResult;

// The kind picks the device folders used for the factory file, the user files and the light-effect
// files.
constexpr const char* kKind = "MousePad";

// One Device entry holding a KeyList, so it can be saved once loaded, plus a LightInfo and a
// LightList whose first slot is null.
const char* const kFactoryProfile = R"({
   "Device" : [
      {
         "KeyList" : [ { "Assignment" : 1, "DefaultAssignment" : 1 } ],
         "LightInfo" : { "SelectItem" : 2, "Light" : 4 },
         "LightList" : [ null, { "LEDREGMode" : 3 } ]
      }
   ]
})";

class ProfileDocumentTest : public testing::DataFoldersTest {
 protected:
  // Both paths are set before any load, so a Save with no argument writes userPath_.
  ProfileDocumentTest() {
    profile_.SetDefaultProfilePath(DefaultProfileFile(kKind));
    profile_.SetProfilePath(userPath_);
  }
  void InstallFactory() { WriteText(DefaultProfileFile(kKind), kFactoryProfile); }
  // The factory file is read fresh on each call, giving the entry that a fallback is expected to
  // copy.
  Json::Value FactoryEntry() const { return ReadJsonFile(DefaultProfileFile(kKind))["Device"][0]; }
  // A loaded document the guard lets through, with a user file holding it.
  void LoadSavable() {
    InstallFactory();
    // No user file exists yet, so the fallback writes the factory entry into userPath_, leaving a
    // user file that holds a KeyList.
    profile_.LoadProfile(userPath_);
  }

  std::string userPath_ = ProfileFile(kKind, "2024_01_02_03_04_05_006");
  CBasicProfiledata profile_;
};

// The files left beside the profile as damaged copies.
std::vector<std::string> DamagedCopiesOf(const std::string& path) {
  std::vector<std::string> copies;
  const std::filesystem::path file(path);
  for (const auto& entry : std::filesystem::directory_iterator(file.parent_path())) {
    // Damaged copies are named "<profile file>.broken-" plus a suffix, so the prefix check
    // includes the profile's full file name.
    if (entry.path().filename().string().starts_with(file.filename().string() + ".broken-"))
      copies.push_back(entry.path().string());
  }
  return copies;
}

TEST_F(ProfileDocumentTest, UnusableUserFileIsReplacedByTheFactoryEntryAndADamagedOneKept) {
  InstallFactory();
  // In each case, keepsName says whether the "P" profilename survives the fallback, and damaged
  // says whether a copy and a notice are expected.
  const struct {
    const char* name;
    std::string text;  // "-": no file
    bool keepsName;
    bool damaged;
  } cases[] = {
      {"missing", "-", false, false},
      {"empty", "", false, false},
      {"only an opening brace", "{", false, true},
      {"truncated", R"({ "profilename" : "P", "Device" : [ { "KeyList" : [ )", false, true},
      {"a number out of range", R"({ "Device" : [ { "KeyList" : 1e999 } ] })", false, true},
      {"a lone surrogate", R"({ "profilename" : "\ud800" })", false, true},
      {"deep nesting", std::string(5000, '[') + std::string(5000, ']'), false, true},
      {"garbage", "\x01\x02 not json", false, true},
      {"too large", "{" + std::string(kMaxReadFileSize, ' ') + "}", false, true},
      {"an array", "[ 1, 2 ]", false, true},
      {"Device of the wrong type", R"({ "profilename" : "P", "Device" : 5 })", true, true},
      {"entry of the wrong type", R"({ "profilename" : "P", "Device" : [ 7 ] })", true, true},
      {"no Device", R"({ "profilename" : "P" })", true, false},
  };
  // Each case starts clean: the user file, older copies and pending notices are removed, so the
  // counts below start at zero.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(userPath_);
    for (const std::string& copy : DamagedCopiesOf(userPath_)) std::filesystem::remove(copy);
    TakeFileNotices();
    if (c.text != "-") WriteText(userPath_, c.text);
    // A fresh object per case keeps one case's loaded document out of the next.
    CBasicProfiledata profile;
    profile.SetDefaultProfilePath(DefaultProfileFile(kKind));
    EXPECT_EQ(profile.LoadProfile(userPath_), FactoryEntry());
    EXPECT_EQ(profile.Document(), FactoryEntry());
    const Json::Value file = ReadJsonFile(userPath_);
    EXPECT_EQ(file["Device"][0], FactoryEntry());
    // When the text parses as an object, only Device[0] is replaced and other keys such as
    // profilename stay; otherwise a new document with no name is written, and asString gives "".
    EXPECT_EQ(file["profilename"].asString(), c.keepsName ? "P" : "");

    const std::vector<std::string> copies = DamagedCopiesOf(userPath_);
    const std::vector<FileNotice> notices = TakeFileNotices();
    // A missing file, an empty file and an object without Device are not counted as damaged: the
    // factory entry is filled in without a copy or a notice.
    if (!c.damaged) {
      EXPECT_TRUE(copies.empty());
      EXPECT_TRUE(notices.empty());
      continue;
    }
    // Damaged input leaves exactly one copy with the original bytes and one kProfileRestored
    // notice naming both the profile and the copy.
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(ReadText(copies[0]), c.text);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].kind, FileNoticeKind::kProfileRestored);
    EXPECT_EQ(notices[0].file, userPath_);
    EXPECT_EQ(notices[0].keptAs, copies[0]);
  }
}

// In both cases the link's target must stay byte-identical, which the last check of each pass
// confirms.
TEST_F(ProfileDocumentTest, SavesNeverReplaceWhatALinkOutOfTheFolderNames) {
  LoadSavable();
  const struct {
    const char* what;
    const char* target;
    SaveResult result;
  } cases[] = {
      // A profile elsewhere is refused, and the user told why.
      {"a profile", R"({ "Device" : [ { "KeyList" : [] } ] })", SaveResult::kFailed},
      // Anything else reads as a damaged profile: the link itself is set aside for a new file.
      {"a text file", "my notes", SaveResult::kWritten},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The target sits at the root, outside the kind folder that holds the link.
    const std::string outsider = Root() + "elsewhere.txt";
    WriteText(outsider, c.target);
    const std::string linked = ProfileFile(kKind, "linked");
    // create_symlink fails if the name already exists, so the link from the previous pass is
    // removed first.
    std::filesystem::remove(linked);
    std::filesystem::create_symlink(outsider, linked);
    EXPECT_EQ(profile_.SaveEntry(profile_.Document(), linked), c.result);
    // LastSaveFailure gives the reason for the last save's outcome and is kNone after a successful
    // write.
    EXPECT_EQ(profile_.LastSaveFailure(),
              c.result == SaveResult::kFailed ? WriteFailure::kLinkLeavesFolder : WriteFailure::kNone);
    EXPECT_EQ(ReadText(outsider), c.target);
  }
  // Consumes the notice raised when the text-file link was set aside.
  TakeFileNotices();
}

TEST_F(ProfileDocumentTest, AReadOnlyProfileIsKeptAndTheSaveSaysWhy) {
  LoadSavable();
  const std::string before = ReadText(userPath_);
  // Mode 0444 removes all write permission, so the save must fail with kReadOnlyFile and leave the
  // bytes as they were.
  ASSERT_EQ(::chmod(userPath_.c_str(), 0444), 0);
  EXPECT_EQ(profile_.Save(), SaveResult::kFailed);
  EXPECT_EQ(profile_.LastSaveFailure(), WriteFailure::kReadOnlyFile);
  EXPECT_EQ(ReadText(userPath_), before);
  // Once write permission is back, the save succeeds and the failure reason resets to kNone.
  ASSERT_EQ(::chmod(userPath_.c_str(), 0644), 0);
  EXPECT_EQ(profile_.Save(), SaveResult::kWritten);
  EXPECT_EQ(profile_.LastSaveFailure(), WriteFailure::kNone);
}

TEST_F(ProfileDocumentTest, AFileDamagedSinceItWasLoadedIsKeptAndToldBeforeASave) {
  LoadSavable();
  // The file is damaged after LoadProfile, so only the save can discover it.
  const std::string damaged = "{ \"Device\" : [ ";
  WriteText(userPath_, damaged);
  // Drops the notices from LoadSavable, so only the save's notice remains.
  TakeFileNotices();
  EXPECT_EQ(profile_.Save(), SaveResult::kWritten);
  // The save still writes the loaded document, here the factory entry, and sets the damaged bytes
  // aside with kProfileReplaced rather than the kProfileRestored used at load.
  EXPECT_EQ(ReadJsonFile(userPath_)["Device"][0], FactoryEntry());
  const std::vector<std::string> copies = DamagedCopiesOf(userPath_);
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(ReadText(copies[0]), damaged);
  const std::vector<FileNotice> notices = TakeFileNotices();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].kind, FileNoticeKind::kProfileReplaced);
  EXPECT_EQ(notices[0].keptAs, copies[0]);
}

TEST_F(ProfileDocumentTest, PresentEntryIsUsedAsItIsAndTheFileLeftAlone) {
  InstallFactory();
  // The entry has no KeyList, yet it is used as read: nothing is filled in from the factory and
  // the file is not rewritten.
  const std::string text = R"({ "Device" : [ { "LightInfo" : { "Red" : 9 } } ] })";
  WriteText(userPath_, text);
  profile_.LoadProfile(userPath_);
  EXPECT_EQ(profile_.GetLightInfo().red, 9);
  EXPECT_TRUE(profile_.GetKeyList().empty());
  EXPECT_EQ(ReadText(userPath_), text);
}

TEST_F(ProfileDocumentTest, FallbackKeepsTheFilesOtherEntries) {
  InstallFactory();
  // A null Device[0] counts as a missing entry, so only index 0 is filled and index 1 survives.
  WriteText(userPath_, R"({ "Device" : [ null, { "other" : 1 } ] })");
  profile_.LoadProfile(userPath_);
  const Json::Value file = ReadJsonFile(userPath_);
  EXPECT_EQ(file["Device"][0], FactoryEntry());
  EXPECT_EQ(file["Device"][1]["other"].asInt(), 1);
}

TEST_F(ProfileDocumentTest, EntryIndexChoosesTheDeviceElement) {
  WriteText(userPath_, R"({ "Device" : [ { "KeyList" : [] }, { "LightInfo" : { "Fx" : 1 } } ] })");
  // The index must be set before LoadProfile. No factory is installed, so Device[1] is taken as it
  // is.
  profile_.SetEntryIndex(1);
  profile_.LoadProfile(userPath_);
  EXPECT_EQ(profile_.GetLightInfo().fx, 1);
}

TEST_F(ProfileDocumentTest, WithoutAFactoryEntryNothingIsWrittenAndGettersGiveZeros) {
  const std::string text = "{ \"Device\" : [ hand-edited typo";
  WriteText(userPath_, text);
  // With no usable user entry and no factory entry, the document is null, so each getter returns
  // default-constructed values.
  EXPECT_TRUE(profile_.LoadProfile(userPath_).isNull());
  EXPECT_EQ(ReadText(userPath_), text) << "a broken file is not replaced by an empty one";
  EXPECT_EQ(profile_.GetLightInfo(), LightInfo{});
  EXPECT_EQ(profile_.GetAudioLightInfo(), AudioLightInfo{});
  EXPECT_TRUE(profile_.GetLightList().empty());
  EXPECT_TRUE(profile_.GetKeyList().empty());
  // kSkipped means no write was attempted, as distinct from kFailed.
  EXPECT_EQ(profile_.Save(), SaveResult::kSkipped);
  EXPECT_EQ(ReadText(userPath_), text);
}

// The entry lacks a KeyList, so Save declines even after an edit to the document.
TEST_F(ProfileDocumentTest, SaveRefusesADocumentWithoutKeyList) {
  const std::string text = R"({ "Device" : [ { "LightInfo" : { "Red" : 1 } } ] })";
  WriteText(userPath_, text);
  profile_.LoadProfile(userPath_);
  profile_.SetLightInfo({.red = 200});
  EXPECT_EQ(profile_.Save(), SaveResult::kSkipped);
  EXPECT_EQ(ReadText(userPath_), text);
}

TEST_F(ProfileDocumentTest, SaveReplacesOnlyItsEntry) {
  WriteText(userPath_, R"({ "profilename" : "Mine", "Device" : [ { "KeyList" : [] }, { "other" : 2 } ] })");
  profile_.LoadProfile(userPath_);
  // Fields not named stay zero and are still written out.
  profile_.SetLightInfo({.selectItem = 5, .multiColour = 1, .oldLedmode = 7});
  ASSERT_EQ(profile_.Save(), SaveResult::kWritten);
  const Json::Value file = ReadJsonFile(userPath_);
  EXPECT_EQ(file["profilename"].asString(), "Mine");
  EXPECT_EQ(file["Device"][1]["other"].asInt(), 2);
  EXPECT_EQ(file["Device"][0]["LightInfo"]["SelectItem"].asInt(), 5);
  // The multiColour field is stored under the key "MultiColor".
  EXPECT_EQ(file["Device"][0]["LightInfo"]["MultiColor"].asInt(), 1);
  // SetLightInfo writes every LightInfo field as its own key, eleven in all.
  EXPECT_EQ(file["Device"][0]["LightInfo"].size(), 11u);
}

TEST_F(ProfileDocumentTest, FailedSaveLeavesTheOldFileAndSaysSo) {
  LoadSavable();
  const std::string before = ReadText(userPath_);
  profile_.SetLightInfo({.red = 77});
  {
    bool wrotePart = false;
    // The first call writes half the bytes and later calls fail with EIO, giving a partial write
    // followed by an error. The block limits this replacement to the one Save.
    ScopedFileWriteCall failing([&](int fd, std::span<const char> bytes) -> ssize_t {
      if (!wrotePart) {
        wrotePart = true;
        return ::write(fd, bytes.data(), bytes.size() / 2);
      }
      errno = EIO;
      return -1;
    });
    EXPECT_EQ(profile_.Save(), SaveResult::kFailed);
  }
  EXPECT_EQ(ReadText(userPath_), before);
  // The document still holds red 77 after the failure, so the retry writes it.
  EXPECT_EQ(profile_.Save(), SaveResult::kWritten);
  EXPECT_EQ(ReadJsonFile(userPath_)["Device"][0]["LightInfo"]["Red"].asInt(), 77);
}

TEST_F(ProfileDocumentTest, SecondaryDocumentEditsAnotherProfile) {
  LoadSavable();
  const std::string otherPath = ProfileFile(kKind, "other");
  const std::string current = ReadText(userPath_);
  // The "other" profile has no file, so it loads the factory entry, whose KeyList holds one key
  // with Assignment 1.
  profile_.LoadSecondaryProfile(otherPath);
  std::vector<KeyAssignment> keys = profile_.GetSecondaryKeyList();
  ASSERT_EQ(keys.size(), 1u);
  keys[0].current = KeyCode::FromValue(0, 0x0A0B0C);
  profile_.SetSecondaryKeyList(keys);
  ASSERT_EQ(profile_.SaveSecondary(otherPath), SaveResult::kWritten);
  EXPECT_EQ(ReadJsonFile(otherPath)["Device"][0]["KeyList"][0]["Assignment"].asInt(), 0x0A0B0C);
  // Editing and saving the secondary document leaves the primary document and its file untouched.
  EXPECT_EQ(profile_.GetKeyList()[0].current.Value(), 1u);
  EXPECT_EQ(ReadText(userPath_), current);
}

TEST_F(ProfileDocumentTest, WriteDocumentMakesTheValueTheWholeFile) {
  Json::Value value;
  value["anything"] = 1;
  // Unlike Save, the value becomes the whole file, without Device wrapping, and succeeds without a
  // KeyList.
  ASSERT_TRUE(profile_.WriteDocument(value, userPath_));
  EXPECT_EQ(ReadJsonFile(userPath_), value);
}

TEST_F(ProfileDocumentTest, LightInfoReadsEachKeyOnItsOwn) {
  // Each key is read on its own, so a bad key does not spoil the others: "3" and [1] give 0, 300
  // keeps its low byte 44 (300 − 256), -1 becomes 255, 2.7 becomes 2 and MultiColor 5 reads as 1.
  WriteText(userPath_, R"({ "Device" : [ { "LightInfo" : {
      "SelectItem" : "3", "Light" : 300, "MultiColor" : 5, "Red" : [ 1 ], "Green" : -1, "Blue" : 2.7,
      "ZZCCLedMode" : 4 } } ] })");
  profile_.LoadProfile(userPath_);
  const LightInfo info = profile_.GetLightInfo();
  EXPECT_EQ(
      info,
      (LightInfo{.selectItem = 0, .light = 44, .multiColour = 1, .green = 255, .blue = 2, .zzccLedMode = 4}));
  // Writing those values back and reading them again gives the same struct.
  profile_.SetLightInfo(info);
  EXPECT_EQ(profile_.GetLightInfo(), info);
}

TEST_F(ProfileDocumentTest, AudioLightInfoRoundTrips) {
  const AudioLightInfo info{
      .audioMode = 2, .bkColourB = 3, .fgColourR = 250, .sevenColourFlags = 1, .colourTypeFlags = 1};
  // No profile is loaded here, so the setter builds AudioLightInfo in an empty document.
  profile_.SetAudioLightInfo(info);
  EXPECT_EQ(profile_.GetAudioLightInfo(), info);
  // sevenColourFlags is stored under the key "7ColorFlags".
  EXPECT_EQ(profile_.Document()["AudioLightInfo"]["7ColorFlags"].asInt(), 1);
}

TEST_F(ProfileDocumentTest, LightListMarksPresentEntries) {
  InstallFactory();
  profile_.LoadProfile(userPath_);
  const std::vector<LightListEntry> list = profile_.GetLightList();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0], LightListEntry{});
  // The factory's null first slot gives an all-zero entry with present 0, and the second slot gets
  // present 1.
  EXPECT_EQ(list[1], (LightListEntry{.ledRegMode = 3, .present = 1}));
}

TEST_F(ProfileDocumentTest, KeyListSplitsAndRebuildsCodes) {
  WriteText(userPath_, R"({ "Device" : [ { "KeyList" : [
      { "Assignment" : 197121, "DefaultAssignment" : 16 },
      { "Assignment" : "x", "DefaultAssignment" : 5 },
      { "Assignment" : 9, "DefaultAssignment" : 9 } ] } ] })");
  profile_.LoadProfile(userPath_);
  std::vector<KeyAssignment> keys = profile_.GetKeyList();
  ASSERT_EQ(keys.size(), 3u);
  // The number's low three bytes, high to low, fill the last three fields: 197121 is 0x030201,
  // giving 3, 2, 1.
  EXPECT_EQ(keys[0].current, (KeyCode{0, 3, 2, 1}));
  EXPECT_EQ(keys[0].factory, (KeyCode{0, 0, 0, 16}));
  EXPECT_EQ(keys[1].current, (KeyCode{1, 0, 0, 0}));
  // Fewer entries than the document holds leave the rest as they are; the factory code is never written.
  keys.resize(2);
  keys[1].current = {1, 0x20, 0, 0x04};
  keys[1].factory = {1, 0xFF, 0xFF, 0xFF};
  profile_.SetKeyList(keys);
  const Json::Value& written = profile_.Document()["KeyList"];
  EXPECT_EQ(written[0]["Assignment"].asInt(), 197121);
  // {1, 0x20, 0, 0x04} packs its last three fields into 0x200004; the first field is not part of
  // the number.
  EXPECT_EQ(written[1]["Assignment"].asInt(), 0x200004);
  EXPECT_EQ(written[1]["DefaultAssignment"].asInt(), 5);
  EXPECT_EQ(written[2]["Assignment"].asInt(), 9);
}

TEST_F(ProfileDocumentTest, MergedKeyListTakesMappedCodesFromTheRawTable) {
  WriteText(userPath_, R"({ "Device" : [ { "KeyList" : [
      { "Assignment" : 1 }, { "Assignment" : 2 }, { "Assignment" : 3 } ] } ] })");
  profile_.LoadProfile(userPath_);
  std::array<std::uint8_t, CBasicProfiledata::kRawKeyTableSize> table{};
  // Map value 4 reads bytes 12 to 14, as merged[0] shows: (4 − 1) × 4, so map values count slots
  // from one.
  table[3 * 4] = 0x10;
  table[3 * 4 + 1] = 0x20;
  table[3 * 4 + 2] = 0x30;
  profile_.SetRawKeyTable(table);
  // Position 1 maps to a slot past the table and position 7 lies beyond the list: both are skipped.
  const CBasicProfiledata::KeySlotMap map{{0, 4}, {1, 170}, {2, -1}, {7, 0}};
  // The stored map is returned as given, including the entries that are skipped.
  EXPECT_EQ(profile_.SetKeySlotMap(map), map);
  const std::vector<KeyAssignment> merged = profile_.GetMergedKeyList();
  ASSERT_EQ(merged.size(), 3u);
  EXPECT_EQ(merged[0].current, (KeyCode{0, 0x10, 0x20, 0x30}));
  // Positions whose slot is negative or past the table keep the code from the KeyList.
  EXPECT_EQ(merged[1].current.Value(), 2u);
  EXPECT_EQ(merged[2].current.Value(), 3u);
}

TEST_F(ProfileDocumentTest, CustomEffectsFollowTheSelectedPresetFromBesideTheLightList) {
  const std::string lightList = LightListFile(kKind, "zorva_light");
  const std::string folder = DeviceDataFolder(kKind);
  // An effect file named by its Guid in the kind's data folder. red 511 is expected to come back
  // as 255.
  WriteText(folder + "2026_12_11_09_30_00_000.light", R"({ "LEDEffectList" : [
      { "LEDREGMode" : 1, "LEDDirection" : 2, "red" : 511, "Time" : 1500, "Cyle" : -1 },
      { "green" : 7 } ] })");
  // Effect files that a "Guid" must not reach: one in the working folder, one outside the kind folder.
  const std::string stray = R"({ "LEDEffectList" : [ { "red" : 1 } ] })";
  WriteText(Root() + "outside.light", stray);
  WriteText("2026_12_11_09_30_00_001.light", stray);
  Json::Value list;
  // With 12 built-in presets, SelectItem 13 picks entry 1, the only Guid naming an existing file
  // in the kind folder.
  list["LightInfo"][0][0]["Guid"] = "2026_12_11_09_29_00_000";  // no such file
  list["LightInfo"][0][1]["Guid"] = "2026_12_11_09_30_00_000";
  list["LightInfo"][0][2]["Guid"] = "../outside";
  list["LightInfo"][0][3]["Guid"] = Root() + "outside";
  list["LightInfo"][0][4]["Guid"] = "2026_12_11_09_30_00_001";  // only in the working folder
  ASSERT_TRUE(WriteJsonFile(lightList, list));
  profile_.SetLightListPath(lightList);
  EXPECT_EQ(profile_.LoadLightList(lightList), list);
  // The kind's own modes come first: entry n of the list is mode 12 + n.
  profile_.SetBuiltInPresetCount(12);
  WriteText(userPath_, R"({ "Device" : [ { "LightInfo" : { "SelectItem" : 13 } } ] })");
  profile_.LoadProfile(userPath_);
  profile_.GetLightInfo();
  const std::vector<LightEffectStep> steps = profile_.GetCustomEffects();
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_EQ(steps[0],
            (LightEffectStep{.ledRegMode = 1, .ledDirection = 2, .red = 255, .time = 1500, .cyle = -1}));
  EXPECT_EQ(steps[1], LightEffectStep{.green = 7});

  // 12 names no file, 14 and 15 point outside the kind folder, 16 exists only in the working
  // folder, 17 is past the list, and values below 12 are built-in modes.
  for (std::uint8_t item : {0, 9, 11, 12, 14, 15, 16, 17}) {
    profile_.SetLightInfo({.selectItem = item});
    EXPECT_TRUE(profile_.GetCustomEffects().empty()) << static_cast<int>(item);
  }
  // The working-folder file lies outside the test folders, so it is removed here.
  std::filesystem::remove("2026_12_11_09_30_00_001.light");
}

TEST_F(ProfileDocumentTest, EmptyPathsDoNotReplaceStoredOnes) {
  // Empty strings are ignored, so the paths set by the fixture remain.
  profile_.SetProfilePath("");
  profile_.SetDefaultProfilePath("");
  EXPECT_EQ(profile_.GetProfilePath(), userPath_);
  EXPECT_EQ(profile_.GetDefaultProfilePath(), DefaultProfileFile(kKind));
  profile_.SetLightListPath("");
  EXPECT_EQ(profile_.GetLightListPath(), "");
}

TEST(DpiStageBytes, LittleEndianNineBytes) {
  const DpiStage stage{
      .enabled = 1, .xyFlag = 0, .dpiX = 26000, .dpiY = 0x1234, .red = 9, .green = 8, .blue = 7};
  // dpiX 26000 is 0x6590, stored low byte first as 0x90, 0x65; dpiY likewise. The layout is
  // enabled, xyFlag, X, Y, then red, green, blue.
  const std::array<std::uint8_t, 9> bytes{1, 0, 0x90, 0x65, 0x34, 0x12, 9, 8, 7};
  EXPECT_EQ(stage.ToBytes(), bytes);
  EXPECT_EQ(DpiStage::FromBytes(bytes), stage);
}

}  // namespace
}  // namespace nimbel
