/*
 * Keeps each device's pending-write flags in one JSON file, as an object of four booleans under
 * the device's name. Load reads the whole file and picks out one device's record. Store reads the
 * file again, changes only that device's record and writes the whole document back, so the other
 * devices' records stay as they were.
 */
#include "devices/pending_writes.h"

#include <filesystem>
#include <system_error>

#include "platform/folders.h"
#include "platform/trace.h"
#include "profiles/json_file.h"

namespace nimbel {
namespace {

constexpr const char* kFileName = "pending_writes.json";
constexpr const char* kSettingsKey = "Settings";
constexpr const char* kMacrosKey = "Macros";
constexpr const char* kKeysKey = "Keys";
constexpr const char* kPatternsKey = "Patterns";

}  // namespace

PendingWritesFile PendingWritesFile::InStateFolder() {
  return PendingWritesFile(UserStateFolder() + kFileName);
}

// The four flags are read each by its own key; the braced values follow the struct's field order
// of settings, macros, keys, patterns.
PendingWrites PendingWritesFile::Load(const std::string& device) const {
  const Json::Value record = json::Member(ReadJsonFile(path_), device.c_str());
  return {json::BoolMember(record, kSettingsKey), json::BoolMember(record, kMacrosKey),
          json::BoolMember(record, kKeysKey), json::BoolMember(record, kPatternsKey)};
}

bool PendingWritesFile::Store(const std::string& device, const PendingWrites& pending) const {
  Json::Value document = ReadJsonFile(path_);
  // A file that could not be read, or that held something other than an object, is started afresh
  // from an empty object before this device's record goes in.
  if (!document.isObject()) document = Json::Value(Json::objectValue);
  if (pending.Any()) {
    Json::Value& record = json::MemberForWrite(document, device.c_str());
    record = Json::Value(Json::objectValue);
    record[kSettingsKey] = pending.settings;
    record[kMacrosKey] = pending.macros;
    record[kKeysKey] = pending.keys;
    record[kPatternsKey] = pending.patterns;
  } else {
    // With nothing pending, the device's entry is dropped rather than stored as four falses, so
    // the file lists only devices that still owe a write.
    document.removeMember(device);
  }
  std::error_code error;
  // The non-throwing overload is used, so a folder that could not be made shows up as the write
  // below failing.
  std::filesystem::create_directories(std::filesystem::path(path_).parent_path(), error);
  if (!WriteJsonFile(path_, document)) {
    Trace("the writes the device has not taken cannot be kept in " + path_);
    return false;
  }
  return true;
}

}  // namespace nimbel
