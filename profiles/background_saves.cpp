#include "profiles/background_saves.h"

#include <algorithm>
#include <atomic>

namespace nimbel {
namespace {

// A program that never saves in the background (a tool, a fuzz target) never starts the writer: the
// file functions ask only a writer that exists.
std::atomic<BackgroundSaves*> started{nullptr};

}  // namespace

BackgroundSaves& BackgroundSaves::Instance() {
  static BackgroundSaves saves;
  [[maybe_unused]] static const bool known = (started = &saves, true);
  return saves;
}

BackgroundSaves::BackgroundSaves() : thread_([this] { Run(); }) {}

BackgroundSaves::~BackgroundSaves() {
  BackgroundSaves* self = this;
  started.compare_exchange_strong(self, nullptr);
  // The saves still waiting are written before the thread ends: each holds an edit the user made.
  Flush();
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void BackgroundSaves::Post(const std::string& path, Save save) {
  {
    std::lock_guard lock(mutex_);
    const auto waiting = std::find_if(queue_.begin(), queue_.end(),
                                      [&](const Pending& pending) { return pending.path == path; });
    if (waiting != queue_.end()) {
      waiting->save = std::move(save);
    } else {
      queue_.push_back({path, std::move(save)});
    }
  }
  changed_.notify_all();
}

bool BackgroundSaves::Busy(const std::string& path) const {
  return running_ == path || std::any_of(queue_.begin(), queue_.end(),
                                         [&](const Pending& pending) { return pending.path == path; });
}

void BackgroundSaves::Wait(const std::string& path) {
  if (std::this_thread::get_id() == thread_.get_id()) return;
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return !Busy(path); });
}

void BackgroundSaves::Flush() {
  if (std::this_thread::get_id() == thread_.get_id()) return;
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return queue_.empty() && running_.empty(); });
}

void BackgroundSaves::Run() {
  std::unique_lock lock(mutex_);
  while (true) {
    changed_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    // The destructor flushed first: stopping comes only with an empty queue.
    if (queue_.empty()) return;
    Pending next = std::move(queue_.front());
    queue_.pop_front();
    running_ = next.path;
    lock.unlock();
    next.save();
    // The save's captures (a copy of the document) go outside the lock.
    next = {};
    lock.lock();
    running_.clear();
    changed_.notify_all();
  }
}

void WaitForBackgroundSave(const std::string& path) {
  if (BackgroundSaves* saves = started.load()) saves->Wait(path);
}

}  // namespace nimbel
