/*
 * Tests MacroLibrary against library and macro files written straight into a fresh temporary
 * folder, so each test sets up exactly the files it needs and then checks both the results and
 * what is left on disk. MakeLibrary hands out counted time-stamp ids and calls Load, so a second
 * MakeLibrary call shows what the first library wrote. MacroDeletionTest adds three macros and
 * profiles whose key codes refer to them by number, to check that deleting a macro renumbers every
 * profile, even after an interrupted run. The last tests read damaged or oversized macro files and
 * a library that is a link out of the folder.
 */
#include "profiles/macro_library.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "profiles/file_notices.h"
#include "profiles/json_file.h"
#include "profiles/text.h"
#include "tests/profiles/profile_test_support.h"
#include "tests/support/damaged_files.h"

namespace nimbel {
namespace {

using testing::ReadText;
using testing::WriteText;
using R = MacroResult;

// Assignment types for keys that play or repeat a macro; Code places them in its top field.
constexpr std::uint32_t kMacroPlay = 0x70;
constexpr std::uint32_t kMacroRepeat = 0x71;

// Packs three fields: type from bit 16 up, middle in bits 8 to 15, low in bits 0 to 7; for
// example, Code(0x71, 2, 3) is 0x710203. Middle and low must stay below 256, or they run into the
// next field.
constexpr std::uint32_t Code(std::uint32_t type, std::uint32_t middle, std::uint32_t low) {
  return type << 16 | middle << 8 | low;
}

const MacroEvent kPressA{.type = macro_event_type::kKey, .button = 4, .down = true, .delay = 120};
const MacroEvent kReleaseA{.type = macro_event_type::kKey, .button = 4, .down = false, .delay = 0};

// A macro file with one event whose fields are given as JSON text.
std::string MacroWithEvent(const std::string& type, const std::string& button, const std::string& action,
                           const std::string& delay) {
  // The fields go in as raw JSON, so the caller picks the JSON type: "\"0\"" gives a delay as text
  // and "0" gives an integer.
  return R"({"Events": [{"Type": )" + type + R"(, "Button": )" + button + R"(, "Action": )" + action +
         R"(, "Delay": )" + delay + "}]}";
}

std::string MacroOfEvents(std::size_t count) {
  // Used to go past the event limit with 31, 40 or 10,000 events; the name and guid fields are not
  // what these tests look at.
  Json::Value document = MacroDocument("m", "g", std::vector<MacroEvent>(count, kPressA));
  return StyledJsonText(document);
}

std::vector<std::string> NamesOf(const MacroLibrary& library) {
  std::vector<std::string> names;
  for (const MacroEntry& entry : library.Entries()) names.push_back(entry.name);
  return names;
}

class MacroLibraryTest : public ::testing::Test {
 protected:
  MacroLibraryTest() : folder_(testing::MakeTemporaryFolder()) {}
  ~MacroLibraryTest() override { std::filesystem::remove_all(folder_); }

  // Ids of the time-stamp form, counted up so that every run makes the same files.
  MacroLibrary MakeLibrary() {
    // Counts up from 1 and pads to three digits, so the first id ends "_001" and the twelfth
    // "_012"; the counter belongs to the fixture, so libraries made in one test continue the same
    // sequence.
    MacroLibrary library(folder_, [this] {
      const std::string count = std::to_string(++idCount_);
      return "2026_01_02_03_04_05_" + std::string(3 - count.size(), '0') + count;
    });
    // Loaded before it is returned, so each call sees the files as they are now; a Load also
    // finishes a deletion recorded in the library file, which
    // LoadFinishesADeletionACrashInterrupted relies on.
    library.Load();
    return library;
  }

  // A library file naming these macros (guids as given), written plainly.
  void WriteLibrary(const std::vector<MacroEntry>& entries, const Json::Value& pending = Json::Value()) {
    // Written by hand rather than through the library, so a test can put in what the library would
    // never write: 51 entries, ids that are not time stamps, or a pending-deletion record.
    Json::Value library;
    library["MacroInfo"] = Json::Value(Json::arrayValue);
    for (const MacroEntry& entry : entries) {
      Json::Value item;
      item["MacroName"] = entry.name;
      item["Guid"] = entry.guid;
      library["MacroInfo"].append(item);
    }
    if (!pending.isNull()) library["PendingDeletion"] = pending;
    WriteText(LibraryFile(), StyledJsonText(library));
  }

  std::string LibraryFile() const { return folder_ + "macro.config"; }
  std::string Path(const std::string& name) const { return folder_ + name; }

  // The source of an import, outside the kind folder.
  std::string ImportSource(const std::string& fileName, const std::string& text) {
    // Under user/, so an import copies from a folder other than the one the library keeps its
    // files in.
    const std::string folder = folder_ + "user/";
    std::filesystem::create_directories(folder);
    WriteText(folder + fileName, text);
    return folder + fileName;
  }

