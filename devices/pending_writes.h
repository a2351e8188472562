#pragma once

// What a device has not yet taken of what the program wrote to it, kept across runs. A write that was
// cut short (the device unplugged, its link lost, the program ended) leaves the device holding a torn or
// old copy; the next time the device is reached, what is marked here is written again whole, in order,
// instead of being read back over the profile.

#include <string>

namespace nimbel {

struct PendingWrites {
  // The settings record: written whole, never read back over the profile.
  bool settings = false;
  // The macro image, the key table that names it and the shooting patterns, which the device only
  // gets together and in this order.
  bool macros = false;
  bool keys = false;
  bool patterns = false;

  bool Any() const { return settings || macros || keys || patterns; }
  bool operator==(const PendingWrites&) const = default;
};

// One file holds every device's record under the device's own name. Each store replaces the file
// atomically, so a program ended at any moment leaves the record before or after the change. A file
// that cannot be read counts as nothing pending: the device is read as usual then.
class PendingWritesFile {
 public:
  explicit PendingWritesFile(std::string path) : path_(std::move(path)) {}

  // $XDG_STATE_HOME/Nimbel/pending_writes.json.
  static PendingWritesFile InStateFolder();

  PendingWrites Load(const std::string& device) const;
  // False when the file could not be written; the failure is traced.
  bool Store(const std::string& device, const PendingWrites& pending) const;

 private:
  std::string path_;
};

}  // namespace nimbel
