/*
 * Tests CProfileList against real files in a per-test folder. Each test writes a factory profile
 * and usually a ProfileList.ini with one .Json file per entry. It then builds a list with a
 * counting id source, calls Init, runs one operation, and checks both the returned
 * ProfileListResult and the bytes left on disk. Failures come from two sources:
 * ScopedFileWriteCall, which replaces the low-level write call while it is in scope, and
 * hand-written list or profile files that are truncated, oversized, malformed or out of range.
 * Every list is initialised before any other call is made on it.
 */
#include "profiles/profile_list.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "profiles/file_io.h"
#include "profiles/file_notices.h"
#include "profiles/json_file.h"
#include "tests/profiles/profile_test_support.h"

namespace nimbel {
namespace {

using testing::ReadText;
using testing::WriteText;
using R = ProfileListResult;

// Factory profile for the mouse kind. Its Device entry holds DPIStages, KeyList and LightInfo,
// which reset copies back and a lean import borrows from.
const char* const kMouseFactory = R"({
   "Device" : [
      {
         "DPIStages" : [ { "StageActive" : 1 } ],
         "KeyList" : [ { "Assignment" : 1, "DefaultAssignment" : 1 } ],
         "LightInfo" : { "Light" : 4 }
      }
   ]
})";

// Factory profile for the headset reset test. EQHzValueInfo starts at 0, so a reset shows that
// value returning while the custom EQ arrays keep the user's edits.
const char* const kHeadsetFactory = R"({
   "Device" : [ { "EQHzValueInfo" : [ 0 ], "CustomEQNameInfo" : [], "KeyList" : [] } ]
})";

// A profile as this program exports it.
const char* const kExportedMouse = R"({
   "profilename" : "Elsewhere",
   "profileUUID" : "2020_01_01_00_00_00_000",
   "Device" : [ { "DPIStages" : [ { "StageDPIX" : 800 } ], "KeyList" : [], "LightInfo" : { "Light" : 9 } } ]
})";

