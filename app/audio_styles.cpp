#include "app/audio_styles.h"

#include <json/value.h>

#include "profiles/damaged_files.h"
#include "profiles/file_io.h"
#include "profiles/json_file.h"

namespace nimbel {

bool EnsureAudioStylesFile(const std::string& userFolder, const std::string& defaultFolder) {
  // Start-up is the one time the user folder is opened; a save killed mid-way left its temporary here.
  RemoveStaleTemporaries(userFolder);
  const std::string userFile = userFolder + kAudioStylesFile;
  // The styles are an object, as the factory file is; anything else holds no style a reader could use.
  const UserJsonFile user =
      ReadUserJsonFile(userFile, [](const Json::Value& document) { return document.isObject(); });
  if (user.state == UserFileState::kRead) return true;
  if (user.state == UserFileState::kAbsent) return ResetAudioStylesFile(userFolder, defaultFolder);
  // The user's own styles may still be recovered from the damaged file; it is kept and the user told.
  if (SetAsideDamagedFileAndTell({FileNoticeKind::kStylesRestored, userFile}).empty()) return false;
  return ResetAudioStylesFile(userFolder, defaultFolder);
}

bool ResetAudioStylesFile(const std::string& userFolder, const std::string& defaultFolder) {
  const Json::Value factory = ReadJsonFile(defaultFolder + kAudioStylesFile);
  if (factory.isNull()) return false;
  return WriteJsonFile(userFolder + kAudioStylesFile, factory);
}

}  // namespace nimbel