  std::string folder_;
  int idCount_ = 0;
};

TEST_F(MacroLibraryTest, NewMacroTakesTheLowestFreeNumber) {
  struct Case {
    std::vector<std::string> existing;
    std::string made;
  };
  // MACRO_1 with macro_3 giving macro_2 shows that taken names are compared without regard to
  // case, and macro_2 alone giving macro_1 shows that a lower gap is filled first.
  const Case cases[] = {
      {{}, "macro_1"},
      {{"macro_1"}, "macro_2"},
      {{"MACRO_1", "macro_3"}, "macro_2"},
      {{"macro_2"}, "macro_1"},
  };
  for (const Case& c : cases) {
    std::vector<MacroEntry> entries;
    // Ids like "1_00" are enough here, since only the names decide the number.
    for (std::size_t i = 0; i < c.existing.size(); ++i)
      entries.push_back({c.existing[i], "1_0" + std::to_string(i)});
    WriteLibrary(entries);
    MacroLibrary library = MakeLibrary();
    ASSERT_EQ(library.NewMacro(), R::kDone);
    EXPECT_EQ(library.Entries().back().name, c.made);
    // Written: a new library object reads it back.
    MacroLibrary again = MakeLibrary();
    EXPECT_EQ(NamesOf(again), NamesOf(library));
  }
}

TEST_F(MacroLibraryTest, HoldsAtMostFiftyMacros) {
  std::vector<MacroEntry> entries;
  // Fifty-one entries in the file; only the first fifty are loaded, so the last one loaded is m49
  // and the library is full for both new and imported macros.
  for (int i = 0; i < 51; ++i)
    entries.push_back({"m" + std::to_string(i), "2026_01_02_03_04_05_000_" + std::to_string(i)});
  WriteLibrary(entries);
  MacroLibrary library = MakeLibrary();
  EXPECT_EQ(library.Count(), kMaxMacros);
  EXPECT_EQ(library.Entries().back().name, "m49");
  EXPECT_EQ(library.NewMacro(), R::kLibraryFull);
  EXPECT_EQ(library.ImportMacro(ImportSource("a.mac", MacroOfEvents(1))), R::kLibraryFull);
  EXPECT_EQ(library.Count(), kMaxMacros);
}

TEST_F(MacroLibraryTest, RenameFollowsTheNameRules) {
  struct Case {
    std::string name;
    R result;
  };
  // Blank means whitespace only, counting the tab and the ideographic space U+3000; length is
  // counted in characters, so ten two-byte letters (20 bytes) pass and eleven do not; names in use
  // are compared without case, and the macro's own name counts as in use.
  const Case cases[] = {
      {"gamma", R::kDone},
      {"", R::kNameBlank},
      {"\t \u3000", R::kNameBlank},
      {" gamma", R::kNameStartsWithSpace},
      {"abcdefghij", R::kDone},
      {"abcdefghijk", R::kNameTooLong},
      {"\u00e4\u00f6\u00fc\u00e4\u00f6\u00fc\u00e4\u00f6\u00fc\u00e4", R::kDone},  // 10 characters, 20 bytes
      {"\u00e4\u00f6\u00fc\u00e4\u00f6\u00fc\u00e4\u00f6\u00fc\u00e4x", R::kNameTooLong},
      {"BETA", R::kNameInUse},
      {"Alpha", R::kNameInUse},  // its own name
  };
  for (const Case& c : cases) {
    // Each case rewrites the library, so a rename from an earlier case does not carry over.
    WriteLibrary({{"alpha", "1_01"}, {"beta", "1_02"}});
    MacroLibrary library = MakeLibrary();
    EXPECT_EQ(library.RenameMacro(0, c.name), c.result) << c.name;
    const std::string expected = c.result == R::kDone ? c.name : "alpha";
    // A fresh library shows whether the rename reached the file: the new name on kDone, "alpha"
    // otherwise.
    EXPECT_EQ(MakeLibrary().Entries()[0].name, expected) << c.name;
  }
  MacroLibrary library = MakeLibrary();
  // Index 2 is past the two entries.
  EXPECT_EQ(library.RenameMacro(2, "delta"), R::kNoSuchMacro);
}

TEST_F(MacroLibraryTest, ImportCopiesTheFileAndSuffixesANameInUse) {
  WriteLibrary({{"AB", "1_01"}});
  MacroLibrary library = MakeLibrary();
  // The leading comment line is not JSON, yet the import keeps it byte for byte and ReadEvents
  // still finds the two events.
  const std::string text = "// kept as it is\n" + MacroOfEvents(2);
  const std::string source = ImportSource("AB.mac", text);
  // The same source imported twice gets a new suffixed name each time, never a second AB.
  ASSERT_EQ(library.ImportMacro(source), R::kDone);
  ASSERT_EQ(library.ImportMacro(source), R::kDone);
  EXPECT_EQ(NamesOf(library), (std::vector<std::string>{"AB", "AB_1", "AB_1_2"}));
  EXPECT_EQ(ReadText(library.MacroPath(1)), text);
  EXPECT_EQ(library.ReadEvents(2), std::vector<MacroEvent>(2, kPressA));
  EXPECT_EQ(NamesOf(MakeLibrary()), NamesOf(library));
}

TEST_F(MacroLibraryTest, ImportedNamesNeverPassTenCharacters) {
  struct Case {
    std::string fileName;
    std::vector<std::string> names;  // after importing the file this many times
  };
  // The suffix replaces trailing characters so the name stays at ten: the ten-letter stem loses
  // two for "_1" and the nine-letter one loses one; the upper-case .MAC extension is accepted; the
  // umlaut names are counted in characters, not bytes.
  const Case cases[] = {
      {"ABCDEFGHIJ.mac", {"ABCDEFGHIJ", "ABCDEFGH_1", "ABCDEFGH_2"}},
      {"ABCDEFGHI.MAC", {"ABCDEFGHI", "ABCDEFGH_1", "ABCDEFGH_2"}},
      {"\u00e4\u00f6\u00fc\u00e4\u00f6\u00fc\u00e4\u00f6\u00fc\u00e4.mac",
       {"\u00e4\u00f6\u00fc\u00e4\u00f6\u00fc\u00e4\u00f6\u00fc\u00e4",
        "\u00e4\u00f6\u00fc\u00e4\u00f6\u00fc\u00e4\u00f6_1",
        "\u00e4\u00f6\u00fc\u00e4\u00f6\u00fc\u00e4\u00f6_2"}},
  };
  for (const Case& c : cases) {
    // Each case starts with no library file, so the names come only from this file's imports.
    std::filesystem::remove(LibraryFile());
    MacroLibrary library = MakeLibrary();
    const std::string source = ImportSource(c.fileName, MacroOfEvents(1));
    for (std::size_t i = 0; i < c.names.size(); ++i)
      ASSERT_EQ(library.ImportMacro(source), R::kDone) << c.fileName;
    EXPECT_EQ(NamesOf(library), c.names);
    for (const std::string& name : NamesOf(library)) EXPECT_LE(CharacterCount(name), kMaxMacroNameLength);
  }
}

TEST_F(MacroLibraryTest, RefusesFilesThatAreNotMacros) {
  struct Case {
    std::string name;
    std::string fileName;
    std::string text;
    R result;
  };
  // A valid one-event macro, for the cases that test only the file name.
  const std::string ok = MacroWithEvent("10", "4", "\"down\"", "\"0\"");
  // Import is strict: the type must be a known number (10 and 9 pass, 3 does not) and not text,
  // the action "down" or "up", buttons 300 and -1 are refused, and a delay from 0 to 65535 is an
  // integer or plain decimal text. "000001" has value 1 but six digits, so the digit count itself
  // is checked; 31 events are too many, and an 11-character stem has its own result.
  const Case cases[] = {
      {"not an object", "a.mac", "[1, 2]", R::kNotAMacro},
      {"not JSON", "a.mac", "{\"Events\": [", R::kNotAMacro},
      {"empty", "a.mac", "", R::kNotAMacro},
      {"no events", "a.mac", "{}", R::kNotAMacro},
      {"31 events", "a.mac", MacroOfEvents(31), R::kNotAMacro},
      {"unknown type", "a.mac", MacroWithEvent("3", "4", "\"down\"", "\"0\""), R::kNotAMacro},
      {"type as text", "a.mac", MacroWithEvent("\"10\"", "4", "\"down\"", "\"0\""), R::kNotAMacro},
      {"unknown action", "a.mac", MacroWithEvent("10", "4", "\"press\"", "\"0\""), R::kNotAMacro},
      {"delay 70000", "a.mac", MacroWithEvent("10", "4", "\"down\"", "\"70000\""), R::kNotAMacro},
      {"delay -1", "a.mac", MacroWithEvent("10", "4", "\"down\"", "\"-1\""), R::kNotAMacro},
      {"delay 1e3", "a.mac", MacroWithEvent("10", "4", "\"down\"", "\"1e3\""), R::kNotAMacro},
      {"delay of six digits", "a.mac", MacroWithEvent("10", "4", "\"down\"", "\"000001\""), R::kNotAMacro},
      {"delay integer 70000", "a.mac", MacroWithEvent("10", "4", "\"down\"", "70000"), R::kNotAMacro},
      {"delay integer -1", "a.mac", MacroWithEvent("10", "4", "\"down\"", "-1"), R::kNotAMacro},
      {"button 300", "a.mac", MacroWithEvent("1", "300", "\"down\"", "\"0\""), R::kNotAMacro},
      {"button -1", "a.mac", MacroWithEvent("1", "-1", "\"down\"", "\"0\""), R::kNotAMacro},
      {"other extension", "a.json", ok, R::kNotAMacro},
      {"file name of 15 characters", "abcdefghijk.mac", ok, R::kFileNameTooLong},
      {"delay 65535 is a macro", "a.mac", MacroWithEvent("10", "4", "\"up\"", "\"65535\""), R::kDone},
      {"integer delay is a macro", "a.mac", MacroWithEvent("9", "2", "\"down\"", "0"), R::kDone},
  };
  for (const Case& c : cases) {
    // An empty library per case, so the count shows that a refused import adds nothing.
    std::filesystem::remove(LibraryFile());
    MacroLibrary library = MakeLibrary();
    EXPECT_EQ(library.ImportMacro(ImportSource(c.fileName, c.text)), c.result) << c.name;
    EXPECT_EQ(library.Count(), c.result == R::kDone ? 1u : 0u) << c.name;
  }
}

TEST_F(MacroLibraryTest, DocumentKeepsDelaysAsTextAndParsesBack) {
  const std::vector<MacroEvent> events = {
      kPressA,
      kReleaseA,
      {.type = macro_event_type::kVerticalMove, .button = 20, .down = false, .delay = 65535}};
  // Delays go out as text and come back as numbers through ParseMacroEvents; the round trip must
  // give the exact events, including the largest delay 65535 and an up action.
  const Json::Value document = MacroDocument("m", "2026_01_02_03_04_05_006", events);
  EXPECT_EQ(document["Version"], 64);
  EXPECT_EQ(document["Events"][0]["Delay"], "120");
  EXPECT_EQ(document["Events"][2]["Action"], "up");
  EXPECT_EQ(ParseMacroEvents(document), events);
  EXPECT_EQ(MacroDocument("m", "g", {})["Events"], Json::Value(Json::arrayValue));
}

TEST_F(MacroLibraryTest, SavesAndReadsEvents) {
  MacroLibrary library = MakeLibrary();
  ASSERT_EQ(library.NewMacro(), R::kDone);
  EXPECT_TRUE(library.ReadEvents(0).empty());
  const std::vector<MacroEvent> events = {kPressA, kReleaseA};
  ASSERT_EQ(library.SaveEvents(0, events), R::kDone);
  EXPECT_EQ(library.ReadEvents(0), events);
  // Save applies the same event limit as import; the refused save leaves the two earlier events in
  // the file.
  EXPECT_EQ(library.SaveEvents(0, std::vector<MacroEvent>(31, kPressA)), R::kNotAMacro);
  EXPECT_EQ(library.SaveEvents(1, events), R::kNoSuchMacro);
  EXPECT_EQ(library.ReadEvents(0), events);
}

TEST_F(MacroLibraryTest, OnlyATimeStampIdNamesAFile) {
  const std::vector<MacroEntry> entries = {
      {"bad1", "../x"},
      {"bad2", "a/b"},
      {"bad3", ""},
      {"bad4", "2026_1_02_03_04_05_006"},
      {"bad5", "2026_01_02_03_04_05_006_x"},
      {"bad6", "2026_01_02_03_04_05"},
      {"good", "2026_01_02_03_04_05_006"},
  };
  WriteLibrary(entries);
  WriteText(folder_ + "x.mac", MacroOfEvents(1));
  MacroLibrary library = MakeLibrary();
  // Every id except the last breaks the time-stamp form (a four-digit year, five two-digit fields,
  // a three-digit field) or holds a path separator, so none of them gives a path, events or a
  // write.
  for (std::size_t i = 0; i + 1 < entries.size(); ++i) {
    EXPECT_EQ(library.MacroPath(i), "") << entries[i].guid;
    EXPECT_TRUE(library.ReadEvents(i).empty()) << entries[i].guid;
    EXPECT_EQ(library.SaveEvents(i, std::vector<MacroEvent>{kPressA}), R::kWriteFailed) << entries[i].guid;
  }
  EXPECT_EQ(library.MacroPath(6), Path("2026_01_02_03_04_05_006.mac"));
}

TEST_F(MacroLibraryTest, ExportCopiesTheFileUnchanged) {
  MacroLibrary library = MakeLibrary();
  const std::string text = "// as imported\n" + MacroOfEvents(3);
  ASSERT_EQ(library.ImportMacro(ImportSource("ab.mac", text)), R::kDone);
  // Export copies the bytes, comment line included; a target in a folder that does not exist is a
  // write failure.
  ASSERT_EQ(library.ExportMacro(0, Path("out.mac")), R::kDone);
  EXPECT_EQ(ReadText(Path("out.mac")), text);
  EXPECT_EQ(library.ExportMacro(0, Path("no-such-folder/out.mac")), R::kWriteFailed);
  EXPECT_EQ(library.ExportMacro(1, Path("out.mac")), R::kNoSuchMacro);
}

// Three macros; key 0 plays macro 0, key 1 macro 1 and key 2 repeats macro 2 three times; key 3 is a
// plain key.
class MacroDeletionTest : public MacroLibraryTest {
 protected:
  // Defaults of keys 0 and 1; key 1 falls back to its default once its macro is deleted.
  static constexpr std::uint32_t kKey0Default = Code(0x01, 0, 0x01);
  static constexpr std::uint32_t kKey1Default = Code(0x01, 0, 0x02);