// The files of a folder, names only.
std::set<std::string> FilesIn(const std::string& folder) {
  std::set<std::string> names;
  // A sorted set of bare names, so comparing two snapshots shows any file added, removed or
  // renamed, whatever the directory order.
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

class ProfileListTest : public testing::DataFoldersTest {
 protected:
  // The mouse kind folder and its factory profile exist before any test body runs. A test needing
  // another factory, such as the headset test, overwrites factory_.
  ProfileListTest() : folder_(Root() + "mouse/"), factory_(FactoryFolder() + "mouse.Json") {
    std::filesystem::create_directories(folder_);
    WriteText(factory_, kMouseFactory);
  }

  // Ids counted up, so that every run makes the same files.
  CProfileList MakeList(KindCode kind = KindCode::MouseCable) {
    // The lambda captures this, so idCount_ keeps counting across every list made in one test: the
    // first new profile gets "id_1", the next "id_2". A list made here must not outlive the
    // fixture.
    return CProfileList(folder_, factory_, kind, [this] { return "id_" + std::to_string(++idCount_); });
  }

  // A list file naming `names`, each with a profile file, and the list read. Written plainly: the
  // atomic writes' flushes would make the full lists slow to set up.
  CProfileList ListOf(const std::vector<std::string>& names, int select = 0) {
    Json::Value list;
    for (std::size_t i = 0; i < names.size(); ++i) {
      // Ids are "p0", "p1", … in list order, which the tests use directly to reach a profile's
      // file through ProfilePath.
      const std::string id = "p" + std::to_string(i);
      Json::Value entry;
      entry["profilename"] = names[i];
      entry["profileUUID"] = id;
      list["profilelist"].append(entry);
      // Each profile file is the factory profile with only name and id changed, so its Device
      // equals the factory's until a test edits it.
      Json::Value profile = ReadJsonFile(factory_);
      profile["profilename"] = names[i];
      profile["profileUUID"] = id;
      WriteText(folder_ + id + ".Json", StyledJsonText(profile));
    }
    // The stored selection defaults to the first entry. Tests that check the selection after an
    // add rely on it staying 0.
    list["profileselect"] = select;
    WriteText(ListFile(), StyledJsonText(list));
    CProfileList profiles = MakeList();
    // EXPECT rather than ASSERT, because ASSERT cannot return from a value-returning helper. A
    // failed Init is reported and the list is still handed back.
    EXPECT_EQ(profiles.Init(), R::kDone);
    return profiles;
  }

  // The list file is JSON despite its .ini name. StoredList and StoredNames parse it afresh on
  // each call, so they show what is on disk, not what the list holds in memory.
  std::string ListFile() const { return folder_ + "ProfileList.ini"; }
  Json::Value StoredList() const { return ReadJsonFile(ListFile()); }
  std::vector<std::string> StoredNames() const {
    std::vector<std::string> names;
    const Json::Value list = StoredList();
    for (const Json::Value& entry : list["profilelist"]) names.push_back(entry["profilename"].asString());
    return names;
  }
  // Sources to import go in Root(), outside folder_, so writing them never changes
  // FilesIn(folder_) snapshots.
  std::string ExportedFile(const std::string& name, const char* text = kExportedMouse) const {
    const std::string path = Root() + name;
    WriteText(path, text);
    return path;
  }

  std::string folder_;
  std::string factory_;
  int idCount_ = 0;
};

// With an empty folder, Init makes a single "Profile1" with id "id_1", selected at index 0. It
// writes zeroed link fields, under the key spellings used here, and a profile file whose Device is
// the factory's.
TEST_F(ProfileListTest, FirstInitMakesProfile1WithAFactoryCopyAndLaterOnesReadIt) {
  CProfileList profiles = MakeList();
  ASSERT_EQ(profiles.Init(), R::kDone);
  ASSERT_EQ(profiles.Count(), 1u);
  EXPECT_EQ(profiles.Entries()[0].name, "Profile1");
  EXPECT_EQ(profiles.SelectedId(), "id_1");
  const Json::Value list = StoredList();
  EXPECT_EQ(list["profileselect"].asInt(), 0);
  EXPECT_EQ(list["profilelist"][0]["profileislink"].asInt(), 0);
  EXPECT_EQ(list["profilelist"][0]["profilelinkmame"].asString(), "");
  const Json::Value profile = ReadJsonFile(folder_ + "id_1.Json");
  EXPECT_EQ(profile["profilename"].asString(), "Profile1");
  EXPECT_EQ(profile["profileUUID"].asString(), "id_1");
  EXPECT_EQ(profile["Device"], ReadJsonFile(factory_)["Device"]);

  // A second list reading the same folder must select the stored profile and leave the list file
  // byte for byte as it was, so no rewrite happens.
  const std::string before = ReadText(ListFile());
  CProfileList again = MakeList();
  EXPECT_EQ(again.Init(), R::kDone);
  EXPECT_EQ(again.SelectedId(), "id_1");
  EXPECT_EQ(ReadText(ListFile()), before);
}

// Each case builds a fresh list, adds one profile, and checks the name, which is compared with
// case ignored. Create takes the lowest free ProfileN: with Profile1 and profile2 taken it gives
// Profile3, and with only Profile2 taken it gives Profile1. Copy appends " copy" until the name is
// free. Import takes the file stem and adds "(n)": with A and A(1) taken the result is A(1)(2). A
// blank stem gives "Profile", and a 36-character stem is cut to its first 32 characters.
TEST_F(ProfileListTest, NewNamesAvoidEveryNameInUseIgnoringCase) {
  enum class Op { kCreate, kCopyFirst, kImport };
  const struct {
    std::vector<std::string> existing;
    Op op;
    const char* importFile;
    const char* expected;
  } cases[] = {
      {{"Profile1", "profile2"}, Op::kCreate, nullptr, "Profile3"},
      {{"Profile2"}, Op::kCreate, nullptr, "Profile1"},
      {{"A", "A copy"}, Op::kCopyFirst, nullptr, "A copy copy"},
      {{"A", "a COPY"}, Op::kCopyFirst, nullptr, "A copy copy"},
      {{"A", "A(1)"}, Op::kImport, "A.json", "A(1)(2)"},
      {{"\xc3\xa4rger"}, Op::kImport, "\xc3\x84RGER.json", "\xc3\x84RGER(1)"},
      {{"x"}, Op::kImport, " .json", "Profile"},
      {{"x"}, Op::kImport, "abcdefghijklmnopqrstuvwxyz0123456789.json", "abcdefghijklmnopqrstuvwxyz012345"},
  };
  for (const auto& c : cases) {
    CProfileList profiles = ListOf(c.existing);
    // The op picks the call. Import reads a file written by ExportedFile under the case's name, so
    // the file name, not "Elsewhere" inside it, decides the new name.
    const R result = c.op == Op::kCreate      ? profiles.Create()
                     : c.op == Op::kCopyFirst ? profiles.Copy(0)
                                              : profiles.Import(ExportedFile(c.importFile));
    ASSERT_EQ(result, R::kDone) << c.expected;
    EXPECT_EQ(StoredNames().back(), c.expected);
    EXPECT_EQ(profiles.Entries().back().name, c.expected);
    // The new profile's file must carry the same name and id as its new list entry.
    const Json::Value added = ReadJsonFile(profiles.ProfilePath(profiles.Entries().back().id));
    EXPECT_EQ(added["profilename"].asString(), c.expected);
    EXPECT_EQ(added["profileUUID"].asString(), profiles.Entries().back().id);
    // A new profile is not selected.
    EXPECT_EQ(StoredList()["profileselect"].asInt(), 0);
  }
}

// Copy takes the source profile's current file, so the edited Light value of 77 must reach the
// copy rather than the factory value. Import keeps the Device of the file it read.
TEST_F(ProfileListTest, CopyAndImportCarryTheirSourceSettings) {
  CProfileList profiles = ListOf({"A"});
  Json::Value edited = ReadJsonFile(profiles.ProfilePath("p0"));
  edited["Device"][0]["LightInfo"]["Light"] = 77;
  ASSERT_TRUE(WriteJsonFile(profiles.ProfilePath("p0"), edited));
  ASSERT_EQ(profiles.Copy(0), R::kDone);
  EXPECT_EQ(ReadJsonFile(profiles.ProfilePath(profiles.Entries()[1].id))["Device"], edited["Device"]);

  ASSERT_EQ(profiles.Import(ExportedFile("B.json")), R::kDone);
  EXPECT_EQ(ReadJsonFile(profiles.ProfilePath(profiles.Entries()[2].id))["Device"],
            ReadJsonFile(Root() + "B.json")["Device"]);
}

// Each refused rename must leave the list file's bytes unchanged. The same holds for renaming
// "Alpha" to its own name. "beta" and "BETA" clash with "Beta" because case is ignored, the
// whitespace-only name counts as blank, and 33 characters exceeds the limit of 32.
TEST_F(ProfileListTest, RenameRefusesBlankLongAndTakenNames) {
  const struct {
    const char* name;
    R result;
  } cases[] = {
      {"Alpha", R::kDone},
      {"beta", R::kNameInUse},
      {"BETA", R::kNameInUse},
      {"", R::kNameBlank},
      {" \t\xe3\x80\x80", R::kNameBlank},
      {"123456789012345678901234567890123", R::kNameTooLong},
  };
  for (const auto& c : cases) {
    CProfileList profiles = ListOf({"Alpha", "Beta"});
    const std::string before = ReadText(ListFile());
    EXPECT_EQ(profiles.Rename(0, c.name), c.result) << c.name;
    EXPECT_EQ(ReadText(ListFile()), before) << c.name;
  }
  CProfileList profiles = ListOf({"Alpha", "Beta"});
  // A profile may take its own name in another case, since only other entries count as taken. A
  // rename also rewrites profilename inside the profile's file.
  EXPECT_EQ(profiles.Rename(0, "alpha"), R::kDone);
  EXPECT_EQ(profiles.Rename(1, "\xe5\x8a\x9e\xe5\x85\xac"), R::kDone);
  EXPECT_EQ(StoredNames(), (std::vector<std::string>{"alpha", "\xe5\x8a\x9e\xe5\x85\xac"}));
  EXPECT_EQ(ReadJsonFile(profiles.ProfilePath("p1"))["profilename"].asString(), "\xe5\x8a\x9e\xe5\x85\xac");
  // Index 2 is past the two entries, so it is reported as no selection rather than failing.
  EXPECT_EQ(profiles.Rename(2, "Gamma"), R::kNoSelection);
}

// Deleting index k selects k-1, or 0 when k is 0. For example, deleting C at index 2 of A, B, C
// selects 1, which is B. The stored selection, the remaining names and the in-memory selected id
// must all agree, and the profile file must be gone.
TEST_F(ProfileListTest, DeleteSelectsThePreviousProfileAndRemovesTheFile) {
  const struct {
    int deleted;
    int selected;
    std::vector<std::string> left;
  } cases[] = {
      {0, 0, {"B", "C"}},
      {1, 0, {"A", "C"}},
      {2, 1, {"A", "B"}},
  };
  for (const auto& c : cases) {
    CProfileList profiles = ListOf({"A", "B", "C"});
    // The path is taken before Delete, because afterwards the entry and its id are no longer in
    // the list.
    const std::string deletedFile = profiles.ProfilePath(profiles.Entries()[c.deleted].id);
    const CProfileList::DeleteOutcome outcome = profiles.Delete(c.deleted);
    EXPECT_EQ(outcome.result, R::kDone);
    EXPECT_EQ(outcome.selection, c.selected);
    EXPECT_EQ(StoredList()["profileselect"].asInt(), c.selected);
    EXPECT_EQ(StoredNames(), c.left);
    EXPECT_FALSE(std::filesystem::exists(deletedFile));
    EXPECT_EQ(profiles.SelectedId(), profiles.Entries()[c.selected].id);
  }
  // The only profile cannot be deleted, and its file stays on disk.
  CProfileList single = ListOf({"Only"});
  EXPECT_EQ(single.Delete(0).result, R::kLastProfile);
  EXPECT_TRUE(std::filesystem::exists(single.ProfilePath("p0")));
}

// Fifty entries fill the list. Each way of adding must return kFull without adding a file, and
// with 49 entries the same call succeeds and brings the stored count to 50.
TEST_F(ProfileListTest, TheFiftyFirstProfileIsRefusedByEveryWayIn) {
  std::vector<std::string> names;
  for (int i = 0; i < 50; ++i) names.push_back("P" + std::to_string(i));
  const std::string import = ExportedFile("New.json");
  const struct {
    const char* what;
    // Captureless lambdas convert to this plain function pointer, so one table can drive Create,
    // Copy and Import alike.
    R (*add)(CProfileList&, const std::string&);
  } ways[] = {
      {"new", [](CProfileList& l, const std::string&) { return l.Create(); }},
      {"copy", [](CProfileList& l, const std::string&) { return l.Copy(0); }},
      {"import", [](CProfileList& l, const std::string& file) { return l.Import(file); }},
  };
  for (const auto& way : ways) {
    CProfileList full = ListOf(names);
    // Taken before the refused add, so a stray profile or temporary file left in the folder would
    // fail the comparison.
    const std::set<std::string> files = FilesIn(folder_);
    EXPECT_EQ(way.add(full, import), R::kFull) << way.what;
    EXPECT_EQ(FilesIn(folder_), files) << way.what;
    EXPECT_EQ(StoredNames().size(), 50u);

    CProfileList roomForOne = ListOf(std::vector<std::string>(names.begin(), names.end() - 1));
    EXPECT_EQ(way.add(roomForOne, import), R::kDone) << way.what;
    EXPECT_EQ(StoredNames().size(), 50u);
  }
}

// Every refused import must leave the list file, the folder's files and the in-memory count
// unchanged. Three shapes are not a profile: a missing name or id, a missing Device, and a Device
// that is not an array of objects. A Device with another kind's key gives kOtherKind, even when
// mouse keys such as DPIStages sit beside it.
TEST_F(ProfileListTest, BadImportsAreRefusedAndChangeNothing) {
  const struct {
    const char* what;
    const char* text;  // nullptr: no such file
    R result;
  } cases[] = {
      {"no file", nullptr, R::kNotAProfile},
      {"not JSON", "profile = 1", R::kNotAProfile},
      {"an array", "[ 1, 2 ]", R::kNotAProfile},
      {"no name and id", R"({ "Device" : [ { "DPIStages" : [], "KeyList" : [] } ] })", R::kNotAProfile},
      {"no settings", R"({ "profilename" : "P", "profileUUID" : "u" })", R::kNotAProfile},
      {"Device not an array", R"({ "profilename" : "P", "profileUUID" : "u", "Device" : 5 })",
       R::kNotAProfile},
      {"Device entry not an object", R"({ "profilename" : "P", "profileUUID" : "u", "Device" : [ 1 ] })",
       R::kNotAProfile},
      {"keyboard profile",
       R"({ "profilename" : "K", "profileUUID" : "u", "Device" : [ { "CustomLightMode" : 1, "KeyList" : [] } ] })",
       R::kOtherKind},
      {"headset profile",
       R"({ "profilename" : "H", "profileUUID" : "u", "Device" : [ { "DPIStages" : [], "EQHzValueInfo" : [] } ] })",
       R::kOtherKind},
  };
  CProfileList profiles = ListOf({"A", "B"});
  const std::string list = ReadText(ListFile());
  const std::string profileA = ReadText(profiles.ProfilePath("p0"));
  const std::set<std::string> files = FilesIn(folder_);
  for (const auto& c : cases) {
    // A null text means the file is never written, so the import path points at nothing.
    const std::string path = c.text != nullptr ? ExportedFile("In.json", c.text) : Root() + "Missing.json";
    EXPECT_EQ(profiles.Import(path), c.result) << c.what;
    EXPECT_EQ(ReadText(ListFile()), list) << c.what;
    EXPECT_EQ(FilesIn(folder_), files) << c.what;
    EXPECT_EQ(profiles.Count(), 2u);
  }
  // An exported profile padded far beyond any profile's size.
  std::string padded = kExportedMouse;
  // The spaces go just before the closing brace, so the text stays valid JSON but is longer than
  // kMaxImportFileSize. The result must be kTooLarge, not a parse result, and no profile file may
  // change.
  padded.insert(padded.size() - 1, kMaxImportFileSize, ' ');
  EXPECT_EQ(profiles.Import(ExportedFile("Padded.json", padded.c_str())), R::kTooLarge);
  EXPECT_EQ(ReadText(ListFile()), list);
  EXPECT_EQ(FilesIn(folder_), files);
  EXPECT_EQ(ReadText(profiles.ProfilePath("p0")), profileA);
}

TEST_F(ProfileListTest, AProfileLackingItsOwnKindsKeysIsImported) {
  // A keyboard list whose id source always returns "k". The import must still get a file of its
  // own, as the same-millisecond test checks.
  CProfileList keyboards(folder_, factory_, KindCode::KeyboardCable, [] { return std::string("k"); });
  ASSERT_EQ(keyboards.Init(), R::kDone);
  // Exported before the keyboard reported its colour groups: no "CustomLightMode" yet.
  const std::string early = ExportedFile("Early.json", R"({ "profilename" : "E", "profileUUID" : "u",
      "Device" : [ { "KeyList" : [], "LightInfo" : {}, "SystemStages" : {} } ] })");
  // A profile lacking a key of its own kind is still accepted, and the result reports that
  // defaults were filled in.
  EXPECT_EQ(keyboards.Import(early), R::kDoneWithDefaults);
  EXPECT_EQ(keyboards.Count(), 2u);
}

