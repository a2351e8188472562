#pragma once

// The mouse's function slots and where each sits among the physical buttons. Every slot has a fixed
// factory code; the program finds a slot's button by looking its code up in the factory key table. The
// key table the mouse is given is built from the factory table and the slots' current codes.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "profiles/profile_document.h"
#include "protocol/command_set.h"
#include "protocol/key_codes.h"

namespace nimbel {

inline constexpr std::size_t kMouseFunctionSlots = 12;
// A slot without a physical button.
inline constexpr std::uint8_t kNoButton = 0xAA;
// The most buttons a key table of kMaxKeyTableLength bytes holds; a mouse that reports more is in error.
inline constexpr std::size_t kMaxMouseKeyCount = kMaxKeyTableLength / kKeyTableBytesPerKey;

using MouseKeyMap = std::array<std::uint8_t, kMouseFunctionSlots>;
using MouseKeyTable = std::array<std::uint8_t, kMaxKeyTableLength>;

// The fixed factory code of slot `slot` (below kMouseFunctionSlots): what the slot's button does on a new
// mouse, and so what the button is.
AssignmentCode SlotFactoryCode(std::size_t slot);

// Slot j -> the first button of the factory table (keyCount codes of 3 bytes) that carries slot j's
// factory code, or kNoButton.
MouseKeyMap BuildMouseKeyMap(std::span<const std::uint8_t> factoryTable, std::size_t keyCount);

// The map in the form the profile document merges the current key table with.
CBasicProfiledata::KeySlotMap ToKeySlotMap(const MouseKeyMap& map);

// The macro numbers the slots with a button among the mouse's keyCount use, each once, in order of first
// use from slot 0; a number at or beyond macroCount is not among them. The mouse holds these macros as
// its image, numbered by their position here, and its key table names them so.
std::vector<std::uint8_t> MacroNumbersInUse(const MouseKeyMap& map, std::span<const KeyAssignment> list,
                                            std::size_t macroCount, std::size_t keyCount);

// The key table for the mouse: the factory codes of its keyCount buttons, each slot's current code at
// its button. A macro is named by its position in macrosInUse, the order of the image it goes with; a
// slot whose macro is not in that image goes back to its default code.
MouseKeyTable BuildMouseKeyTable(std::span<const std::uint8_t> factoryTable, std::size_t keyCount,
                                 const MouseKeyMap& map, std::span<const KeyAssignment> list,
                                 std::span<const std::uint8_t> macrosInUse);

// The key list read back from the mouse (`merged`), its macros named by the library's numbers again:
// the mouse names each by its position in macrosInUse, the image written from the profile's list. A
// position beyond that image is a table the program did not write; the slot keeps the code `stored`
// (the profile's list) gives it.
std::vector<KeyAssignment> WithLibraryMacroNumbers(std::vector<KeyAssignment> merged,
                                                   std::span<const KeyAssignment> stored,
                                                   std::span<const std::uint8_t> macrosInUse);

AssignmentCode CodeOf(const KeyCode& key);
bool IsMacroCode(const AssignmentCode& code);
KeyCode WithCode(KeyCode key, const AssignmentCode& code);

}  // namespace nimbel
