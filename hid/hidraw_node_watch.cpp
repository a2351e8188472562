#include "hid/hidraw_node_watch.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace nimbel {
namespace {

constexpr std::string_view kHidrawPrefix = "hidraw";
// Arrival, removal, renames into and out of the folder, and the permission change that a device
// manager without udev makes after the node exists.
constexpr std::uint32_t kWatchedChanges =
    IN_CREATE | IN_DELETE | IN_ATTRIB | IN_MOVED_TO | IN_MOVED_FROM | IN_ONLYDIR;
// The folder itself went away (or was unmounted): nothing more will be told.
constexpr std::uint32_t kWatchEnded = IN_IGNORED | IN_DELETE_SELF | IN_UNMOUNT;
// Several plugs' worth of events per read; a longer queue is read in more rounds.
constexpr std::size_t kReadBufferSize = 16 * (sizeof(inotify_event) + NAME_MAX + 1);

// `name` is the event's name field, `length` its padded length (0: the event is about the folder).
bool NamesHidrawNode(const char* name, std::uint32_t length) {
  return std::string_view(name, strnlen(name, length)).starts_with(kHidrawPrefix);
}

}  // namespace

std::unique_ptr<HidrawNodeWatch> HidrawNodeWatch::Create(const std::filesystem::path& devRoot) {
  const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd < 0) return nullptr;
  if (inotify_add_watch(fd, devRoot.c_str(), kWatchedChanges) < 0) {
    close(fd);
    return nullptr;
  }
  return std::unique_ptr<HidrawNodeWatch>(new HidrawNodeWatch(fd));
}

HidrawNodeWatch::~HidrawNodeWatch() {
  close(fd_);
}

WaitResult HidrawNodeWatch::Wait(int timeoutMs, const AbortEvent& cancel) {
  const TransferDeadline deadline(timeoutMs);
  for (;;) {
    const WaitResult result = WaitForFd(fd_, POLLIN, cancel, deadline);
    if (result != WaitResult::Ready) return result;
    switch (Drain()) {
      case Drained::kHidrawChanged:
        return WaitResult::Ready;
      case Drained::kWatchGone:
        return WaitResult::Failed;
      case Drained::kNothingOfOurs:
        break;
    }
  }
}

HidrawNodeWatch::Drained HidrawNodeWatch::Drain() {
  alignas(inotify_event) char buffer[kReadBufferSize];
  Drained drained = Drained::kNothingOfOurs;
  for (;;) {
    const ssize_t length = read(fd_, buffer, sizeof buffer);
    if (length < 0 && errno == EINTR) continue;
    if (length < 0 && errno == EAGAIN) return drained;
    if (length <= 0) return Drained::kWatchGone;
    const auto bytes = static_cast<std::size_t>(length);
    for (std::size_t offset = 0; offset + sizeof(inotify_event) <= bytes;) {
      inotify_event event{};
      std::memcpy(&event, buffer + offset, sizeof event);
      const char* name = buffer + offset + sizeof event;
      offset += sizeof event + event.len;
      if ((event.mask & kWatchEnded) != 0) return Drained::kWatchGone;
      // Lost events may have named a hidraw node: one look finds whatever they were about.
      const bool ours = event.len > 0 && offset <= bytes && NamesHidrawNode(name, event.len);
      if ((event.mask & IN_Q_OVERFLOW) != 0 || ours) drained = Drained::kHidrawChanged;
    }
  }
}

}  // namespace nimbel
