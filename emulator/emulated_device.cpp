/*
 * Carries out one output report at a time under one mutex: HandleOutputReport checks the report's
 * size and id, takes the next injected fault, logs the request, has Answer build the reply and
 * then shapes what the wire returns according to that fault. Answer either reports the receiver's
 * link as down, applies a forced status, returns the framing check's status or runs the firmware.
 * Firmware changes made by Execute, ApplyNotification and ResetKeptMemory are each followed by
 * SaveCommittedMemory while the lock is still held, so the store receives saves in the order of
 * the changes.
 */
#include "emulator/emulated_device.h"

#include <algorithm>
#include <optional>

#include "emulator/command_frame.h"

namespace nimbel::emulator {
namespace {

// XORed into the reply's high checksum byte for BadCrc, which flips every bit of that byte and
// leaves the low byte matching.
constexpr std::uint8_t kChecksumCorruption = 0xFF;

// A reply to some other command, as a device sends when an earlier exchange left one behind.
CommandFrame StaleCopy(const CommandFrame& reply, Path path) {
  constexpr auto kBegin = static_cast<std::uint8_t>(Command::BeginSession);
  constexpr auto kEnd = static_cast<std::uint8_t>(Command::EndSession);
  CommandFrame stale = reply;
  // BeginSession becomes EndSession and any other command becomes BeginSession, so the stale
  // copy's command byte never equals the real reply's; status Ok and a fresh seal leave the
  // command byte as the only mismatch.
  stale[kCommandByte] = reply[kCommandByte] == kBegin ? kEnd : kBegin;
  stale[kStatusByte] = static_cast<std::uint8_t>(Status::Ok);
  SealReply(stale, path);
  return stale;
}

// Only the two refusing faults force a status; with one, Answer skips both the framing check and
// the firmware.
std::optional<Status> ForcedStatus(std::optional<Fault> fault) {
  if (fault == Fault::StatusFF) return Status::Rejected;
  if (fault == Fault::StatusFE) return Status::OutOfRange;
  return std::nullopt;
}

}  // namespace

EmulatedDevice::EmulatedDevice(std::unique_ptr<DeviceFirmware> firmware) : firmware_(std::move(firmware)) {}

EmulatedDevice::~EmulatedDevice() = default;

void EmulatedDevice::SetLinked(bool linked) {
  std::lock_guard lock(mutex_);
  linked_ = linked;
}

bool EmulatedDevice::IsLinked() const {
  std::lock_guard lock(mutex_);
  return linked_;
}

void EmulatedDevice::InjectFaults(std::span<const Fault> faults) {
  std::lock_guard lock(mutex_);
  // Appended behind faults already queued; TakeFault consumes them front first, one per request.
  faults_.insert(faults_.end(), faults.begin(), faults.end());
}

void EmulatedDevice::InjectFaultAtCommand(std::uint8_t command, std::size_t skipped, Fault fault) {
  std::lock_guard lock(mutex_);
  commandFaults_.push_back({command, skipped, fault});
}

std::size_t EmulatedDevice::PendingFaults() const {
  std::lock_guard lock(mutex_);
  return faults_.size() + commandFaults_.size();
}

std::optional<Fault> EmulatedDevice::TakeFault(const CommandFrame& request) {
  // A queued fault takes the request without advancing any command fault's skip count.
  if (!faults_.empty()) {
    const Fault fault = faults_.front();
    faults_.pop_front();
    return fault;
  }
  for (auto entry = commandFaults_.begin(); entry != commandFaults_.end(); ++entry) {
    if (entry->command != request[kCommandByte]) continue;
    // Only the first entry matching the command is looked at, so with skipped = 2 the third
    // request of that command gets the fault and a later entry for the same command waits until
    // this one is gone.
    if (entry->skipped > 0) {
      --entry->skipped;
      return std::nullopt;
    }
    const Fault fault = entry->fault;
    // Returning right after erase keeps the invalidated iterator from being used.
    commandFaults_.erase(entry);
    return fault;
  }
  return std::nullopt;
}

std::vector<ReceivedRequest> EmulatedDevice::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void EmulatedDevice::ClearRequests() {
  std::lock_guard lock(mutex_);
  requests_.clear();
}

void EmulatedDevice::SetReportLatency(std::chrono::microseconds latency) {
  std::lock_guard lock(mutex_);
  latency_ = latency;
}

void EmulatedDevice::WaitReportLatency() {
  std::unique_lock lock(mutex_);
  if (latency_.count() <= 0) return;
  // The predicate ends the wait early once Shutdown sets shutdown_; the mutex is released while
  // waiting, so other calls proceed.
  shutdownSignal_.wait_for(lock, latency_, [this] { return shutdown_; });
}

void EmulatedDevice::Shutdown() {
  {
    std::lock_guard lock(mutex_);
    shutdown_ = true;
    // With zero latency every later WaitReportLatency returns at the check above.
    latency_ = std::chrono::microseconds{0};
  }
  shutdownSignal_.notify_all();
}

void EmulatedDevice::KeepMemoryIn(std::shared_ptr<MemoryStore> store, std::string name) {
  // Loaded before the lock is taken; an image OpenMemoryImage rejects is dropped, and the store is
  // kept for later saves either way.
  std::optional<std::vector<std::uint8_t>> image = store->Load(name);
  std::lock_guard lock(mutex_);
  if (image) {
    if (const auto memory = OpenMemoryImage(*image)) firmware_->RestoreKeptMemory(*memory);
  }
  memoryStore_ = std::move(store);
  memoryName_ = std::move(name);
}

void EmulatedDevice::RestoreFactoryMemory() {
  std::lock_guard lock(mutex_);
  firmware_->ResetKeptMemory();
  SaveCommittedMemory();
}

void EmulatedDevice::SaveCommittedMemory() {
  // The committed flag is taken even without a store, so a change made before KeepMemoryIn is
  // never saved later.
  if (firmware_->TakeCommittedChange() && memoryStore_)
    memoryStore_->Save(memoryName_, SealMemoryImage(firmware_->KeptMemory()));
}

void EmulatedDevice::AddPort(std::shared_ptr<NotificationPort> port) {
  std::lock_guard lock(mutex_);
  ports_.push_back(std::move(port));
}

void EmulatedDevice::RemovePort(const std::shared_ptr<NotificationPort>& port) {
  std::lock_guard lock(mutex_);
  std::erase(ports_, port);
}

void EmulatedDevice::SendNotification(std::uint16_t value) {
  std::vector<std::shared_ptr<NotificationPort>> ports;
  {
    std::lock_guard lock(mutex_);
    firmware_->ApplyNotification(value);
    SaveCommittedMemory();
    // Ports are copied under the lock so the loop below can run without it.
    ports = ports_;
  }
  // Sent without the lock: a port hands the report to the bus, which may be calling into this device.
  for (const auto& port : ports) port->SendNotification(value);
}

WireResponse EmulatedDevice::HandleOutputReport(std::span<const std::uint8_t> report, Path path) {
  WireResponse response;
  // A report of the wrong size or id fails the write before any fault is taken or anything is
  // logged.
  if (report.size() != kCommandReportSize || report[kReportIdByte] != kCommandReportId) {
    response.accepted = false;
    return response;
  }
  CommandFrame request{};
  std::copy(report.begin(), report.end(), request.begin());

  std::lock_guard lock(mutex_);
  const std::optional<Fault> fault = TakeFault(request);
  // Returning before the log keeps a refused write out of Requests, as if nothing arrived.
  if (fault == Fault::WriteFails) {
    response.accepted = false;
    return response;
  }
  // Cleared before Answer, so this very request through the receiver is already answered as
  // unreachable, while the direct path is answered normally; the link stays off afterwards.
  if (fault == Fault::LinkLost) linked_ = false;
  requests_.push_back({request, path == Path::Receiver});
  // Answer runs for every fault but WriteFails, so NoReply, TwoStaleReplies and UnplugDuringReply
  // still carry out the request.
  CommandFrame reply = Answer(request, path, ForcedStatus(fault));
  if (!fault) {
    response.replies = {reply};
    return response;
  }
  switch (*fault) {
    case Fault::NoReply:
      break;
    case Fault::StaleThenEcho:
      response.replies = {StaleCopy(reply, path), reply};
      break;
    case Fault::TwoStaleReplies:
      response.replies = {StaleCopy(reply, path), StaleCopy(reply, path)};
      break;
    case Fault::BadCrc:
      reply[kChecksumHighByte] ^= kChecksumCorruption;
      response.replies = {reply};
      break;
    case Fault::UnplugDuringReply:
      // No replies are sent; the unplug alone ends the exchange.
      response.unplugAfterReplies = true;
      break;
    case Fault::StatusFF:
    case Fault::StatusFE:
    case Fault::WriteFails:
    case Fault::LinkLost:
      response.replies = {reply};
      break;
  }
  return response;
}

CommandFrame EmulatedDevice::Answer(const CommandFrame& request, Path path, std::optional<Status> forced) {
  CommandFrame reply{};
  reply[kReportIdByte] = kCommandReportId;
  // Copies the bytes from the command byte up to, not including, the status byte, so the reply
  // echoes the request's header.
  std::copy_n(request.begin() + kCommandByte, kStatusByte - kCommandByte, reply.begin() + kCommandByte);
  // Unreachable: the echo byte is replaced and the status byte stays 0; neither framing nor
  // firmware is consulted.
  if (path == Path::Receiver && !linked_) {
    reply[kCommandByte] = kUnreachableEcho;
    SealReply(reply, path);
    return reply;
  }
  // An empty result from CheckFraming is what lets the firmware run.
  std::optional<Status> status = forced ? forced : CheckFraming(request, path);
  if (!status) {
    const CommandRequest command{request[kCommandByte], request[kLengthByte],
                                 ReadLe16(request, kOffsetLowByte), std::span(request).subspan(kDataByte),
                                 path};
    // The firmware writes its answer into the reply's data area, at most kMaxDataLength bytes from
    // kDataByte.
    status = firmware_->Execute(command, std::span(reply).subspan<kDataByte, kMaxDataLength>());
    SaveCommittedMemory();
  }
  reply[kStatusByte] = static_cast<std::uint8_t>(*status);
  SealReply(reply, path);
  return reply;
}

}  // namespace nimbel::emulator
