// Every kind of user file the profiles layer reads follows one rule when it is damaged: the file is kept
// as "NAME.broken-<time>" with its bytes, the user is told once, and what restores it takes its place.

#include "profiles/damaged_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/folders.h"
#include "profiles/file_notices.h"
#include "profiles/json_file.h"
#include "profiles/light_presets.h"
#include "profiles/macro_library.h"
#include "profiles/profile_document.h"
#include "profiles/profile_list.h"
#include "profiles/profile_paths.h"
#include "profiles/shoot_pattern.h"
#include "tests/profiles/profile_test_support.h"
#include "tests/support/damaged_files.h"

namespace nimbel {
namespace {

using testing::ReadText;
using testing::WriteText;

// Every file in every case lives in this kind's data folder; the ids have the time-stamp form used
// for profile and macro file names.
constexpr const char* kKind = "mouse";
constexpr const char* kMacroId = "2026_01_02_03_04_05_006";
// Differs from kMacroId only in the month, so it sorts after it; the macro-library case relies on
// that order.
constexpr const char* kOtherMacroId = "2026_03_02_03_04_05_006";
constexpr const char* kProfileId = "2024_01_02_03_04_05_006";
// The one event each written macro holds, so a rebuilt or restored macro can be compared with it
// exactly.
const MacroEvent kPressA{.type = macro_event_type::kKey, .button = 4, .down = true, .delay = 120};

// The kind folder the files live in and the factory folder that restores them.
struct Folders {
  std::string kind;
  std::string factory;
  // The kind folder is joined by plain concatenation, so it must end in a separator for the file
  // to land inside it.
  std::string MacroFile(const std::string& id) const { return kind + id + kMacroExtension; }
  void WriteMacro(const std::string& id, const std::string& name) const {
    // A whole, valid macro, so that in each case only the file under test is damaged.
    WriteText(MacroFile(id), StyledJsonText(MacroDocument(name, id, std::vector<MacroEvent>{kPressA})));
  }
  void WriteLibraryOf(const std::string& id) const {
    // A library naming only `id`, so entry 0 of the loaded library points at the macro file the
    // case damages.
    WriteText(kind + kMacroLibraryFile,
              R"({ "MacroInfo" : [ { "MacroName" : "mine", "Guid" : ")" + id + R"(" } ] })");
  }
};

// Each case's restored content is traced back to what is written here: the profile case expects
// Light 4 from the default profile, and the pattern case expects vertical 9 from factory pattern
// 1.
class DamagedFilesTest : public testing::DataFoldersTest {
 protected:
  DamagedFilesTest() {
    WriteText(DefaultProfileFile(kKind),
              R"({ "Device" : [ { "KeyList" : [], "LightInfo" : { "Light" : 4 } } ] })");
    Json::Value pattern;
    WriteBullet(pattern, 0, {.horizontal = 3, .vertical = 9, .delay = 40});
    WriteText(FactoryFolder() + ShootPatternFileName(1), StyledJsonText(pattern));
  }

