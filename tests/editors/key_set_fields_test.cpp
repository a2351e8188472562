/*
 * Tests the translation between a key's stored assignment code and the fields of the key editor,
 * in both directions. `FieldsOfCode` turns a code into the fields the page shows and returns
 * nothing for types no page shows. `CodeOfFields` turns fields back into a code, falling back to
 * the current or default code when no item is chosen. Round trips cover every category, including
 * every row of the named-code tables. Other tests cover clamping, the default category and
 * keyboard modifiers.
 */
#include "editors/key_set_fields.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nimbel {
namespace {

using namespace assignment_type;

// Neither is a code any category makes, so a test sees which one a result came from.
constexpr AssignmentCode kDefaultCode{kSpecial, 0x1B, 0};
// The current code stands for what the key holds now. `CodeOfFields` returns it when a choice has
// no item.
constexpr AssignmentCode kCurrentCode{kPollingCycle, 0x03, 0};
// Macro count passed to `CodeOfFields`. Macro items 0 to 7 are valid with it.
constexpr int kMacros = 8;

std::string Hex(const AssignmentCode& code) {
  char text[16];
  // Formats the three bytes as two-digit upper-case hex separated by spaces for the trace output.
  // Each value takes two digits there.
  std::snprintf(text, sizeof text, "%02X %02X %02X", code.type, code.p1, code.p2);
  return text;
}

struct RoundTrip {
  AssignmentCode code;
  KeyFunction function;
};

std::vector<RoundTrip> RoundTrips() {
  std::vector<RoundTrip> trips = {
      {kDefaultCode, KeyFunction::kDefault},
      {{kSwing, 0x35, 0x07}, KeyFunction::kSwing},
      {{kSwing, 0xF0, 0xFF}, KeyFunction::kSwing},
      {{kSwing, 0x00, 0x00}, KeyFunction::kSwing},
      {{kWheel, 0x21, 0x05}, KeyFunction::kWheel},
      {{kWheel, 0x21, 0xFB}, KeyFunction::kWheel},
      {{kWheel, 0x0F, 0xFF}, KeyFunction::kWheel},
      {{kWheel, 0x00, 0x81}, KeyFunction::kWheel},
      {{kWheel, 0x00, 0x7F}, KeyFunction::kWheel},
      {{kRapidFire, 0x78, 0x02}, KeyFunction::kRapidFire},
      {{kRapidFire, 0x00, 0x00}, KeyFunction::kRapidFire},
      {{kRapidFire, 0xFF, 0xFF}, KeyFunction::kRapidFire},
      {{kKeyboard, 0x00, 0x04}, KeyFunction::kKeyboardKey},
      {{kKeyboard, 0x01, 0x04}, KeyFunction::kKeyboardKey},
      {{kKeyboard, 0x08, 0x2C}, KeyFunction::kKeyboardKey},
      // Every modifier combination the code carries, both hands' included.
      {{kKeyboard, 0x03, 0x0D}, KeyFunction::kKeyboardKey},
      {{kKeyboard, 0x90, 0x0D}, KeyFunction::kKeyboardKey},
      {{kKeyboard, 0xFF, 0x0D}, KeyFunction::kKeyboardKey},
      {{kKeyboard, 0x02, 0x00}, KeyFunction::kKeyboardKey},
      {{kKeyboard, 0x00, 0x00}, KeyFunction::kKeyboardKey},
      // A usage the key table has no row for is kept as it is.
      {{kKeyboard, 0x04, 0xE8}, KeyFunction::kKeyboardKey},
      {{kMacroMode, 3, 0}, KeyFunction::kMacro},
      {{kMacroMode, 7, 3}, KeyFunction::kMacro},
      {{kMacroRepeat, 5, 200}, KeyFunction::kMacro},
      {{kMacroRepeat, 0, 1}, KeyFunction::kMacro},
      {{kShootPattern, 0, 0}, KeyFunction::kShootPattern},
      {{kShootPattern, 3, 0}, KeyFunction::kShootPattern},
  };
  // Appends every row of a named-code table with its category, so the round trip covers each table
  // in full.
  const auto addTable = [&trips](std::span<const NamedCode> table, KeyFunction function) {
    for (const NamedCode& row : table) trips.push_back({row.code, function});
  };
  addTable(MouseButtonTable(), KeyFunction::kMouseButton);
  addTable(SensitivityTable(), KeyFunction::kSensitivity);
  addTable(MediaTable(), KeyFunction::kMedia);
  addTable(SystemTable(), KeyFunction::kSystem);
  addTable(CombinationKeyTable(), KeyFunction::kCombinationKey);
  return trips;
}

TEST(KeySetFieldsTest, EveryCategorysCodeComesBackFromItsFields) {
  for (const RoundTrip& trip : RoundTrips()) {
    SCOPED_TRACE(Hex(trip.code));
    // Each code is read with an empty starting field set, then written back with the current code
    // and the default code. The result must match the original code exactly.
    const std::optional<KeySetFields> fields = FieldsOfCode(trip.code, kDefaultCode, KeySetFields{});
    ASSERT_TRUE(fields);
    EXPECT_EQ(fields->function, trip.function);
    EXPECT_EQ(CodeOfFields(*fields, kCurrentCode, kDefaultCode, kMacros), trip.code);
  }
}

TEST(KeySetFieldsTest, WheelDownIsStoredAsTheDistanceFrom128) {
  KeySetFields fields;
  fields.function = KeyFunction::kWheel;
  fields.wheel = {.direction = 1, .count = 5, .delay = 0, .speed = 0};
  // Downward with count 5 gives p2 0xFB, which is 251. Reading that code back must give the same
  // direction and count.
  EXPECT_EQ(CodeOfFields(fields, kCurrentCode, kDefaultCode, kMacros), (AssignmentCode{kWheel, 0, 0xFB}));
  const auto shown = FieldsOfCode({kWheel, 0, 0xFB}, kDefaultCode, KeySetFields{});
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->wheel, fields.wheel);
}