  MacroDeletionTest() {
    WriteLibrary({{"one", Guid(1)}, {"two", Guid(2)}, {"three", Guid(3)}});
    for (int i = 1; i <= 3; ++i) WriteText(Path(Guid(i) + ".mac"), MacroOfEvents(1));
  }

  // Time-stamp ids ending in 001, 002 and 003.
  static std::string Guid(int i) { return "2025_01_01_00_00_00_00" + std::to_string(i); }

  static Json::Value KeyList(const std::vector<std::uint32_t>& codes) {
    // Key i gets defaults[i], so at most four codes can be given.
    const std::uint32_t defaults[] = {kKey0Default, kKey1Default, Code(0x01, 0, 0x03), Code(0x00, 0, 0x04)};
    Json::Value list(Json::arrayValue);
    for (std::size_t i = 0; i < codes.size(); ++i) {
      Json::Value key;
      key["Assignment"] = codes[i];
      key["DefaultAssignment"] = defaults[i];
      list.append(key);
    }
    return list;
  }

  static std::vector<std::uint32_t> BeforeCodes() {
    // The middle field is the macro number: key 0 plays macro 0, key 1 macro 1, key 2 repeats
    // macro 2 with 3 in the low field, and key 3 is a plain key whose middle 2 is no macro number.
    return {Code(kMacroPlay, 0, 0), Code(kMacroPlay, 1, 2), Code(kMacroRepeat, 2, 3), Code(0x00, 0x02, 0x04)};
  }
  static std::vector<std::uint32_t> AfterCodes() {
    // After macro 1 is deleted, key 0 is untouched, key 1 takes its default, key 2's repeat moves
    // down to macro 1, and the plain key 3 keeps its middle 2.
    return {Code(kMacroPlay, 0, 0), kKey1Default, Code(kMacroRepeat, 1, 3), Code(0x00, 0x02, 0x04)};
  }

