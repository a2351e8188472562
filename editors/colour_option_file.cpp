/*
 * Loads and saves the palette dialog's colour options: a row of preset colours and a row of
 * collected slots, each row with a selected index, kept in a user JSON file that falls back to a
 * factory copy. Colours are stored as ARGB text of up to eight hex digits; FormatColourText writes
 * that text and ParseColourText reads it back. Loading prefers the user file, and otherwise copies
 * the factory file to the user path or hands it to the damaged-file restore. Saving edits the user
 * file's existing document in place, so members this code does not set keep their values.
 */
#include "editors/colour_option_file.h"

#include <json/value.h>

#include <charconv>
#include <cstdio>
#include <optional>
#include <string_view>

#include "platform/folders.h"
#include "platform/trace.h"
#include "profiles/damaged_files.h"
#include "profiles/json_access.h"
#include "profiles/json_file.h"

namespace nimbel {
namespace {

constexpr std::string_view kFileName = "color_option_info.config";
constexpr const char* kRootKey = "coloroptioninfo";
constexpr const char* kPresetsKey = "palletDialogcoloroption";
constexpr const char* kPresetSelectedKey = "palletDialogcoloroption_selectitem";
constexpr const char* kCollectedKey = "palletDialogcollectcoloroption";
constexpr const char* kCollectedSelectedKey = "palletDialogcollectcoloroption_selectitem";
constexpr const char* kColorKey = "color";
constexpr const char* kUserDataKey = "UserData";
constexpr std::size_t kColourDigits = 8;
// The collected index is saved as -1 while no collected slot is selected.
constexpr int kNoSelection = -1;

// This is the only shape test: a document counts as colour options when its root key holds an
// object, and the arrays inside are not checked here.
bool HasOptionShape(const Json::Value& document) {
  return json::Member(document, kRootKey).isObject();
}

// Accepts only integral JSON values in [lowest, kColourOptionCount); any other type or range gives
// nullopt, so the caller's initial index applies. The collected index passes kNoSelection as
// lowest so that a saved -1 survives a load.
std::optional<int> IndexMember(const Json::Value& info, const char* key, int lowest) {
  const Json::Value& value = json::Member(info, key);
  if (!value.isInt() && !value.isUInt()) return std::nullopt;
  const std::int64_t index = json::AsInt(value);
  if (index < lowest || index >= static_cast<std::int64_t>(kColourOptionCount)) return std::nullopt;
  return static_cast<int>(index);
}

std::optional<std::uint32_t> ColourMember(const Json::Value& entry) {
  return ParseColourText(json::AsString(json::Member(entry, kColorKey)));
}

// A slot whose entry is missing or unreadable keeps the default that ColourOptions gives it.
ColourOptions OptionsFromDocument(const Json::Value& document) {
  ColourOptions options;
  const Json::Value& info = json::Member(document, kRootKey);
  const Json::Value& presets = json::Member(info, kPresetsKey);
  const Json::Value& collected = json::Member(info, kCollectedKey);
  for (std::size_t i = 0; i < kColourOptionCount; ++i) {
    const auto index = static_cast<std::int64_t>(i);
    if (const auto colour = ColourMember(json::Element(presets, index))) options.presets[i] = *colour;

    const Json::Value& entry = json::Element(collected, index);
    const std::optional<std::uint32_t> colour = ColourMember(entry);
    std::string userData = json::AsString(json::Member(entry, kUserDataKey));
    // A slot marked as holding a colour that cannot be read would show a colour nobody chose.
    if (userData == kCollectedHoldsColour && colour.has_value()) {
      options.collected[i] = {*colour, std::move(userData)};
    } else if (!userData.empty() && userData != kCollectedHoldsColour) {
      options.collected[i] = {colour.value_or(kBlankOptionColour), std::move(userData)};
    }
  }
  options.presetSelected = IndexMember(info, kPresetSelectedKey, 0).value_or(kInitialPresetIndex);
  options.collectedSelected =
      IndexMember(info, kCollectedSelectedKey, kNoSelection).value_or(kInitialCollectedIndex);
  return options;
}

}  // namespace

// Always eight upper-case hex digits, zero-padded: 0xFF00FF00 gives "FF00FF00" and 0x1A gives
// "0000001A".
std::string FormatColourText(std::uint32_t argb) {
  std::array<char, kColourDigits + 1> text{};
  std::snprintf(text.data(), text.size(), "%08X", argb);
  return std::string(text.data(), kColourDigits);
}

std::optional<std::uint32_t> ParseColourText(std::string_view text) {
  // At most eight hex digits, in either case, which is all that fits in 32 bits; for example,
  // "ff0000" gives 0x00FF0000.
  if (text.empty() || text.size() > kColourDigits) return std::nullopt;
  std::uint32_t value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value, 16);
  // Because a parse that stops short of the end is refused, trailing text fails: "0x12" reads the
  // leading 0, stops at the x and returns nullopt.
  if (error != std::errc() || stop != end) return std::nullopt;
  return value;
}

