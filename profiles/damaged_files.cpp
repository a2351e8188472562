#include "profiles/damaged_files.h"

#include <mutex>
#include <set>
#include <utility>

#include "platform/trace.h"
#include "profiles/file_io.h"

namespace nimbel {
namespace {

// The files that stayed in place although damaged: each is read again on every use, and the user has
// heard of it once already.
struct ToldFiles {
  std::mutex mutex;
  std::set<std::string> paths;
};

ToldFiles& Told() {
  static ToldFiles told;
  return told;
}

// True the first time a file left in place is told about in this run; always for a file moved aside,
// which is gone and is told again only when it is damaged anew.
bool FirstTelling(const FileNotice& notice) {
  if (!notice.keptAs.empty()) return true;
  ToldFiles& told = Told();
  std::lock_guard lock(told.mutex);
  return told.paths.insert(notice.file).second;
}

void Tell(FileNotice notice) {
  if (FirstTelling(notice)) PostFileNotice(std::move(notice));
}

}  // namespace

UserJsonFile ReadUserJsonFile(const std::string& path, const DocumentShape& usable) {
  JsonFile read = ReadJsonFileState(path);
  if (IsDamaged(read.state)) return {Json::Value(), UserFileState::kDamaged};
  if (read.state != JsonFileState::kRead) return {Json::Value(), UserFileState::kAbsent};
  if (!usable(read.value)) {
    Trace("not a file of its kind: " + path);
    return {Json::Value(), UserFileState::kDamaged};
  }
  return {std::move(read.value), UserFileState::kRead};
}

std::string SetAsideDamagedFileAndTell(FileNotice notice) {
  return RestoreDamagedFile(std::move(notice), std::nullopt);
}

std::string RestoreDamagedFile(FileNotice notice, std::optional<std::string_view> restored) {
  notice.keptAs = SetAsideDamagedFile(notice.file);
  std::string keptAs = notice.keptAs;
  // The restored file is written only where the damaged one is out of the way.
  if (!keptAs.empty() && restored && !WriteFileAtomically(notice.file, *restored))
    Trace("could not restore " + notice.file);
  Tell(std::move(notice));
  return keptAs;
}

}  // namespace nimbel
