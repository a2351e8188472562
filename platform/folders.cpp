/*
 * Builds the folder paths the program uses from the environment. User data and state folders sit
 * under the XDG base folders, falling back to the home folder and then /tmp. Factory data comes
 * from an override variable, the executable's folder or an installed share folder. Every result
 * ends in '/', and only the user data folders are created here; a failed creation is only traced.
 */
#include "platform/folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/trace.h"

namespace nimbel {
namespace {

constexpr std::string_view kApplicationFolder = "Nimbel";
constexpr std::string_view kDefaultDataName = "DefaultData";
// Relative to the executable's folder when Nimbel is installed under a prefix (bin/ and share/ siblings).
constexpr std::string_view kInstalledDefaultData = "../share/nimbel/DefaultData";
constexpr const char* kDefaultDataOverride = "NIMBEL_DEFAULT_DATA";

// The slash is added only when missing, so "/home/a" and "/home/a/" both give "/home/a/", and an
// empty path gives "/".
std::string WithTrailingSlash(std::string path) {
  if (path.empty() || path.back() != '/') path.push_back('/');
  return path;
}

std::string HomeFolder() {
  // An empty HOME counts as unset and falls through to the password database.
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') return home;
  if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr)
    return entry->pw_dir;
  return "/tmp";
}

// XDG says a relative XDG_DATA_HOME is invalid and must be ignored.
std::string DataHome() {
  // Only a value starting with '/' is taken; a value like "data" falls back to ~/.local/share.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/') return xdg;
  return WithTrailingSlash(HomeFolder()) + ".local/share";
}

std::string StateHome() {
  if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg != nullptr && xdg[0] == '/') return xdg;
  return WithTrailingSlash(HomeFolder()) + ".local/state";
}

void EnsureFolder(const std::string& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) Trace("cannot create folder " + folder + ": " + error.message());
}

std::string ExecutableFolder() {
  std::error_code error;
  // When the link cannot be read, "./" is used, so defaults resolve against the working directory.
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return "./";
  return WithTrailingSlash(exe.parent_path().string());
}

}  // namespace

std::string UserDataFolder() {
  std::string folder = WithTrailingSlash(DataHome()) + std::string(kApplicationFolder) + '/';
  EnsureFolder(folder);
  return folder;
}

std::string DeviceDataFolder(std::string_view kindFolder) {
  std::string folder = UserDataFolder() + std::string(kindFolder) + '/';
  EnsureFolder(folder);
  return folder;
}

std::string UserStateFolder() {
  return WithTrailingSlash(StateHome()) + std::string(kApplicationFolder) + '/';
}

std::string DefaultDataFolder() {
  if (const char* overridden = std::getenv(kDefaultDataOverride);
      overridden != nullptr && overridden[0] != '\0') {
    return WithTrailingSlash(overridden);
  }
  const std::string exeFolder = ExecutableFolder();
  const std::string beside = exeFolder + std::string(kDefaultDataName) + '/';
  const std::string installed = exeFolder + std::string(kInstalledDefaultData) + '/';
  std::error_code error;
  // The installed folder is chosen only when DefaultData is missing beside the executable and the
  // installed one exists; otherwise the beside path is returned even if it is absent.
  if (!std::filesystem::is_directory(beside, error) && std::filesystem::is_directory(installed, error)) {
    return installed;
  }
  return beside;
}

}  // namespace nimbel
