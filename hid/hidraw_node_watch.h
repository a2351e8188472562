#pragma once

// Tells when hidraw nodes appear in, leave or change their permissions in a device folder (/dev), by
// inotify. It stands in for udev's announcements where no udev daemon runs (containers, minimal systems),
// so detection still waits for a change instead of looking every 100 ms. Only hidraw nodes wake it: the
// rest of the folder's traffic (terminals, loop devices) is read and let go.

#include <filesystem>
#include <memory>

#include "hid/hid_backend.h"

namespace nimbel {

class HidrawNodeWatch final : public HidChangeWatch {
 public:
  // nullptr when the folder cannot be watched.
  static std::unique_ptr<HidrawNodeWatch> Create(const std::filesystem::path& devRoot);

  ~HidrawNodeWatch() override;
  HidrawNodeWatch(const HidrawNodeWatch&) = delete;
  HidrawNodeWatch& operator=(const HidrawNodeWatch&) = delete;

  WaitResult Wait(int timeoutMs, const AbortEvent& cancel) override;

 private:
  explicit HidrawNodeWatch(int fd) : fd_(fd) {}

  enum class Drained { kNothingOfOurs, kHidrawChanged, kWatchGone };
  // Reads every queued event; the fd does not block, so this ends when nothing more is queued.
  Drained Drain();

  int fd_;
};

}  // namespace nimbel
