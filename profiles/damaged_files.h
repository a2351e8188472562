#pragma once

// The one rule for a user file that Nimbel could not read whole, whatever its kind: it is never replaced
// or written over silently. The file is moved aside as "NAME.broken-<time>" (a link is moved as a link,
// so what it points to is never touched), what restores it takes its place, and the user is told once.

#include <json/value.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "profiles/file_notices.h"
#include "profiles/json_file.h"

namespace nimbel {

// A user's JSON file as a reader that takes documents of one shape sees it.
enum class UserFileState {
  kRead,
  // Missing, empty, or no file (a folder, a FIFO): nothing the user could recover.
  kAbsent,
  // Too large, not JSON (truncated, nested past the reader's limit), or JSON of another shape.
  kDamaged,
};

struct UserJsonFile {
  // Null unless kRead.
  Json::Value value;
  UserFileState state = UserFileState::kAbsent;
};

using DocumentShape = std::function<bool(const Json::Value& document)>;

UserJsonFile ReadUserJsonFile(const std::string& path, const DocumentShape& usable);

// Moves notice.file aside and posts the notice with keptAs filled in. A file that could not be moved is
// left as it is, and its reader must not write over it; the user then hears of it once per run however
// often it is read. Returns where the file was kept, empty when it was not moved.
std::string SetAsideDamagedFileAndTell(FileNotice notice);

// SetAsideDamagedFileAndTell, with `restored` written in the file's place once it was moved (nullopt
// leaves the place empty: the reader starts from no file). Returns where the file was kept.
std::string RestoreDamagedFile(FileNotice notice, std::optional<std::string_view> restored);

}  // namespace nimbel