// Settings missing from the import are filled from the factory Device: here KeyList and LightInfo.
// Present values, such as 800 DPI, and unknown top-level keys, such as "Extra", are kept. The name
// comes from the file stem "Lean", not the "L" inside the file.
TEST_F(ProfileListTest, AnImportLackingSettingsTakesThemFromTheFactoryProfile) {
  CProfileList profiles = ListOf({"A"});
  const std::string path = ExportedFile("Lean.json", R"({
      "profilename" : "L", "profileUUID" : "u", "Extra" : 5,
      "Device" : [ { "DPIStages" : [ { "StageDPIX" : 800 } ] } ] })");
  ASSERT_EQ(profiles.Import(path), R::kDoneWithDefaults);
  const Json::Value added = ReadJsonFile(profiles.ProfilePath(profiles.Entries()[1].id));
  const Json::Value factory = ReadJsonFile(factory_)["Device"][0];
  EXPECT_EQ(added["Device"][0]["DPIStages"][0]["StageDPIX"].asInt(), 800);
  EXPECT_EQ(added["Device"][0]["KeyList"], factory["KeyList"]);
  EXPECT_EQ(added["Device"][0]["LightInfo"], factory["LightInfo"]);
  EXPECT_EQ(added["Extra"].asInt(), 5);
  EXPECT_EQ(added["profilename"].asString(), "Lean");
}

