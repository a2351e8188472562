#pragma once

// Saves that leave the UI thread. One writer thread writes them in the order their files were first
// asked for; each file has at most one save waiting, and a newer save of the same file takes its place
// (the latest content wins), so a flood of edits costs the disk one write per round of the writer
// rather than one per edit, and nothing queues without bound.
//
// A save is still the atomic write of WriteFileAtomically. Every read and write of a file through
// file_io waits for that file's save first, so whoever reads a file reads what was last asked to be
// saved; Flush waits for all of them (at exit, so that no edit is lost).

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace nimbel {

class BackgroundSaves {
 public:
  // Writes the file, on the writer thread, and tells whoever asked how it went. A save that a newer save
  // of the same file replaced before it ran is dropped without a call.
  using Save = std::function<void()>;

  // The process's writer, started on first use: the one the file functions wait for. Any writer's
  // destructor writes what is still waiting.
  static BackgroundSaves& Instance();

  BackgroundSaves();
  ~BackgroundSaves();
  BackgroundSaves(const BackgroundSaves&) = delete;
  BackgroundSaves& operator=(const BackgroundSaves&) = delete;

  void Post(const std::string& path, Save save);
  // Returns once no save of `path` waits or runs. Called on the writer thread (by a save itself), it
  // returns at once.
  void Wait(const std::string& path);
  // Returns once every save asked for before the call has been written.
  void Flush();

 private:
  struct Pending {
    std::string path;
    Save save;
  };

  void Run();
  bool Busy(const std::string& path) const;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Pending> queue_;
  // The file the writer is saving now; empty while it waits.
  std::string running_;
  bool stopping_ = false;
  std::thread thread_;
};

// BackgroundSaves::Instance().Wait(path) once the writer exists, for the file functions.
void WaitForBackgroundSave(const std::string& path);

}  // namespace nimbel