TEST(KeySetFieldsTest, CodeEqualToTheDefaultShowsTheDefaultCategory) {
  const AssignmentCode leftButton = MouseButtonTable()[0].code;
  // A code equal to the key's default is shown as the default category, even though it is also a
  // mouse button code.
  const auto shown = FieldsOfCode(leftButton, leftButton, KeySetFields{});
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->function, KeyFunction::kDefault);
}

struct KeyboardCase {
  std::string name;
  AssignmentCode code;
  std::optional<std::string_view> keyName;
};

TEST(KeySetFieldsTest, KeyboardCodeShowsItsModifiersAndKey) {
  const std::vector<KeyboardCase> cases = {
      {"right shift", {kKeyboard, 0x20, 0}, std::nullopt},
      {"right alt and a key", {kKeyboard, 0x40, 0x04}, "keyboard_key_A"},
      {"left win", {kKeyboard, 0x08, 0}, std::nullopt},
      {"two modifiers", {kKeyboard, 0x03, 0x2C}, "keyboard_key_Space"},
      {"every modifier", {kKeyboard, 0xFF, 0x0D}, "keyboard_key_J"},
      {"no modifier", {kKeyboard, 0, 0x58}, "keyboard_key_Num Enter"},
  };
  for (const KeyboardCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto shown = FieldsOfCode(c.code, kDefaultCode, KeySetFields{});
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->function, KeyFunction::kKeyboardKey);
    // The modifier byte p1 and the usage p2 are shown unchanged. A key row is found only when the
    // usage names a key, so usage 0 has none.
    EXPECT_EQ(shown->modifiers, c.code.p1);
    EXPECT_EQ(shown->keyUsage, c.code.p2);
    ASSERT_EQ(shown->keyRow.has_value(), c.keyName.has_value());
    if (c.keyName) {
      EXPECT_EQ(KeyCodeTable()[*shown->keyRow].nameId, *c.keyName);
    }
  }
}

struct ClampCase {
  std::string name;
  std::function<void(KeySetFields&)> set;
  AssignmentCode code;
};