// Every action that writes must report kWriteFailed and leave the list file, profile B's bytes and
// the folder's file names exactly as before. No partial file and no leftover temporary may remain.
TEST_F(ProfileListTest, AFailedWriteLeavesTheListAndTheProfilesAsTheyWere) {
  const struct {
    const char* what;
    R (*act)(CProfileList&, const std::string&);
  } actions[] = {
      {"new", [](CProfileList& l, const std::string&) { return l.Create(); }},
      {"copy", [](CProfileList& l, const std::string&) { return l.Copy(1); }},
      {"import", [](CProfileList& l, const std::string& file) { return l.Import(file); }},
      {"rename", [](CProfileList& l, const std::string&) { return l.Rename(1, "Z"); }},
      {"delete", [](CProfileList& l, const std::string&) { return l.Delete(1).result; }},
      {"reset", [](CProfileList& l, const std::string&) { return l.Reset(1); }},
      {"select", [](CProfileList& l, const std::string&) { return l.Select(1); }},
  };
  const std::string import = ExportedFile("In.json");
  for (const auto& action : actions) {
    CProfileList profiles = ListOf({"A", "B"});
    const std::string list = ReadText(ListFile());
    const std::string profileB = ReadText(profiles.ProfilePath("p1"));
    const std::set<std::string> files = FilesIn(folder_);
    // Set inside the inner scope, so that the write replacement is already gone when the checks
    // run.
    R result;
    {
      // The disk fills up halfway through every file written.
      const ScopedFileWriteCall full([](int fd, std::span<const char> bytes) -> ssize_t {
        // A long chunk gets half written and a short one fails, so every file write ends in ENOSPC
        // after partial output. For 100 bytes, 50, 25, 12 and 6 are written, then the remaining 7
        // fail.
        if (bytes.size() > 8) return ::write(fd, bytes.data(), bytes.size() / 2);
        errno = ENOSPC;
        return -1;
      });
      // Select is in the table because changing the selection rewrites the list file, so it fails
      // the same way.
      result = action.act(profiles, import);
    }
    EXPECT_EQ(result, R::kWriteFailed) << action.what;
    EXPECT_EQ(ReadText(ListFile()), list) << action.what;
    EXPECT_EQ(ReadText(profiles.ProfilePath("p1")), profileB) << action.what;
    EXPECT_EQ(FilesIn(folder_), files) << action.what;
  }
}