  Folders Paths() const { return {DeviceDataFolder(kKind), FactoryFolder()}; }
  // Where a damage placed through a link out of the folder keeps its bytes; the loop reads them
  // back from here.
  std::string Outside() const { return Root() + "outside/"; }
};

// One kind of user file: where it lives, a whole file and a document of another shape, what the program
// does that reads it, and what must hold once it has been restored.
struct FileKind {
  const char* name;
  std::function<std::string(const Folders&)> path;
  // A valid file of this kind, from which DamagesOf derives the damaged texts.
  std::string whole;
  // Text that parses as JSON but has fields of the wrong types.
  std::string wrongTypes;
  FileNoticeKind notice;
  // Writes whatever else the reader needs; it runs after the folder is emptied and before the
  // damage is placed.
  std::function<void(const Folders&)> prepare;
  // Runs the program's own reading code; the loop calls it twice to show that the second read
  // keeps no second copy and tells nothing new.
  std::function<void(const Folders&)> read;
  std::function<void(const Folders&, const std::string& path)> expectRestored;
};

TEST_F(DamagedFilesTest, EveryKindOfUserFileIsKeptToldOnceAndRestored) {
  // For kinds whose reader needs no other file.
  const auto none = [](const Folders&) {};
  const Folders folders = Paths();
  const FileKind kinds[] = {
      {"profile", [](const Folders&) { return ProfileFile(kKind, kProfileId); },
       R"({ "Device" : [ { "KeyList" : [] } ] })", R"({ "Device" : 5 })", FileNoticeKind::kProfileRestored,
       none,
       [](const Folders&) {
         CBasicProfiledata profile;
         // Set before loading so the damaged profile has a default to be restored from; the Light
         // 4 checked below exists only there.
         profile.SetDefaultProfilePath(DefaultProfileFile(kKind));
         profile.LoadProfile(ProfileFile(kKind, kProfileId));
       },
       [](const Folders&, const std::string& path) {
         EXPECT_EQ(ReadJsonFile(path)["Device"][0]["LightInfo"]["Light"], 4);
       }},
      {"profile list", [](const Folders& t) { return t.kind + std::string(kProfileListFileName); },
       R"({ "profilelist" : [ { "profilename" : "Work", "profileUUID" : "2024_01_02_03_04_05_006" } ] })",
       R"({ "profilelist" : 5 })", FileNoticeKind::kListRebuilt,
       [](const Folders&) {
         // The list is rebuilt from profile files, so the one profile named Work must exist for
         // the rebuilt list to name it.
         WriteText(ProfileFile(kKind, kProfileId), R"({ "profilename" : "Work", "Device" : [ {} ] })");
       },
       [](const Folders& t) { CProfileList(t.kind, DefaultProfileFile(kKind), KindCode::MouseCable).Init(); },
       [](const Folders&, const std::string& path) {
         EXPECT_EQ(ReadJsonFile(path)["profilelist"][0]["profilename"], "Work");
       }},
      {"macro library", [](const Folders& t) { return t.kind + kMacroLibraryFile; },
       R"({ "MacroInfo" : [ { "MacroName" : "first", "Guid" : "2026_01_02_03_04_05_006" } ] })",
       R"({ "MacroInfo" : [ { "MacroName" : 5, "Guid" : [] } ] })", FileNoticeKind::kMacroLibraryRebuilt,
       [](const Folders& t) {
         // Named out of the order they were made in: the rebuilt list follows their ids.
         t.WriteMacro(kOtherMacroId, "second");
         t.WriteMacro(kMacroId, "first");
       },
       [](const Folders& t) { MacroLibrary(t.kind).Load(); },
       [](const Folders& t, const std::string&) {
         // A fresh library reads the rebuilt file: two entries in id order, and index 1, the
         // "second" macro, still reads its own events.
         MacroLibrary library(t.kind);
         library.Load();
         ASSERT_EQ(library.Count(), 2u);
         EXPECT_EQ(library.Entries()[0].name, "first");
         EXPECT_EQ(library.Entries()[1].name, "second");
         EXPECT_EQ(library.ReadEvents(1), std::vector<MacroEvent>{kPressA});
       }},
      {"macro", [](const Folders& t) { return t.MacroFile(kMacroId); },
       StyledJsonText(MacroDocument("mine", kMacroId, std::vector<MacroEvent>{kPressA})),
       R"({ "Events" : 5 })", FileNoticeKind::kMacroEmptied,
       [](const Folders& t) { t.WriteLibraryOf(kMacroId); },
       [](const Folders& t) {
         MacroLibrary library(t.kind);
         library.Load();
         library.ReadEvents(0);
       },
       [](const Folders& t, const std::string& path) {
         // The macro is empty, and the next save makes a new file.
         MacroLibrary library(t.kind);
         library.Load();
         EXPECT_TRUE(library.ReadEvents(0).empty());
         EXPECT_EQ(library.SaveEvents(0, std::vector<MacroEvent>{kPressA}), MacroResult::kDone);
         EXPECT_EQ(library.ReadEvents(0), std::vector<MacroEvent>{kPressA});
         // After the save the path is a plain file again, so a damaged file that was a link is not
         // written through.
         EXPECT_FALSE(std::filesystem::is_symlink(path));
       }},
      {"shooting pattern", [](const Folders& t) { return t.kind + ShootPatternFileName(1); },
       R"({ "Events" : [] })", R"({ "Events" : "none" })", FileNoticeKind::kPatternRestored, none,
       [](const Folders& t) { ShootPatternFiles(t.kind, t.factory).RestoreUnreadablePatterns(); },
       [](const Folders& t, const std::string& path) {
         // Restored as a byte copy of the factory pattern, which Bullet then reads as vertical 9.
         EXPECT_EQ(ReadText(path), ReadText(t.factory + ShootPatternFileName(1)));
         EXPECT_EQ(ShootPatternFiles(t.kind, t.factory).Bullet(1, 0).vertical, 9);
       }},
      {"light list", [](const Folders& t) { return t.kind + kLightListFile; }, R"({ "LightInfo" : [ [] ] })",
       R"({ "LightInfo" : 5 })", FileNoticeKind::kLightListSetAside, none,
       [](const Folders& t) {
         // Both readers of a light list read it, and together they must still produce a single
         // copy and a single notice.
         CBasicProfiledata profile;
         profile.LoadLightList(t.kind + kLightListFile);
         LightPresets::Load(DefaultDataFolder() + kFactoryLightFile, t.kind + kLightListFile, 0);
       },
       [](const Folders&, const std::string& path) {
         // Nothing writes a light list: without one, no custom effect is offered.
         EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(path)));
         // With the list set aside and none written, the path is gone and reading it gives a null
         // value.
         EXPECT_TRUE(ReadLightList(path).isNull());
       }},
  };
  for (const FileKind& kind : kinds) {
    for (const testing::Damage& damage : testing::DamagesOf(kind.whole, kind.wrongTypes)) {
      SCOPED_TRACE(std::string(kind.name) + ", " + damage.name);
      // Each pair of kind and damage starts from an empty kind folder, no outside copy and no
      // pending notices, so nothing carries over from the case before.
      std::filesystem::remove_all(folders.kind);
      std::filesystem::remove_all(Outside());
      std::filesystem::create_directories(folders.kind);
      TakeFileNotices();
      kind.prepare(folders);
      const std::string path = kind.path(folders);
      // Placed after prepare, so nothing prepare writes can overwrite the damage.
      testing::PlaceDamage(path, damage, Outside());

      kind.read(folders);
      kind.read(folders);

      const std::vector<std::string> copies = testing::KeptCopiesOf(path);
      // After two reads there is exactly one kept copy, and it holds the damaged bytes unchanged.
      ASSERT_EQ(copies.size(), 1u);
      EXPECT_EQ(ReadText(copies[0]), damage.text);
      const std::vector<FileNotice> notices = TakeFileNotices();
      // One notice for two reads, naming the file and the copy it was kept as.
      ASSERT_EQ(notices.size(), 1u);
      EXPECT_EQ(notices[0].kind, kind.notice);
      EXPECT_EQ(notices[0].file, path);
      EXPECT_EQ(notices[0].keptAs, copies[0]);
      kind.expectRestored(folders, path);
      // When the damage reached the kind folder through a link, the link itself is what is kept
      // aside, and the file outside still holds its bytes.
      if (damage.throughLinkOutOfFolder) {
        EXPECT_TRUE(std::filesystem::is_symlink(copies[0]));
        EXPECT_EQ(ReadText(Outside() + std::filesystem::path(path).filename().string()), damage.text);
      }
    }
  }
}

}  // namespace
}  // namespace nimbel