  // A profile with `elements` documents in "Device" (the keyboard keeps a second key list), each with
  // these codes.
  std::string WriteProfile(const std::string& name, int elements, const std::vector<std::uint32_t>& codes,
                           const std::string& marker = "") {
    Json::Value profile;
    profile["profilename"] = name;
    for (int i = 0; i < elements; ++i) profile["Device"][i]["KeyList"] = KeyList(codes);
    // The mark a profile carries once it has been renumbered for the deletion with this id.
    if (!marker.empty()) profile["MacroRenumbered"] = marker;
    WriteText(Path(name + ".Json"), StyledJsonText(profile));
    return Path(name + ".Json");
  }

  static std::vector<std::uint32_t> CodesOf(const std::string& path, int element) {
    // Reads what is on disk, so the checks see what the deletion wrote.
    const Json::Value profile = ReadJsonFile(path);
    std::vector<std::uint32_t> codes;
    for (const Json::Value& key : profile["Device"][element]["KeyList"])
      codes.push_back(key["Assignment"].asUInt());
    return codes;
  }
};

TEST_F(MacroDeletionTest, RenumbersTheKeysOfEveryProfile) {
  // missing.Json is never created; the deletion still succeeds and leaves it absent.
  const std::vector<std::string> profiles = {WriteProfile("mouse", 1, BeforeCodes()),
                                             WriteProfile("keyboard", 2, BeforeCodes()),
                                             Path("missing.Json")};
  MacroLibrary library = MakeLibrary();
  // The keyboard profile has two key lists and both must be renumbered; the missing profile does
  // not stop the deletion, and the record is gone once every existing profile is written.
  ASSERT_EQ(library.DeleteMacro(1, profiles), R::kDone);
  EXPECT_EQ(NamesOf(library), (std::vector<std::string>{"one", "three"}));
  EXPECT_EQ(CodesOf(profiles[0], 0), AfterCodes());
  EXPECT_EQ(CodesOf(profiles[1], 0), AfterCodes());
  EXPECT_EQ(CodesOf(profiles[1], 1), AfterCodes());
  EXPECT_FALSE(std::filesystem::exists(profiles[2]));
  EXPECT_FALSE(std::filesystem::exists(Path(Guid(2) + ".mac")));
  EXPECT_TRUE(std::filesystem::exists(Path(Guid(3) + ".mac")));
  EXPECT_FALSE(ReadJsonFile(LibraryFile()).isMember("PendingDeletion"));
  EXPECT_EQ(NamesOf(MakeLibrary()), NamesOf(library));
  // Only two macros remain, so index 2 no longer exists.
  EXPECT_EQ(library.DeleteMacro(2, profiles), R::kNoSuchMacro);
}

TEST_F(MacroDeletionTest, RenumberMacroKeysGivesTheDefaultOrTheNextLowerNumber) {
  std::vector<KeyAssignment> list;
  const std::vector<std::uint32_t> before = BeforeCodes();
  // Only key 1 has a default; the other keys get 0.
  for (std::uint16_t i = 0; i < before.size(); ++i)
    list.push_back({KeyCode::FromValue(i, before[i]), KeyCode::FromValue(i, i == 1 ? kKey1Default : 0)});
  // Returns true because keys changed; no key then refers to macro 5, so the second call changes
  // nothing and returns false.
  EXPECT_TRUE(RenumberMacroKeys(list, 1));
  for (std::size_t i = 0; i < list.size(); ++i) EXPECT_EQ(list[i].current.Value(), AfterCodes()[i]) << i;
  EXPECT_FALSE(RenumberMacroKeys(list, 5));
}

TEST_F(MacroDeletionTest, LoadFinishesADeletionACrashInterrupted) {
  // The library changed and the first profile was saved renumbered; then the program died.
  const std::string id = "2026_01_01_00_00_00_000/" + Guid(2);
  // Marked with the record's id (a time stamp, a slash and the deleted macro's guid), so this
  // profile counts as already renumbered.
  const std::string done = WriteProfile("done", 1, AfterCodes(), id);
  const std::string left = WriteProfile("left", 2, BeforeCodes());
  // The record names the deleted macro by index and guid and lists the profiles still to renumber.
  Json::Value pending;
  pending["Id"] = id;
  pending["Macro"] = 1;
  pending["Guid"] = Guid(2);
  pending["Profiles"].append(done);
  pending["Profiles"].append(left);
  // A record edited to name a file elsewhere does not reach it.
  const std::string elsewhere = ImportSource("elsewhere.Json", ReadText(left));
  pending["Profiles"].append(elsewhere);
  // Climbs out with "../" and back in, naming the same file as elsewhere.Json, which must keep its
  // codes too.
  pending["Profiles"].append(folder_ + "user/../user/elsewhere.Json");
  // The library file already lacks "two", as a crash after the library was saved would leave it.
  WriteLibrary({{"one", Guid(1)}, {"three", Guid(3)}}, pending);
  const std::string doneText = ReadText(done);

  MacroLibrary library = MakeLibrary();
  EXPECT_EQ(ReadText(done), doneText);  // not renumbered twice
  EXPECT_EQ(CodesOf(left, 0), AfterCodes());
  EXPECT_EQ(CodesOf(left, 1), AfterCodes());
  EXPECT_EQ(CodesOf(elsewhere, 0), BeforeCodes());
  EXPECT_FALSE(std::filesystem::exists(Path(Guid(2) + ".mac")));
  EXPECT_FALSE(ReadJsonFile(LibraryFile()).isMember("PendingDeletion"));
  EXPECT_EQ(NamesOf(library), (std::vector<std::string>{"one", "three"}));
}

TEST_F(MacroDeletionTest, AProfileThatCannotBeWrittenIsRetriedByTheNextLoad) {
  // Made read-only just below, so writing the renumbered profile fails.
  const std::string profile = WriteProfile("locked", 1, BeforeCodes());
  ::chmod(profile.c_str(), 0444);
  const std::vector<std::string> profiles = {profile};
  MacroLibrary library = MakeLibrary();
  // Despite the failure, the library no longer lists "two", and the record listing the unwritten
  // profile stays.
  EXPECT_EQ(library.DeleteMacro(1, profiles), R::kWriteFailed);
  EXPECT_EQ(NamesOf(library), (std::vector<std::string>{"one", "three"}));
  EXPECT_EQ(CodesOf(profile, 0), BeforeCodes());
  EXPECT_TRUE(ReadJsonFile(LibraryFile()).isMember("PendingDeletion"));
  // Another change to the library keeps the record.
  ASSERT_EQ(library.NewMacro(), R::kDone);
  EXPECT_TRUE(ReadJsonFile(LibraryFile()).isMember("PendingDeletion"));

  ::chmod(profile.c_str(), 0644);
  // Once the profile is writable again, the next Load renumbers it and clears the record.
  MacroLibrary again = MakeLibrary();
  EXPECT_EQ(CodesOf(profile, 0), AfterCodes());
  EXPECT_FALSE(ReadJsonFile(LibraryFile()).isMember("PendingDeletion"));
  // The macro made while the record was pending survives the finished deletion.
  EXPECT_EQ(NamesOf(again), (std::vector<std::string>{"one", "three", "macro_1"}));
}

TEST_F(MacroLibraryTest, TheUsersOwnMacrosAreReadAsFarAsTheyCanBe) {
  // The longest delay a macro holds.
  const MacroEvent kLongest{.type = macro_event_type::kKey, .button = 4, .down = true, .delay = 65535};
  const std::string good = R"({"Type": 10, "Button": 4, "Action": "down", "Delay": "120"})";
  const auto macroOf = [](const std::vector<std::string>& events) {
    std::string text = R"({"MacroName": "m", "Events": [)";
    for (std::size_t i = 0; i < events.size(); ++i) text += (i > 0 ? ", " : "") + events[i];
    return text + "]}";
  };
  // Thirty-one good events plus one that is not an object.
  std::vector<std::string> tooManyWithOneUnreadable(31, good);
  tooManyWithOneUnreadable.push_back("[]");
  struct Case {
    const char* name;
    std::string text;
    std::vector<MacroEvent> read;
    // The notices of a file not read whole, which is then kept aside; none for a file read whole.
    std::vector<FileNoticeKind> notices;
    std::size_t skipped = 0;
  };
  // Delays past 65535 are read as 65535 in any form, and leading zeros are accepted; both read the
  // file whole without a notice. 10,000 events are cut to the limit; of the six mixed events, the
  // text type, type 3, the plain string and delay -5 are skipped, leaving two; skipping is told
  // before cutting.
  const Case cases[] = {
      {"a delay past the longest, as text",
       MacroWithEvent("10", "4", "\"down\"", "\"70000\""),
       {kLongest},
       {}},
      {"a delay past the longest, as an integer",
       MacroWithEvent("10", "4", "\"down\"", "99999999999"),
       {kLongest},
       {}},
      {"a delay of twenty digits",
       MacroWithEvent("10", "4", "\"down\"", "\"99999999999999999999\""),
       {kLongest},
       {}},
      {"a delay with leading zeros", MacroWithEvent("10", "4", "\"down\"", "\"000000120\""), {kPressA}, {}},
      {"10,000 events",
       MacroOfEvents(10000),
       std::vector<MacroEvent>(kMaxMacroEvents, kPressA),
       {FileNoticeKind::kMacroCut}},
      {"events of the wrong types",
       macroOf({good, R"({"Type": "10", "Button": 4, "Action": "down", "Delay": "1"})", good,
                R"({"Type": 3, "Button": 4, "Action": "down", "Delay": "1"})", R"("an event")",
                R"({"Type": 10, "Button": 4, "Action": "down", "Delay": "-5"})"}),
       {kPressA, kPressA},
       {FileNoticeKind::kMacroActionsSkipped},
       4},
      {"too many events, one unreadable",
       macroOf(tooManyWithOneUnreadable),
       std::vector<MacroEvent>(kMaxMacroEvents, kPressA),
       {FileNoticeKind::kMacroActionsSkipped, FileNoticeKind::kMacroCut},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from an empty folder with one library entry, and with old notices taken, so
    // only this read's notices are seen.
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    WriteLibrary({{"m", "2026_01_02_03_04_05_006"}});
    const std::string file = Path("2026_01_02_03_04_05_006.mac");
    WriteText(file, c.text);
    TakeFileNotices();

    MacroLibrary library = MakeLibrary();
    // Read twice; the notices and copies below show that the second read adds nothing.
    EXPECT_EQ(library.ReadEvents(0), c.read);
    EXPECT_EQ(library.ReadEvents(0), c.read);

    std::vector<FileNoticeKind> told;
    for (const FileNotice& notice : TakeFileNotices()) {
      told.push_back(notice.kind);
      if (notice.kind == FileNoticeKind::kMacroActionsSkipped) {
        // The count is checked only on the skipped notice.
        EXPECT_EQ(notice.count, c.skipped);
      }
    }
    EXPECT_EQ(told, c.notices);
    const std::vector<std::string> copies = testing::KeptCopiesOf(file);
    if (c.notices.empty()) {
      // Read whole: the file stays as it is.
      EXPECT_TRUE(copies.empty());
      EXPECT_EQ(ReadText(file), c.text);
      continue;
    }
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(ReadText(copies[0]), c.text);
    // What was read took the file's place.
    EXPECT_EQ(ParseMacroEvents(ReadJsonFile(file)), c.read);
  }
}

TEST_F(MacroLibraryTest, ASaveNeverReplacesAMacroFileThatWasNotReadWhole) {
  // The macro is made through one library and then read and saved through another.
  ASSERT_EQ(MakeLibrary().NewMacro(), R::kDone);
  MacroLibrary library = MakeLibrary();
  const std::string file = library.MacroPath(0);
  const std::vector<MacroEvent> events = {kPressA, kReleaseA};
  // Each pass first reads what the pass before saved (no events the first time, one after), then
  // spoils the file behind the library's back.
  for (const std::string& spoilt : {std::string("{ \"Events\" : [ "), MacroOfEvents(40)}) {
    // Spoilt after the editor showed it.
    EXPECT_TRUE(library.ReadEvents(0).size() <= 1);
    WriteText(file, spoilt);
    // Copies left by the pass before are removed, so exactly one new copy can be counted.
    for (const std::string& copy : testing::KeptCopiesOf(file)) std::filesystem::remove(copy);
    TakeFileNotices();
    // The save succeeds only after the spoilt bytes are kept aside with one notice; the saved
    // events then read back.
    ASSERT_EQ(library.SaveEvents(0, events), R::kDone);
    const std::vector<std::string> copies = testing::KeptCopiesOf(file);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(ReadText(copies[0]), spoilt);
    EXPECT_EQ(TakeFileNotices().size(), 1u);
    EXPECT_EQ(library.ReadEvents(0), events);
    // Leaves a one-event file, read whole, for the next pass to spoil.
    ASSERT_EQ(library.SaveEvents(0, std::vector<MacroEvent>{kPressA}), R::kDone);
  }
}

TEST_F(MacroLibraryTest, AMacroFileThatCannotBeKeptAsideIsNeverWrittenOverAndToldOnce) {
  // A folder so deep that the kept name would pass the longest path the system takes: the damaged file
  // cannot be moved, whoever runs the test.
  const std::string id = "2026_01_02_03_04_05_006";
  const std::size_t fileLength = id.size() + std::string_view(kMacroExtension).size();
  // With PATH_MAX at 4096, as on Linux, and the 27-character file name, target is 4059;
  // 200-character folders are added while one more fits, and then one padding folder brings the
  // path to exactly target characters.
  const std::size_t target = PATH_MAX - 10 - fileLength;
  std::string deep = folder_;
  while (deep.size() + 201 <= target) deep += std::string(200, 'd') + "/";
  // At target characters the file's path fits, but the kept name, at least 31 characters longer,
  // does not.
  if (deep.size() + 1 < target) deep += std::string(target - deep.size() - 1, 'd') + "/";
  ASSERT_TRUE(std::filesystem::create_directories(deep));
  ASSERT_LT(deep.size() + fileLength, static_cast<std::size_t>(PATH_MAX - 1));
  ASSERT_GE(deep.size() + fileLength + std::string_view(".broken-").size() + id.size(),
            static_cast<std::size_t>(PATH_MAX));
  WriteText(deep + kMacroLibraryFile,
            R"({ "MacroInfo" : [ { "MacroName" : "m", "Guid" : ")" + id + R"(" } ] })");
  const std::string file = deep + id + kMacroExtension;
  WriteText(file, MacroOfEvents(40));
  TakeFileNotices();

  // Built directly rather than through MakeLibrary, since the library file is in the deep folder.
  MacroLibrary library(deep);
  library.Load();
  // Forty events are read as the limit each time, but because the file cannot be kept aside it is
  // never replaced by what was read.
  EXPECT_EQ(library.ReadEvents(0).size(), kMaxMacroEvents);
  EXPECT_EQ(library.ReadEvents(0).size(), kMaxMacroEvents);
  // Refused rather than writing over a file it could not keep.
  EXPECT_EQ(library.SaveEvents(0, std::vector<MacroEvent>{kPressA}), R::kWriteFailed);
  EXPECT_EQ(ReadText(file), MacroOfEvents(40));
  const std::vector<FileNotice> notices = TakeFileNotices();
  ASSERT_EQ(notices.size(), 1u);
  // The notice is given even though nothing was kept, so keptAs is empty.
  EXPECT_EQ(notices[0].keptAs, "");
}

TEST_F(MacroLibraryTest, ALibraryThatIsALinkOutOfTheFolderIsReadButNeverWritten) {
  const std::string outside = folder_ + "elsewhere/";
  std::filesystem::create_directories(outside);
  const std::string text =
      R"({ "MacroInfo" : [ { "MacroName" : "far", "Guid" : "2026_01_02_03_04_05_006" } ] })";
  WriteText(outside + "macro.config", text);
  // The library file is a link to a file outside the folder.
  std::filesystem::create_symlink(outside + "macro.config", LibraryFile());
  MacroLibrary library = MakeLibrary();
  EXPECT_EQ(NamesOf(library), std::vector<std::string>{"far"});
  // Reading through the link works, but writing is refused with the link named as the cause; the
  // outside file is unchanged and nothing is kept aside.
  EXPECT_EQ(library.NewMacro(), R::kWriteFailed);
  EXPECT_EQ(library.LastWriteFailure(), WriteFailure::kLinkLeavesFolder);
  EXPECT_EQ(ReadText(outside + "macro.config"), text);
  EXPECT_TRUE(testing::KeptCopiesOf(LibraryFile()).empty());
}

}  // namespace
}  // namespace nimbel