// With every write refused, Init reports kWriteFailed but still holds one in-memory profile,
// "id_1", selected. No list file is left on disk.
TEST_F(ProfileListTest, AnUnwritableFolderAtFirstStartStillGivesAProfileForThisRun) {
  const ScopedFileWriteCall refused([](int, std::span<const char>) -> ssize_t {
    errno = EACCES;
    return -1;
  });
  CProfileList profiles = MakeList();
  EXPECT_EQ(profiles.Init(), R::kWriteFailed);
  ASSERT_EQ(profiles.Count(), 1u);
  EXPECT_EQ(profiles.SelectedId(), "id_1");
  EXPECT_FALSE(std::filesystem::exists(ListFile()));
}

// The id source returns the same text every time. Init, Create, Copy and a second Create must
// still give four distinct ids, each with a profile file naming its own entry.
TEST_F(ProfileListTest, IdsFromTheSameMillisecondGetFilesOfTheirOwn) {
  CProfileList profiles(folder_, factory_, KindCode::MouseCable,
                        [] { return std::string("2024_05_06_07_08_09_010"); });
  ASSERT_EQ(profiles.Init(), R::kDone);
  ASSERT_EQ(profiles.Create(), R::kDone);
  ASSERT_EQ(profiles.Copy(0), R::kDone);
  // A file left behind by an earlier run is not overwritten either.
  WriteText(folder_ + "2024_05_06_07_08_09_010_3.Json", "left");
  ASSERT_EQ(profiles.Create(), R::kDone);
  std::set<std::string> ids;
  for (const ProfileEntry& entry : profiles.Entries()) {
    ids.insert(entry.id);
    EXPECT_EQ(ReadJsonFile(profiles.ProfilePath(entry.id))["profilename"].asString(), entry.name);
  }
  EXPECT_EQ(ids.size(), 4u);
  EXPECT_EQ(ReadText(folder_ + "2024_05_06_07_08_09_010_3.Json"), "left");
}

