#pragma once

// Things the user must hear about a data file that Nimbel found damaged and replaced. The profiles layer
// posts them wherever it meets the damage (often before any window exists); the interface takes them out
// and shows each one once.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace nimbel {

enum class FileNoticeKind {
  // A profile could not be read; its device's factory settings took its place.
  kProfileRestored,
  // A profile damaged since it was loaded; the settings in use were saved in its place.
  kProfileReplaced,
  // A profile list could not be read; the profile files of its folder were listed again.
  kListRebuilt,
  // The audio-lighting styles could not be read; the factory styles took their place.
  kStylesRestored,
  // A macro library could not be read; the macro files of its folder were listed again.
  kMacroLibraryRebuilt,
  // A macro file could not be read; the macro is empty.
  kMacroEmptied,
  // A macro file held more than a macro holds; the actions past the limit were left out.
  kMacroCut,
  // Some actions of a macro file could not be read and were left out (count: how many).
  kMacroActionsSkipped,
  // A shooting pattern could not be read; its factory pattern took its place.
  kPatternRestored,
  // A light list could not be read; no custom light effect is offered until one is made.
  kLightListSetAside,
  // The colour options could not be read; the factory colours took their place.
  kColourOptionsRestored,
};

struct FileNotice {
  FileNoticeKind kind;
  // The damaged file, and where it was kept (empty when it could not be moved aside).
  std::string file;
  std::string keptAs = {};
  // kListRebuilt, kMacroLibraryRebuilt: how many entries the rebuilt list holds;
  // kMacroActionsSkipped: how many actions were left out.
  std::size_t count = 0;
};

// Thread-safe. The listener (if any) is called after each post, on the posting thread.
void PostFileNotice(FileNotice notice);
std::vector<FileNotice> TakeFileNotices();
void SetFileNoticeListener(std::function<void()> listener);

}  // namespace nimbel