std::string ColourOptionFile() {
  return UserDataFolder() + std::string(kFileName);
}

std::string DefaultColourOptionFile() {
  return DefaultDataFolder() + std::string(kFileName);
}

// When the user file is read, it wins. Otherwise the factory copy is read once and is either
// written to the user path, when the user file is absent, or passed to RestoreDamagedFile, when
// the user file is damaged.
ColourOptions LoadColourOptions() {
  const std::string userFile = ColourOptionFile();
  const UserJsonFile user = ReadUserJsonFile(userFile, HasOptionShape);
  if (user.state == UserFileState::kRead) return OptionsFromDocument(user.value);

  const Json::Value document = ReadJsonFile(DefaultColourOptionFile());
  const bool hasFactory = HasOptionShape(document);
  if (user.state == UserFileState::kDamaged) {
    // The factory text is built only when there is a factory document; otherwise nullopt is passed
    // to RestoreDamagedFile in its place.
    const std::string factoryText = hasFactory ? StyledJsonText(document) : std::string();
    RestoreDamagedFile({FileNoticeKind::kColourOptionsRestored, userFile},
                       hasFactory ? std::optional<std::string_view>(factoryText) : std::nullopt);
  } else if (hasFactory && !WriteJsonFile(userFile, document)) {
    Trace("colour options: the factory copy could not be saved");
  }
  // A damaged user file and a missing one both end here, with blank options, whenever the factory
  // copy has no root object.
  if (!hasFactory) {
    Trace("colour options: no usable factory copy, starting blank");
    return ColourOptions{};
  }
  return OptionsFromDocument(document);
}

bool SaveColourOptions(const ColourOptions& options) {
  const std::string userFile = ColourOptionFile();
  // The file is read again rather than rebuilt, so that members outside the ones set below keep
  // their values.
  UserJsonFile user = ReadUserJsonFile(userFile, HasOptionShape);
  // Damaged since it was read: kept aside before anything replaces it, and never written over.
  if (user.state == UserFileState::kDamaged &&
      SetAsideDamagedFileAndTell({FileNoticeKind::kColourOptionsRestored, userFile}).empty())
    return false;
  Json::Value& document = user.value;
  Json::Value& info = json::MemberForWrite(document, kRootKey);
  Json::Value& presets = json::MemberForWrite(info, kPresetsKey);
  Json::Value& collected = json::MemberForWrite(info, kCollectedKey);
  for (std::size_t i = 0; i < kColourOptionCount; ++i) {
    const auto index = static_cast<std::int64_t>(i);
    // Each slot gets only its colour, and for collected slots its user data; anything else a slot
    // holds is left as it was.
    Json::Value* preset = json::ElementForWrite(presets, index);
    json::MemberForWrite(*preset, kColorKey) = FormatColourText(options.presets[i]);
    Json::Value* slot = json::ElementForWrite(collected, index);
    json::MemberForWrite(*slot, kColorKey) = FormatColourText(options.collected[i].colour);
    json::MemberForWrite(*slot, kUserDataKey) = options.collected[i].userData;
  }
  // The indices are written as given; only the load side range-checks them.
  info[kPresetSelectedKey] = options.presetSelected;
  info[kCollectedSelectedKey] = options.collectedSelected;
  return WriteJsonFile(userFile, document);
}

}  // namespace nimbel
