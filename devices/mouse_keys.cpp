/*
 * Finds which physical button carries each function slot and turns the slots' current codes into
 * the mouse's key table. BuildMouseKeyMap runs first on the factory table. Its map then drives
 * MacroNumbersInUse and BuildMouseKeyTable, which both go through SlotEntry, so they agree on
 * which slots count. MacroNumbersInUse fixes the order of the macro image. BuildMouseKeyTable
 * names macros by their position in that order, and WithLibraryMacroNumbers turns positions read
 * back into library numbers again.
 */
#include "devices/mouse_keys.h"

#include <algorithm>

namespace nimbel {
namespace {

using AssignmentBytes = std::array<std::uint8_t, kKeyTableBytesPerKey>;
// One code per slot, in the slot order MouseKeyMap uses; BuildMouseKeyMap compares the factory
// table's entries against these byte for byte.
constexpr std::array<AssignmentBytes, kMouseFunctionSlots> kSlotFactoryCodes{{
    {0x10, 0x10, 0x00},  // forward
    {0x10, 0x01, 0x00},  // left
    {0x10, 0x04, 0x00},  // middle
    {0x10, 0x02, 0x00},  // right
    {0x10, 0x08, 0x00},  // back
    {0x13, 0x01, 0x00},  // DPI up
    {0x13, 0x02, 0x00},  // DPI down
    {0x13, 0x03, 0x00},  // DPI cycle
    {0x15, 0x03, 0x00},  // polling-rate cycle
    {0xA0, 0x1B, 0x00},  // game mode
    {0x16, 0x90, 0x01},  // DPI shift
    {0x14, 0x78, 0x02},  // fire key
}};

// The list entry of a slot that has one of the mouse's keyCount buttons, or null.
const KeyAssignment* SlotEntry(const MouseKeyMap& map, std::span<const KeyAssignment> list, std::size_t slot,
                               std::size_t keyCount) {
  // A button beyond what the mouse reports now is not its button any more.
  if (map[slot] == kNoButton || map[slot] >= keyCount || slot >= list.size()) return nullptr;
  return &list[slot];
}

}  // namespace

AssignmentCode SlotFactoryCode(std::size_t slot) {
  // at() checks the index, so a slot at or beyond kMouseFunctionSlots throws std::out_of_range
  // instead of reading past the table.
  const AssignmentBytes& bytes = kSlotFactoryCodes.at(slot);
  return {bytes[0], bytes[1], bytes[2]};
}

MouseKeyMap BuildMouseKeyMap(std::span<const std::uint8_t> factoryTable, std::size_t keyCount) {
  MouseKeyMap map;
  // Every slot starts without a button, whatever the key count: a mouse with fewer buttons than slots
  // must not keep the buttons of an earlier mouse.
  map.fill(kNoButton);
  // Only whole codes count: a 31-byte factory table with keyCount 12 gives 10 buttons.
  const std::size_t buttons = std::min(keyCount, factoryTable.size() / kKeyTableBytesPerKey);
  for (std::size_t slot = 0; slot < kMouseFunctionSlots; ++slot) {
    // The first matching button wins, so a second button with the same factory code stays
    // unmapped. A button index that reached kNoButton could not be told apart from the marker,
    // hence the second bound.
    for (std::size_t button = 0; button < buttons && button < kNoButton; ++button) {
      const auto code = factoryTable.subspan(button * kKeyTableBytesPerKey, kKeyTableBytesPerKey);
      if (std::equal(code.begin(), code.end(), kSlotFactoryCodes[slot].begin())) {
        map[slot] = static_cast<std::uint8_t>(button);
        break;
      }
    }
  }
  return map;
}

CBasicProfiledata::KeySlotMap ToKeySlotMap(const MouseKeyMap& map) {
  CBasicProfiledata::KeySlotMap slots;
  for (std::size_t slot = 0; slot < map.size(); ++slot) {
    if (map[slot] != kNoButton) slots[static_cast<std::int32_t>(slot)] = map[slot];
  }
  return slots;
}

std::vector<std::uint8_t> MacroNumbersInUse(const MouseKeyMap& map, std::span<const KeyAssignment> list,
                                            std::size_t macroCount, std::size_t keyCount) {
  std::vector<std::uint8_t> numbers;
  for (std::size_t slot = 0; slot < map.size(); ++slot) {
    const KeyAssignment* entry = SlotEntry(map, list, slot, keyCount);
    if (entry == nullptr || !IsMacroCode(CodeOf(entry->current)) || entry->current.middle >= macroCount)
      continue;
    // The linear search keeps the order of first use. Slots using macros 5, 2, 5 give {5, 2}, so
    // macro 5 is image position 0 and macro 2 is position 1.
    if (std::find(numbers.begin(), numbers.end(), entry->current.middle) == numbers.end())
      numbers.push_back(entry->current.middle);
  }
  return numbers;
}

MouseKeyTable BuildMouseKeyTable(std::span<const std::uint8_t> factoryTable, std::size_t keyCount,
                                 const MouseKeyMap& map, std::span<const KeyAssignment> list,
                                 std::span<const std::uint8_t> macrosInUse) {
  MouseKeyTable table{};
  // Factory codes fill only as many buttons as the mouse reports, the table holds and the factory
  // data has. For example, keyCount 8 with a 30-byte factory table copies 24 bytes, and the rest
  // stays zero.
  const std::size_t factoryBytes =
      std::min({keyCount, kMaxMouseKeyCount, factoryTable.size() / kKeyTableBytesPerKey}) *
      kKeyTableBytesPerKey;
  std::copy_n(factoryTable.begin(), factoryBytes, table.begin());
  for (std::size_t slot = 0; slot < map.size(); ++slot) {
    const KeyAssignment* entry = SlotEntry(map, list, slot, keyCount);
    if (entry == nullptr) continue;
    KeyCode code = entry->current;
    if (IsMacroCode(CodeOf(code))) {
      const auto position = std::find(macrosInUse.begin(), macrosInUse.end(), code.middle);
      if (position != macrosInUse.end()) {
        code.middle = static_cast<std::uint8_t>(position - macrosInUse.begin());
      } else {
        // A macro outside the image, such as one at or beyond the library's count, would name
        // something the mouse lacks, so the slot takes its whole factory entry instead.
        code = entry->factory;
      }
    }
    const std::size_t offset = static_cast<std::size_t>(map[slot]) * kKeyTableBytesPerKey;
    table[offset] = code.high;
    table[offset + 1] = code.middle;
    table[offset + 2] = code.low;
  }
  return table;
}

std::vector<KeyAssignment> WithLibraryMacroNumbers(std::vector<KeyAssignment> merged,
                                                   std::span<const KeyAssignment> stored,
                                                   std::span<const std::uint8_t> macrosInUse) {
  for (std::size_t slot = 0; slot < merged.size(); ++slot) {
    KeyCode& code = merged[slot].current;
    if (!IsMacroCode(CodeOf(code))) continue;
    // This reverses BuildMouseKeyTable's numbering: with macrosInUse {5, 2}, a read-back middle
    // byte of 1 becomes 2.
    if (code.middle < macrosInUse.size()) {
      code.middle = macrosInUse[code.middle];
    } else if (slot < stored.size()) {
      code = WithCode(code, CodeOf(stored[slot].current));
    }
  }
  return merged;
}

AssignmentCode CodeOf(const KeyCode& key) {
  return {key.high, key.middle, key.low};
}

bool IsMacroCode(const AssignmentCode& code) {
  return code.type == assignment_type::kMacroMode || code.type == assignment_type::kMacroRepeat;
}

// Only the three code bytes are replaced; any other field of the by-value key comes back
// unchanged.
KeyCode WithCode(KeyCode key, const AssignmentCode& code) {
  key.high = code.type;
  key.middle = code.p1;
  key.low = code.p2;
  return key;
}

}  // namespace nimbel