// ".json" is added only when the last path component has no extension. The dot in the folder
// "v1.2" does not count, while "out.profile" is kept as typed. The exported bytes equal the
// profile file's bytes.
TEST_F(ProfileListTest, ExportAddsTheExtensionOnlyWhenTheNameHasNone) {
  const struct {
    const char* typed;
    const char* written;
  } cases[] = {
      {"out", "out.json"},
      {"out.json", "out.json"},
      {"out.profile", "out.profile"},
      {"v1.2/out", "v1.2/out.json"},
  };
  CProfileList profiles = ListOf({"A"});
  std::filesystem::create_directories(Root() + "v1.2");
  for (const auto& c : cases) {
    ASSERT_EQ(profiles.Export(0, Root() + c.typed), R::kDone) << c.typed;
    EXPECT_EQ(ReadText(Root() + c.written), ReadText(profiles.ProfilePath("p0"))) << c.typed;
  }
  // A target inside a folder that does not exist gives kExportFailed.
  EXPECT_EQ(profiles.Export(0, "/nonexistent-folder/out"), R::kExportFailed);
}

// A profile file holding only the factory content, with no name or id, still exports and imports
// back. The import is named "Trip" after the file stem, and its Device is unchanged.
TEST_F(ProfileListTest, AnExportedProfileImportsBackWhole) {
  CProfileList profiles = ListOf({"A"});
  // The device rebuilt this file from the factory profile, which knows no name or id.
  ASSERT_TRUE(WriteJsonFile(profiles.ProfilePath("p0"), ReadJsonFile(factory_)));
  ASSERT_EQ(profiles.Export(0, Root() + "Trip"), R::kDone);
  ASSERT_EQ(profiles.Import(Root() + "Trip.json"), R::kDone);
  EXPECT_EQ(profiles.Entries()[1].name, "Trip");
  EXPECT_EQ(ReadJsonFile(profiles.ProfilePath(profiles.Entries()[1].id))["Device"],
            ReadJsonFile(factory_)["Device"]);

  // Once the source profile file is gone, Export reports kSourceUnreadable and creates no output
  // file.
  std::filesystem::remove(profiles.ProfilePath("p0"));
  EXPECT_EQ(profiles.Export(0, Root() + "Gone"), R::kSourceUnreadable);
  EXPECT_FALSE(std::filesystem::exists(Root() + "Gone.json"));
}

// Reset puts the factory Device back but keeps the profile's name and id. The list file is not
// touched.
TEST_F(ProfileListTest, ResetRestoresTheFactoryProfileAndKeepsNameAndId) {
  CProfileList profiles = ListOf({"A", "B"});
  Json::Value edited = ReadJsonFile(profiles.ProfilePath("p1"));
  edited["Device"][0]["LightInfo"]["Light"] = 99;
  ASSERT_TRUE(WriteJsonFile(profiles.ProfilePath("p1"), edited));
  const std::string list = ReadText(ListFile());
  ASSERT_EQ(profiles.Reset(1), R::kDone);
  const Json::Value reset = ReadJsonFile(profiles.ProfilePath("p1"));
  EXPECT_EQ(reset["Device"], ReadJsonFile(factory_)["Device"]);
  EXPECT_EQ(reset["profilename"].asString(), "B");
  EXPECT_EQ(reset["profileUUID"].asString(), "p1");
  EXPECT_EQ(ReadText(ListFile()), list);

  // Without a factory profile there is nothing to reset to; the user's profile stays.
  std::filesystem::remove(factory_);
  ASSERT_TRUE(WriteJsonFile(profiles.ProfilePath("p1"), edited));
  EXPECT_EQ(profiles.Reset(1), R::kSourceUnreadable);
  EXPECT_EQ(ReadJsonFile(profiles.ProfilePath("p1")), edited);
}