TEST(KeySetFieldsTest, OutOfRangeFieldsAreClampedAndShownClamped) {
  // Each case's expected code is the clamped result: count 200 caps at 0xFF and interval 300 at
  // 0xFF. Count -1 becomes 0, repeat 999 becomes 0xFF, and media row 40 falls back to the last
  // table row.
  const std::vector<ClampCase> cases = {
      {"swing count 200",
       [](KeySetFields& f) {
         f.function = KeyFunction::kSwing;
         f.swing = {.direction = 1, .count = 200, .delay = 0, .speed = 0};
       },
       {kSwing, 0x00, 0xFF}},
      {"swing delay 17",
       [](KeySetFields& f) {
         f.function = KeyFunction::kSwing;
         f.swing = {.direction = 0, .count = 3, .delay = 17, .speed = 2};
       },
       {kSwing, 0xF2, 0x03}},
      {"wheel count 0",
       [](KeySetFields& f) {
         f.function = KeyFunction::kWheel;
         f.wheel = {.direction = 1, .count = 0, .delay = 0, .speed = -4};
       },
       {kWheel, 0x00, 0xFF}},
      {"fire interval 300",
       [](KeySetFields& f) {
         f.function = KeyFunction::kRapidFire;
         f.fireInterval = 300;
         f.fireCount = -1;
       },
       {kRapidFire, 0xFF, 0x00}},
      {"repeat count 999",
       [](KeySetFields& f) {
         f.function = KeyFunction::kMacro;
         f.macroItem = 2;
         f.macroRepeatMode = kMacroRepeatCountMode;
         f.macroRepeatCount = 999;
       },
       {kMacroRepeat, 2, 0xFF}},
      {"media row beyond the table",
       [](KeySetFields& f) {
         f.function = KeyFunction::kMedia;
         f.mediaRow = 40;
       },
       MediaTable().back().code},
  };
  for (const ClampCase& c : cases) {
    SCOPED_TRACE(c.name);
    KeySetFields fields;
    c.set(fields);
    EXPECT_EQ(CodeOfFields(fields, kCurrentCode, kDefaultCode, kMacros), c.code);
    // What the key then holds shows exactly the clamped fields.
    const KeySetFields clamped = ClampFields(fields);
    // Reading the clamped code back, starting from the clamped fields, must return exactly those
    // fields.
    EXPECT_EQ(FieldsOfCode(c.code, kDefaultCode, clamped), clamped);
  }
}

struct KeepCase {
  std::string name;
  std::function<void(KeySetFields&)> set;
  int macroCount;
};

TEST(KeySetFieldsTest, ChoiceWithoutAnItemKeepsTheCurrentCode) {
  const std::vector<KeepCase> cases = {
      {"no macros", [](KeySetFields& f) { f.macroItem = 0; }, 0},
      {"no macro chosen", [](KeySetFields& f) { f.macroItem = -1; }, kMacros},
      {"macro beyond the list", [](KeySetFields& f) { f.macroItem = kMacros; }, kMacros},
      {"no pattern chosen",
       [](KeySetFields& f) {
         f.function = KeyFunction::kShootPattern;
         f.patternItem = -1;
       },
       kMacros},
      {"no shortcut chosen",
       [](KeySetFields& f) {
         f.function = KeyFunction::kCombinationKey;
         f.combinationRow = -1;
       },
       kMacros},
  };
  for (const KeepCase& c : cases) {
    SCOPED_TRACE(c.name);
    KeySetFields fields;
    // Each case starts as a macro choice, and some cases switch to another category. In every case
    // there is no valid item, so the current code is kept.
    fields.function = KeyFunction::kMacro;
    c.set(fields);
    EXPECT_EQ(CodeOfFields(fields, kCurrentCode, kDefaultCode, c.macroCount), kCurrentCode);
  }
}

TEST(KeySetFieldsTest, DisabledCodeAndUnknownCategoryStandForTheDefault) {
  const auto shown = FieldsOfCode({kDisabled, 0, 0}, kDefaultCode, KeySetFields{});
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->function, KeyFunction::kDefault);
  KeySetFields fields;
  // One past the last category has no code of its own and yields the default code.
  fields.function = static_cast<KeyFunction>(kKeyFunctionCount);
  EXPECT_EQ(CodeOfFields(fields, kCurrentCode, kDefaultCode, kMacros), kDefaultCode);
}

TEST(KeySetFieldsTest, CombinationTypeShowsTheShortcutPageWithoutARow) {
  KeySetFields before;
  // A row chosen earlier must not carry over to a combination code read from the device.
  before.combinationRow = 4;
  const auto shown = FieldsOfCode({kCombination, 1, 2}, kDefaultCode, before);
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->function, KeyFunction::kCombinationKey);
  EXPECT_EQ(shown->combinationRow, -1);
}

TEST(KeySetFieldsTest, CodeOfATypeNoPageShowsHasNoFields) {
  // These types, and the unknown type 0x99, give no fields at all.
  for (const AssignmentCode code : std::vector<AssignmentCode>{{kPollingCycle, 3, 0},
                                                               {kDpiShift, 0x90, 1},
                                                               {kOfficeShortcut, 0, 2},
                                                               {kShowWindow, 0, 0},
                                                               {kSpecial, 0x01, 0},
                                                               {kKeyboardMacroKey, 0xA2, 1},
                                                               {0x99, 0, 0}}) {
    EXPECT_EQ(FieldsOfCode(code, kDefaultCode, KeySetFields{}), std::nullopt) << Hex(code);
  }
}

}  // namespace
}  // namespace nimbel
