// The assignment panel's fields and the 3-byte code they make, both ways.

#include "editors/key_set_fields.h"

#include <algorithm>
#include <span>

namespace nimbel {
namespace {

using namespace assignment_type;

// The count sits in the low seven bits of p2; the direction bit is kept apart from it, so a count
// above 127 would run into the direction.
constexpr std::uint8_t kCountMask = 0x7F;
// p1 of a swing or wheel code packs the delay into its high nibble and the speed into its low
// nibble.
constexpr std::uint8_t kNibbleMask = 0x0F;
constexpr int kNibbleShift = 4;
// Down steps are stored as the distance from 128, so a count of 1 reads 0xFF.
constexpr int kWheelDownBase = 128;
// Left- and right-hand modifiers share the options Ctrl, Shift, Alt, Win.
constexpr int kModifiersPerHand = 4;

// Compares all three bytes of each row's code and returns the first match, so a code differing in
// any byte from every row has no row.
std::optional<std::size_t> RowOf(std::span<const NamedCode> table, const AssignmentCode& code) {
  const auto row = std::ranges::find(table, code, &NamedCode::code);
  if (row == table.end()) return std::nullopt;
  return static_cast<std::size_t>(row - table.begin());
}

// Keeps `row` when the code has no row: the page then shows the row it showed before.
void SelectRow(std::span<const NamedCode> table, const AssignmentCode& code, int& row) {
  if (const auto found = RowOf(table, code)) row = static_cast<int>(*found);
}

int LastRow(std::span<const NamedCode> table) {
  return static_cast<int>(table.size()) - 1;
}

// Keeps only the low eight bits, so 256 would become 0; callers rely on ClampFields having held
// each value to a byte first.
std::uint8_t Byte(int value) {
  return static_cast<std::uint8_t>(value);
}

// Shift binds tighter than or, so delay 3 and speed 5 give 0x35; this only works while both are
// within 0-15, which Clamped ensures.
std::uint8_t DelayAndSpeed(const Movement& movement) {
  return Byte(movement.delay << kNibbleShift | movement.speed);
}

// The inverse of DelayAndSpeed: 0x35 reads back as delay 3 and speed 5.
void ReadDelayAndSpeed(std::uint8_t p1, Movement& movement) {
  movement.delay = p1 >> kNibbleShift;
  movement.speed = p1 & kNibbleMask;
}

Movement Clamped(Movement movement, int countMin, int countMax) {
  movement.direction = std::clamp(movement.direction, 0, 1);
  movement.count = std::clamp(movement.count, countMin, countMax);
  movement.delay = std::clamp(movement.delay, 0, key_field_range::kNibbleMax);
  movement.speed = std::clamp(movement.speed, 0, key_field_range::kNibbleMax);
  return movement;
}

// Looks the usage up with modifier byte 0, so the row depends only on the usage and not on the
// modifiers the code carries.
std::optional<std::size_t> KeyRowOfUsage(std::uint8_t usage) {
  const auto table = KeyCodeTable();
  const AssignmentCode key{kKeyboard, 0, usage};
  const auto row = std::ranges::find(table, key, &KeyCodeRow::code);
  if (row == table.end()) return std::nullopt;
  return static_cast<std::size_t>(row - table.begin());
}

// The combination table is checked first, so a keyboard code equal to one of its rows is shown as
// that combination, not as a key with modifiers.
void ShowKeyboardCode(const AssignmentCode& code, KeySetFields& fields) {
  if (const auto shortcut = RowOf(CombinationKeyTable(), code)) {
    fields.function = KeyFunction::kCombinationKey;
    fields.combinationRow = static_cast<int>(*shortcut);
    return;
  }
  fields.function = KeyFunction::kKeyboardKey;
  // The usage is kept even when it has no row, so saving unchanged fields stores the same usage
  // again.
  fields.keyRow = KeyRowOfUsage(code.p2);
  fields.keyUsage = code.p2;
  fields.modifiers = code.p1;
}

AssignmentCode MacroCode(const KeySetFields& fields, const AssignmentCode& current, int macroCount) {
  // Without a macro to point at, the key keeps what it has rather than naming a macro that is not there.
  if (fields.macroItem < 0 || fields.macroItem >= macroCount) return current;
  // The counted mode uses its own code type and stores the count in p2; the other modes store the
  // mode in p2. Both put the macro's index in p1.
  if (fields.macroRepeatMode == kMacroRepeatCountMode) {
    return {kMacroRepeat, Byte(fields.macroItem), Byte(fields.macroRepeatCount)};
  }
  return {kMacroMode, Byte(fields.macroItem), Byte(fields.macroRepeatMode)};
}

AssignmentCode SwingCode(const Movement& swing) {
  // The count is at most 127 after clamping, so or-ing in the direction bit leaves the count
  // intact.
  const std::uint8_t direction = swing.direction == 1 ? kMovementDirectionBit : 0;
  return {kSwing, DelayAndSpeed(swing), Byte(swing.count | direction)};
}

AssignmentCode WheelCode(const Movement& wheel) {
  // Upward steps store the count as it is. Downward steps store 128 minus the count: a count of
  // 127 stores 1 in the count bits, and FieldsOfCode reads 128 - 1 = 127 back.
  if (wheel.direction == 0) return {kWheel, DelayAndSpeed(wheel), Byte(wheel.count)};
  return {kWheel, DelayAndSpeed(wheel),
          Byte(((kWheelDownBase - wheel.count) & kCountMask) | kMovementDirectionBit)};
}

}  // namespace

// Options 1 to 4 give 0x01, 0x02, 0x04, 0x08. Option 0 ("none") and out-of-range options give 0,
// so choosing none adds no bit.
std::uint8_t ModifierBitOfOption(int option) {
  return option <= 0 || option >= kModifierOptionCount ? 0 : Byte(1 << (option - 1));
}

std::uint8_t ModifierBitsOfOption(int option) {
  // Adds the matching right-hand bit four places higher: Alt (option 3) gives 0x04 | 0x40 = 0x44.
  const std::uint8_t left = ModifierBitOfOption(option);
  return Byte(left | left << kModifiersPerHand);
}

std::optional<KeySetFields> FieldsOfCode(const AssignmentCode& code, const AssignmentCode& defaultCode,
                                         KeySetFields fields) {
  // Checked before the type, so a code equal to the default shows category 0 even when its type
  // has its own page.
  if (code == defaultCode) {
    fields.function = KeyFunction::kDefault;
    return fields;
  }
  switch (code.type) {
    case kDisabled:
      fields.function = KeyFunction::kDefault;
      break;
    case kMouseButton:
      fields.function = KeyFunction::kMouseButton;
      // A code missing from the table leaves the row the page showed before.
      SelectRow(MouseButtonTable(), code, fields.mouseButtonRow);
      break;
    case kSwing:
      fields.function = KeyFunction::kSwing;
      ReadDelayAndSpeed(code.p1, fields.swing);
      fields.swing.direction = code.p2 & kMovementDirectionBit ? 1 : 0;
      fields.swing.count = code.p2 & kCountMask;
      break;
    case kWheel:
      fields.function = KeyFunction::kWheel;
      ReadDelayAndSpeed(code.p1, fields.wheel);
      fields.wheel.direction = code.p2 & kMovementDirectionBit ? 1 : 0;
      // Downward steps undo WheelCode's storage as the distance from 128; upward steps read p2
      // directly.
      fields.wheel.count =
          code.p2 & kMovementDirectionBit ? kWheelDownBase - (code.p2 & kCountMask) : code.p2;
      break;
    case kSensitivity:
      fields.function = KeyFunction::kSensitivity;
      SelectRow(SensitivityTable(), code, fields.sensitivityRow);
      break;
    case kRapidFire:
      fields.function = KeyFunction::kRapidFire;
      // Both bytes are shown exactly as stored.
      fields.fireInterval = code.p1;
      fields.fireCount = code.p2;
      break;
    case kKeyboard:
      ShowKeyboardCode(code, fields);
      break;
    case kConsumer:
      fields.function = KeyFunction::kMedia;
      SelectRow(MediaTable(), code, fields.mediaRow);
      break;
    case kSystem:
      fields.function = KeyFunction::kSystem;
      SelectRow(SystemTable(), code, fields.systemRow);
      break;
    case kMacroMode:
      fields.function = KeyFunction::kMacro;
      // The index is taken as stored even when it is past the macros listed; MacroCode then keeps
      // the key's code when saving.
      fields.macroItem = code.p1;
      fields.macroRepeatMode = code.p2;
      break;
    case kMacroRepeat:
      fields.function = KeyFunction::kMacro;
      fields.macroItem = code.p1;
      fields.macroRepeatMode = kMacroRepeatCountMode;
      fields.macroRepeatCount = code.p2;
      break;
    case kShootPattern:
      fields.function = KeyFunction::kShootPattern;
      fields.patternItem = code.p1;
      break;
    case kCombination:
      fields.function = KeyFunction::kCombinationKey;
      // A combination code has no row to show, so -1 marks "none chosen" and saving unchanged
      // keeps the code.
      fields.combinationRow = -1;
      break;
    default:
      // The caller hides the panel for these codes.
      return std::nullopt;
  }
  return fields;
}

KeySetFields ClampFields(KeySetFields fields) {
  using namespace key_field_range;
  fields.mouseButtonRow = std::clamp(fields.mouseButtonRow, 0, LastRow(MouseButtonTable()));
  fields.swing = Clamped(fields.swing, 0, kSwingCountMax);
  fields.wheel = Clamped(fields.wheel, kWheelCountMin, kWheelCountMax);
  fields.sensitivityRow = std::clamp(fields.sensitivityRow, 0, LastRow(SensitivityTable()));
  fields.fireInterval = std::clamp(fields.fireInterval, 0, kByteMax);
  fields.fireCount = std::clamp(fields.fireCount, 0, kByteMax);
  // A row past the key table is dropped rather than clamped, so the key shows no name instead of a
  // wrong one.
  if (fields.keyRow && *fields.keyRow >= kKeyCodeRows) fields.keyRow.reset();
  fields.mediaRow = std::clamp(fields.mediaRow, 0, LastRow(MediaTable()));
  fields.systemRow = std::clamp(fields.systemRow, 0, LastRow(SystemTable()));
  // -1 stays allowed: it means no macro is chosen.
  fields.macroItem = std::clamp(fields.macroItem, -1, kByteMax);
  fields.macroRepeatMode = std::clamp(fields.macroRepeatMode, 0, kMacroRepeatCountMode);
  // A counted repeat of 0 is raised to 1.
  fields.macroRepeatCount = std::clamp(fields.macroRepeatCount, 1, kByteMax);
  fields.patternItem = std::clamp(fields.patternItem, -1, kPatternItemMax);
  fields.combinationRow = std::clamp(fields.combinationRow, -1, LastRow(CombinationKeyTable()));
  return fields;
}

AssignmentCode CodeOfFields(const KeySetFields& unclamped, const AssignmentCode& current,
                            const AssignmentCode& defaultCode, int macroCount) {
  // Clamping first keeps every row index below within its table; the combination row's -1 is
  // handled before it is used as an index.
  const KeySetFields fields = ClampFields(unclamped);
  const auto row = [](std::span<const NamedCode> table, int index) {
    return table[static_cast<std::size_t>(index)].code;
  };
  switch (fields.function) {
    case KeyFunction::kMouseButton:
      return row(MouseButtonTable(), fields.mouseButtonRow);
    case KeyFunction::kSwing:
      return SwingCode(fields.swing);
    case KeyFunction::kWheel:
      return WheelCode(fields.wheel);
    case KeyFunction::kSensitivity:
      return row(SensitivityTable(), fields.sensitivityRow);
    case KeyFunction::kRapidFire:
      return {kRapidFire, Byte(fields.fireInterval), Byte(fields.fireCount)};
    case KeyFunction::kKeyboardKey:
      // No modifier option chosen stores 0 modifiers.
      return {kKeyboard, fields.modifiers.value_or(0), fields.keyUsage};
    case KeyFunction::kMedia:
      return row(MediaTable(), fields.mediaRow);
    case KeyFunction::kSystem:
      return row(SystemTable(), fields.systemRow);
    case KeyFunction::kMacro:
      return MacroCode(fields, current, macroCount);
    case KeyFunction::kShootPattern:
      // No pattern chosen keeps the key's code instead of storing pattern 255.
      if (fields.patternItem < 0) return current;
      return {kShootPattern, Byte(fields.patternItem), 0};
    case KeyFunction::kCombinationKey:
      // No combination chosen keeps the key's current code.
      if (fields.combinationRow < 0) return current;
      return row(CombinationKeyTable(), fields.combinationRow);
    case KeyFunction::kDefault:
      break;
  }
  // The default category, and a number no category has, stand for the key's default function.
  return defaultCode;
}

}  // namespace nimbel