TEST_F(ProfileListTest, AHeadsetKeepsItsOwnEqualiserPresetsOnReset) {
  WriteText(factory_, kHeadsetFactory);
  CProfileList profiles = MakeList(KindCode::Headset);
  ASSERT_EQ(profiles.Init(), R::kDone);
  const std::string path = profiles.ProfilePath(profiles.SelectedId());
  Json::Value edited = ReadJsonFile(path);
  edited["Device"][0]["CustomEQNameInfo"][0] = "Mine";
  // The headset factory has no CustomEQHzValueInfo, so this edit creates the array. After a reset
  // it must still be there.
  edited["Device"][0]["CustomEQHzValueInfo"][0][0] = 3;
  edited["Device"][0]["EQHzValueInfo"][0] = 7;
  ASSERT_TRUE(WriteJsonFile(path, edited));
  ASSERT_EQ(profiles.Reset(0), R::kDone);
  const Json::Value reset = ReadJsonFile(path)["Device"][0];
  EXPECT_EQ(reset["CustomEQNameInfo"], edited["Device"][0]["CustomEQNameInfo"]);
  EXPECT_EQ(reset["CustomEQHzValueInfo"], edited["Device"][0]["CustomEQHzValueInfo"]);
  // The non-custom EQ value returns to the factory's 0, while the custom EQ name and value arrays
  // keep the user's edits.
  EXPECT_EQ(reset["EQHzValueInfo"][0].asInt(), 0);
}

TEST_F(ProfileListTest, AStoredSelectionOutsideTheListSelectsTheFirstProfile) {
  // Each value is out of range for two entries or not an integer: 7, -1, the text "1", and null.
  // Each must fall back to index 0 and id "a".
  for (const char* select : {"7", "-1", "\"1\"", "null"}) {
    WriteText(ListFile(), std::string(R"({ "profilelist" : [ { "profilename" : "A", "profileUUID" : "a" },
                                            { "profilename" : "B", "profileUUID" : "b" } ],
                                          "profileselect" : )") +
                              select + " }");
    CProfileList profiles = MakeList();
    ASSERT_EQ(profiles.Init(), R::kDone);
    EXPECT_EQ(profiles.StoredSelection(), 0) << select;
    EXPECT_EQ(profiles.SelectedId(), "a") << select;
  }
}

// An id with a path separator must never reach a file outside the kind folder.
TEST_F(ProfileListTest, IdsThatAreNotPlainFileNamesReachNoFile) {
  WriteText(Root() + "victim.Json", "keep");
  WriteText(ListFile(), R"({ "profilelist" : [ { "profilename" : "A", "profileUUID" : "../victim" },
                                               { "profilename" : "B", "profileUUID" : "b" } ],
                             "profileselect" : 0 })");
  CProfileList profiles = MakeList();
  ASSERT_EQ(profiles.Init(), R::kDone);
  // The selected entry's id is not a plain file name, so no id is reported as selected.
  EXPECT_EQ(profiles.SelectedId(), "");
  EXPECT_EQ(profiles.Reset(0), R::kNoSelection);
  // Reset refuses the entry, and Delete removes only the list entry. The outside file keeps
  // "keep".
  EXPECT_EQ(profiles.Delete(0).result, R::kDone);
  EXPECT_EQ(ReadText(Root() + "victim.Json"), "keep");
}

TEST_F(ProfileListTest, AListFileSpoiltBetweenChangesKeepsTheProfilesLastRead) {
  CProfileList profiles = ListOf({"A", "B"});
  // The list file is spoilt after Init has read it. Create must then build on the two entries held
  // in memory and write A, B and the new Profile1.
  WriteText(ListFile(), "{ \"profilelist\" : [ ");
  // Clears earlier notices, so the single notice checked later comes from this Create.
  TakeFileNotices();
  ASSERT_EQ(profiles.Create(), R::kDone);
  EXPECT_EQ(StoredNames(), (std::vector<std::string>{"A", "B", "Profile1"}));
  // The spoilt file is kept, not written over.
  std::vector<std::string> kept;
  for (const std::string& name : FilesIn(folder_)) {
    if (name.starts_with("ProfileList.ini.broken-")) kept.push_back(folder_ + name);
  }
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(ReadText(kept[0]), "{ \"profilelist\" : [ ");
  const std::vector<FileNotice> notices = TakeFileNotices();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].kind, FileNoticeKind::kListRebuilt);
}

// When the list file cannot be used, Init rebuilds the list from the folder's profile files,
// ordered by file name. The unnamed file becomes Profile1, and the file that is not JSON is left
// out, so the count is 3. The first rebuilt entry is selected. The old list file is kept under a
// .broken- name and one kListRebuilt notice points to it.
TEST_F(ProfileListTest, AnUnreadableListIsKeptAndItsProfilesListedAgain) {
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"truncated", R"({ "profilelist" : [ { "profilename" : "Work", )"},
      {"garbage", "\x7f\x45\x4c\x46"},
      {"not a list", R"({ "profilelist" : 5 })"},
      {"too large", "{" + std::string(kMaxReadFileSize, ' ') + "}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The folder is wiped for each case, so .broken- copies from earlier cases do not add to the
    // count of one.
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    TakeFileNotices();
    WriteText(folder_ + "2024_05_01_00_00_00_000.Json", R"({ "profilename" : "Work", "Device" : [ {} ] })");
    WriteText(folder_ + "2024_01_01_00_00_00_000.Json", R"({ "profilename" : "Play", "Device" : [ {} ] })");
    WriteText(folder_ + "2024_03_01_00_00_00_000.Json", R"({ "Device" : [ {} ] })");
    WriteText(folder_ + "2024_04_01_00_00_00_000.Json", "not a profile");
    WriteText(ListFile(), c.text);

    CProfileList profiles = MakeList();
    EXPECT_EQ(profiles.Init(), R::kDone);
    EXPECT_EQ(StoredNames(), (std::vector<std::string>{"Play", "Profile1", "Work"}));
    EXPECT_EQ(profiles.SelectedId(), "2024_01_01_00_00_00_000");
    std::vector<std::string> kept;
    for (const std::string& name : FilesIn(folder_)) {
      if (name.starts_with("ProfileList.ini.broken-")) kept.push_back(folder_ + name);
    }
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(ReadText(kept[0]), c.text);
    const std::vector<FileNotice> notices = TakeFileNotices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].kind, FileNoticeKind::kListRebuilt);
    EXPECT_EQ(notices[0].file, ListFile());
    EXPECT_EQ(notices[0].keptAs, kept[0]);
    EXPECT_EQ(notices[0].count, 3u);
  }
}

// A 5000-entry list is cut to kMaxProfileCount entries, and its selection of 4999, now past the
// end, falls back to 0. The first entry carries a key with an embedded NUL and an unknown "extra"
// array.
TEST_F(ProfileListTest, AHandEditedListIsBoundedAndNormalisedOnRead) {
  std::string text = R"({ "profileselect" : 4999, "profilelist" : [ )";
  text += R"({ "profilename\u0000x" : "Evil", "profilename" : "A", "profileUUID" : "a", "extra" : [ 1 ] })";
  for (int i = 1; i < 5000; ++i) text += R"(, { "profilename" : "P", "profileUUID" : "p" })";
  text += " ] }";
  WriteText(ListFile(), text);
  CProfileList profiles = MakeList();
  ASSERT_EQ(profiles.Init(), R::kDone);
  EXPECT_EQ(profiles.Count(), kMaxProfileCount);
  EXPECT_EQ(profiles.StoredSelection(), 0);
  EXPECT_EQ(profiles.Rename(4999, "B"), R::kNoSelection);
  ASSERT_EQ(profiles.Rename(0, "B"), R::kDone);

  const std::string written = ReadText(ListFile());
  // Once "extra" is dropped the first entry holds no nested object, so the text up to the first
  // '}' covers just that entry. Comparing find with rfind then shows "profilename" appears there
  // only once.
  const std::string first = written.substr(0, written.find('}'));
  EXPECT_EQ(first.find("profilename"), first.rfind("profilename")) << "one name key per entry";
  EXPECT_EQ(first.find("extra"), std::string::npos);
  EXPECT_EQ(StoredNames().front(), "B");
  // The rewritten list holds the capped count, not the 5000 entries read.
  EXPECT_EQ(StoredList()["profilelist"].size(), kMaxProfileCount);
}

TEST_F(ProfileListTest, OpeningTheListRemovesTemporariesACrashLeft) {
  ListOf({"A"});
  WriteText(folder_ + "p0.Json.tmp-999999999-0", "half a profile");
  CProfileList profiles = MakeList();
  ASSERT_EQ(profiles.Init(), R::kDone);
  EXPECT_EQ(FilesIn(folder_), (std::set<std::string>{"ProfileList.ini", "p0.Json"}));
}

}  // namespace
}  // namespace nimbel
