// The emulated devices driven with raw command reports through the virtual bus, as the host's command
// channel and notification listeners meet them.
//
// The emulator hands its replies to the bus before the host's write returns, so reports still missing
// after a write are never coming: reads that expect nothing use a zero time limit, reads that expect a
// report a generous one that only bounds a failure.

#include "emulator/emulator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "emulator/memory_store.h"
#include "hid/hid_backend.h"
#include "hid/hid_device.h"
#include "hid/report_descriptor.h"
#include "protocol/checksum.h"
#include "protocol/command_report.h"
#include "protocol/command_set.h"
#include "tests/support/emulated_paths.h"

namespace nimbel::emulator {
namespace {

using Frame = std::array<std::uint8_t, 64>;

// Passed both as the time limit of every host write and of every read that expects a report, so
// one value bounds a stuck exchange on either side.
constexpr int kReplyLimitMs = 5000;
// A zero limit makes a read return at once with whatever report is already queued, so a loop over
// such reads drains the queue and stops at the first empty read.
constexpr int kNothingMoreMs = 0;

namespace byte = command_report_byte;
// No command of the firmware has this byte.
constexpr auto kUnknownCommand = static_cast<CommandCode>(0x04);
// Any status other than the two refusals is success; the firmware answers 0.
constexpr std::uint8_t kStatusOk = 0x00;
// Command bytes as they come back in byte 3 of a reply, compared directly in the fault cases.
constexpr std::uint8_t kBegin = ToByte(CommandCode::BeginSession);
constexpr std::uint8_t kWrite = ToByte(CommandCode::WriteMemory);
// Absolute position of the link state in a QueryLink reply: the report's data start plus the index
// inside the data.
constexpr std::size_t kLinkStateByte = byte::kData + kLinkStateDataIndex;

// Product ids under which the bus lists the three emulated products; FindPath matches on them.
constexpr std::uint16_t kCablePid = 0x226E;
constexpr std::uint16_t kReceiverPid = 0x22B5;
constexpr std::uint16_t kReceiver2Pid = 0x2260;

// Address of one HID collection on the virtual bus, as the three values that
// test_support::FindCollectionPath matches on.
struct CollectionAt {
  std::uint16_t pid;
  std::uint8_t mi;
  std::uint8_t col;
};
// Each product has one collection for command reports and one for notifications; the second
// receiver's pair sits under a second value of 0 and other collection numbers.
constexpr CollectionAt kCableCommand{kCablePid, 1, 2};
constexpr CollectionAt kCableNotification{kCablePid, 1, 3};
constexpr CollectionAt kReceiverCommand{kReceiverPid, 1, 4};
constexpr CollectionAt kReceiverNotification{kReceiverPid, 1, 3};
constexpr CollectionAt kReceiver2Command{kReceiver2Pid, 0, 5};
constexpr CollectionAt kReceiver2Notification{kReceiver2Pid, 0, 4};

// A request as the host builds it: the sum over bytes 3..63, then, through the receiver, byte 32 = 2.
Frame Request(CommandCode command, std::uint8_t length, std::uint16_t offset, bool receiver,
              std::vector<std::uint8_t> data = {}) {
  // Zero-initialised, because the sum runs over bytes 3..63 and every unused byte must be 0 for
  // the host and emulator to agree on it.
  Frame frame{};
  frame[byte::kReportId] = kCommandReportId;
  frame[byte::kCommand] = ToByte(command);
  frame[byte::kLength] = length;
  // Offsets go little-endian: offset 2 * 96 = 192 gives low byte 0xC0 and high byte 0x00, and
  // 0xFFFF gives 0xFF twice.
  frame[byte::kOffsetLow] = static_cast<std::uint8_t>(offset & 0xFF);
  frame[byte::kOffsetHigh] = static_cast<std::uint8_t>(offset >> 8);
  std::copy(data.begin(), data.end(), frame.begin() + byte::kData);
  // The sum is taken once header and data are in place but before the receiver mark is set, so the
  // mark stays out of the sum; ReceiverSumLeavesOutItsMarkerByte depends on this order.
  const std::uint16_t sum = CommandSum(frame);
  frame[byte::kChecksumLow] = static_cast<std::uint8_t>(sum & 0xFF);
  frame[byte::kChecksumHigh] = static_cast<std::uint8_t>(sum >> 8);
  // Set after the data copy, so a data byte that lands on byte 32 is replaced by the mark value.
  if (receiver) frame[byte::kReceiverMark] = kReceiverMarkValue;
  return frame;
}

// A light frame through the receiver: the CRC of bytes 3..31 replaces the sum.
Frame LightFrame(std::vector<std::uint8_t> data) {
  // Built without the receiver mark, then the CRC of bytes 3..31 overwrites the two sum bytes;
  // byte 32 lies outside what the CRC covers.
  Frame frame =
      Request(CommandCode::StreamLightFrame, static_cast<std::uint8_t>(data.size()), 0, false, data);
  const std::uint16_t crc = LightFrameCrc(frame);
  frame[1] = static_cast<std::uint8_t>(crc & 0xFF);
  frame[2] = static_cast<std::uint8_t>(crc >> 8);
  return frame;
}

// Bytes 1 and 2 read little-endian; the same helper checks a stored sum or a stored CRC, depending
// on which function it is compared with.
std::uint16_t StoredChecksum(const Frame& frame) {
  return static_cast<std::uint16_t>(frame[1] | frame[2] << 8);
}

// An empty path from FindCollectionPath means the bus lists no such collection, for instance after
// an unplug; it becomes nullopt so callers can test the result with !.
std::optional<std::string> FindPath(VirtualHidBus& bus, CollectionAt at) {
  std::string path = test_support::FindCollectionPath(bus, {at.pid, at.mi, at.col});
  if (path.empty()) return std::nullopt;
  return path;
}

// Each test gets its own emulator and installs its bus as the process-wide HID backend, so every
// HidDevice opened in the test talks to that bus.
class EmulatorTest : public ::testing::Test {
 protected:
  void SetUp() override { InstallHidBackend(emulator_.Bus()); }
  // Uninstalls the backend before the emulator member is destroyed, so no later test opens devices
  // through a bus that no longer exists.
  void TearDown() override { InstallHidBackend(nullptr); }

  // Returns nullptr both when the collection is not on the bus and when opening it fails; tests
  // ASSERT_TRUE on the result before using it.
  std::unique_ptr<HidDevice> Open(CollectionAt at) {
    const auto path = FindPath(*emulator_.Bus(), at);
    if (!path) return nullptr;
    auto device = std::make_unique<HidDevice>();
    if (!device->Open(*path, kHidReadWrite)) return nullptr;
    return device;
  }

  // Only success counts; the number of bytes written is not checked.
  static bool Write(HidDevice& device, const Frame& request) {
    std::size_t written = 0;
    return device.WriteReport(request, written, kReplyLimitMs);
  }

  // A read that returns fewer than 64 bytes counts as no reply, so a returned frame is always a
  // whole report.
  static std::optional<Frame> Read(HidDevice& device, int limitMs) {
    Frame reply{};
    std::size_t read = 0;
    if (!device.ReadReport(reply, read, limitMs) || read != reply.size()) return std::nullopt;
    return reply;
  }

  // Every report the device sent for one request.
  static std::vector<Frame> Replies(HidDevice& device, const Frame& request) {
    // An empty result covers both a refused write and a write with no answer;
    // FaultsApplyToTheNextRequestsInOrder uses this to see WriteFails and NoReply alike.
    std::vector<Frame> replies;
    if (!Write(device, request)) return replies;
    while (auto reply = Read(device, kNothingMoreMs)) replies.push_back(*reply);
    return replies;
  }

  // Expectation failures are recorded but the test goes on; with no reply it returns an all-zero
  // frame, so the caller's own checks on status or command also fail instead of reading garbage.
  static Frame Exchange(HidDevice& device, const Frame& request) {
    EXPECT_TRUE(Write(device, request));
    const auto reply = Read(device, kReplyLimitMs);
    EXPECT_TRUE(reply.has_value());
    return reply.value_or(Frame{});
  }

  // A chunked read of `length` bytes at `base`, `chunk` bytes per report, as the host's commands do.
  static std::vector<std::uint8_t> ChunkedRead(HidDevice& device, CommandCode command, std::size_t length,
                                               std::uint16_t base, std::size_t chunk, bool receiver) {
    std::vector<std::uint8_t> bytes;
    // Each pass asks for at most `chunk` bytes at base + at: 85 bytes in chunks of 24 go out as
    // 24, 24, 24 and 13 at offsets base, base + 24, base + 48 and base + 72.
    for (std::size_t at = 0; at < length; at += chunk) {
      const auto n = static_cast<std::uint8_t>(std::min(chunk, length - at));
      const Frame reply =
          Exchange(device, Request(command, n, static_cast<std::uint16_t>(base + at), receiver));
      EXPECT_EQ(reply[byte::kStatus], kStatusOk);
      // Reply data starts at report byte 8, and only the n bytes asked for are kept.
      bytes.insert(bytes.end(), reply.begin() + 8, reply.begin() + 8 + n);
    }
    return bytes;
  }

  static void ChunkedWrite(HidDevice& device, CommandCode command, std::span<const std::uint8_t> bytes,
                           std::uint16_t base, std::size_t chunk, bool receiver) {
    // 300 bytes in chunks of 56 go out as five requests of 56 and one of 20; the chunk size also
    // becomes each request's length byte.
    for (std::size_t at = 0; at < bytes.size(); at += chunk) {
      const std::size_t n = std::min(chunk, bytes.size() - at);
      std::vector<std::uint8_t> data(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                     bytes.begin() + static_cast<std::ptrdiff_t>(at + n));
      const Frame reply = Exchange(device, Request(command, static_cast<std::uint8_t>(n),
                                                   static_cast<std::uint16_t>(base + at), receiver, data));
      EXPECT_EQ(reply[byte::kStatus], kStatusOk);
    }
  }

  // Constructed fresh for each test, so no plugged product, stored memory or injected fault
  // carries over between tests.
  DeviceEmulator emulator_;
};

// --- the interfaces of the supported-interface table ---------------------------------------------------

struct ProductCase {
  // Shown as the suffix of the parameterised test's name.
  const char* name;
  // Member function of DeviceEmulator that plugs this product; called with default MouseOptions.
  EmulatedMouse& (DeviceEmulator::*plug)(const MouseOptions&);
  CollectionAt command;
  CollectionAt notification;
};

class ProductTest : public EmulatorTest, public ::testing::WithParamInterface<ProductCase> {};

TEST_P(ProductTest, CommandAndNotificationCollectionsSitWhereTheTableLooks) {
  (emulator_.*GetParam().plug)({});
  auto command = Open(GetParam().command);
  auto notification = Open(GetParam().notification);
  // Both collections of the product must be on the bus before any attribute is read.
  ASSERT_TRUE(command && notification);

  EXPECT_EQ(command->Attributes().vendorId, 0x320F);
  EXPECT_EQ(command->UsagePage(), 0xFF1C);
  EXPECT_EQ(command->Usage(), 0x0092);
  // Report lengths are indexed by report type; 64 in each direction matches Frame, so Write and
  // Read move whole frames.
  EXPECT_EQ(command->Capabilities()->reportByteLength[static_cast<int>(HidReportType::Input)], 64);
  EXPECT_EQ(command->Capabilities()->reportByteLength[static_cast<int>(HidReportType::Output)], 64);
  EXPECT_EQ(command->Capabilities()->reportIds, std::vector<std::uint8_t>{4});
  // Usage page 0x000C with usage 0x0001 is the Consumer Control collection of the HID usage
  // tables.
  EXPECT_EQ(notification->UsagePage(), 0x000C);
  EXPECT_EQ(notification->Usage(), 0x0001);

  // Every collection of the interface answers to its own report ids.
  const auto caps = ParseReportDescriptor(CurrentHidBackend()->Open(command->Path(), {})->ReportDescriptor());
  ASSERT_TRUE(caps.has_value());
  std::set<std::uint8_t> ids;
  std::size_t idCount = 0;
  for (const auto& collection : caps->collections) {
    ASSERT_FALSE(collection.reportIds.empty());
    ids.insert(collection.reportIds.begin(), collection.reportIds.end());
    idCount += collection.reportIds.size();
  }
  // The set drops duplicates, so equal sizes mean no id is shared: ids {1}, {2}, {4} give 3 and 3,
  // while {4}, {4} would give 1 against 2.
  EXPECT_EQ(ids.size(), idCount);
  // The descriptor must hold at least as many collections as the command collection's number, e.g.
  // 2 for the cable.
  EXPECT_GE(caps->collections.size(), GetParam().command.col);
}

// The last argument names each instance after its ProductCase name, so failures read as .../Cable,
// .../Receiver or .../Receiver2.
INSTANTIATE_TEST_SUITE_P(Products, ProductTest,
                         ::testing::Values(ProductCase{"Cable", &DeviceEmulator::PlugMouseCable,
                                                       kCableCommand, kCableNotification},
                                           ProductCase{"Receiver", &DeviceEmulator::PlugMouseReceiver,
                                                       kReceiverCommand, kReceiverNotification},
                                           ProductCase{"Receiver2", &DeviceEmulator::PlugMouse2Receiver,
                                                       kReceiver2Command, kReceiver2Notification}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(EmulatorTest, CableProductAlsoCarriesABootMouseOnInterfaceZero) {
  emulator_.PlugMouseCable();
  auto mouse = Open({kCablePid, 0, 1});
  ASSERT_TRUE(mouse);
  // Usage page 0x01 with usage 0x02 is the Generic Desktop Mouse of the HID usage tables.
  EXPECT_EQ(mouse->UsagePage(), 0x01);
  EXPECT_EQ(mouse->Usage(), 0x02);
}

// --- command framing and status ------------------------------------------------------------------------

struct StatusCase {
  const char* name;
  Frame request;
  std::uint8_t status;
};

TEST_F(EmulatorTest, RepliesEchoTheCommandAndCarryTheStatusAndTheirSum) {
  Frame badSum = Request(CommandCode::BeginSession, 0, 0, false);
  // Flipping the lowest bit of the stored low sum byte leaves the rest of the request valid, so
  // only the sum check can refuse it.
  badSum[1] ^= 0x01;
  // Memory holds five 96-byte settings blocks, so offset 5 * 96 = 480 is one past the end and 8
  // bytes at 476 cross it by 4; 57 exceeds the 56 data bytes a report carries; 12 * 3 = 36 is the
  // end of a 12-key table with 3 bytes a key; 32 * 128 = 4096 is the macro capacity; 0xFFFF plus
  // 56 cannot be reached in 16 bits. FF answers a malformed request, FE one that is well formed
  // but out of range.
  const StatusCase cases[] = {
      {"begin session", Request(CommandCode::BeginSession, 0, 0, false), kStatusOk},
      {"unknown command", Request(kUnknownCommand, 0, 0, false), kStatusErrorFF},
      {"wrong sum", badSum, kStatusErrorFF},
      {"memory read past the end", Request(CommandCode::ReadMemory, 1, 5 * 96, false), kStatusErrorFE},
      {"memory read across the end", Request(CommandCode::ReadMemory, 8, 5 * 96 - 4, false), kStatusErrorFE},
      {"length above a report's data", Request(CommandCode::ReadMemory, 57, 0, false), kStatusErrorFE},
      {"factory key table past its keys", Request(CommandCode::ReadKeyTable, 1, 12 * 3, false),
       kStatusErrorFE},
      {"key table bank 1", Request(CommandCode::ReadKeyTableBank, 8, 512, false), kStatusErrorFE},
      {"macro write past the capacity", Request(CommandCode::WriteMacroData, 8, 32 * 128 - 4, false),
       kStatusErrorFE},
      {"power status past its 6 bytes", Request(CommandCode::ReadStatus, 7, 0, false), kStatusErrorFE},
      {"offset at the top of 16 bits", Request(CommandCode::ReadKeyColours, 56, 0xFFFF, false),
       kStatusErrorFE},
  };
  emulator_.PlugMouseCable();
  auto device = Open(kCableCommand);
  ASSERT_TRUE(device);
  for (const StatusCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Frame reply = Exchange(*device, c.request);
    EXPECT_EQ(reply[byte::kReportId], kCommandReportId);
    EXPECT_EQ(reply[byte::kCommand], c.request[byte::kCommand]);
    EXPECT_EQ(reply[byte::kStatus], c.status);
    // Replies carry their own sum, checked with the same CommandSum the host uses for requests.
    EXPECT_EQ(StoredChecksum(reply), CommandSum(reply));
  }
}

TEST_F(EmulatorTest, ReportsOfAnotherSizeOrIdFailTheWrite) {
  emulator_.PlugMouseCable();
  auto device = Open(kCableCommand);
  ASSERT_TRUE(device);
  Frame wrongId = Request(CommandCode::BeginSession, 0, 0, false);
  // A valid request under another report id.
  wrongId[0] = 5;
  std::size_t written = 0;
  EXPECT_FALSE(device->WriteReport(wrongId, written, kReplyLimitMs));
  const Frame good = Request(CommandCode::BeginSession, 0, 0, false);
  // The first 63 bytes of a valid request: one byte short of the command report.
  EXPECT_FALSE(device->WriteReport(std::span(good).first(63), written, kReplyLimitMs));
  // Neither refused write left a reply on the bus.
  EXPECT_FALSE(Read(*device, kNothingMoreMs));
}

TEST_F(EmulatorTest, SessionsAreTrackedAndHostLightingSwitchedOn) {
  EmulatedMouse& mouse = emulator_.PlugMouseCable();
  auto device = Open(kCableCommand);
  ASSERT_TRUE(device);
  Exchange(*device, Request(CommandCode::BeginSession, 0, 0, false));
  EXPECT_TRUE(mouse.SessionOpen());
  Exchange(*device, Request(CommandCode::EndSession, 0, 0, false));
  EXPECT_FALSE(mouse.SessionOpen());
  // A session opening and closing does not by itself switch host lighting on; only the dedicated
  // command does.
  EXPECT_FALSE(mouse.HostLightingEnabled());
  EXPECT_EQ(Exchange(*device, Request(CommandCode::EnableHostLighting, 0, 0, false))[byte::kStatus],
            kStatusOk);
  EXPECT_TRUE(mouse.HostLightingEnabled());
}

// --- what the mouse holds ------------------------------------------------------------------------------

TEST_F(EmulatorTest, SettingsWrittenByCableReadBackInReceiverChunks) {
  EmulatedMouse& mouse = emulator_.PlugMouseCable();
  // Plugging the receiver returns the mouse already plugged by cable: one mouse stands behind both
  // paths.
  EXPECT_EQ(&emulator_.PlugMouseReceiver(), &mouse);
  auto cable = Open(kCableCommand);
  auto receiver = Open(kReceiverCommand);
  ASSERT_TRUE(cable && receiver);

  // Values 3i + 1 run from 1 to 253, so every byte differs and a shifted or misplaced chunk shows
  // up.
  std::vector<std::uint8_t> block(85);
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::uint8_t>(3 * i + 1);
  // Written to slot 2 at offset 192 as a 56-byte and a 29-byte chunk.
  ChunkedWrite(*cable, CommandCode::WriteMemory, block, 2 * 96, 56, false);
  EXPECT_EQ(mouse.SettingsBlock(2), block);
  // Through the receiver, chunks stay at 24 bytes so data ends at report byte 8 + 24 = 32 and
  // never reaches the mark byte.
  EXPECT_EQ(ChunkedRead(*receiver, CommandCode::ReadMemory, 85, 2 * 96, 24, true), block);
  // The neighbouring slots are untouched.
  EXPECT_EQ(mouse.SettingsBlock(1)[0], 1);
  EXPECT_EQ(mouse.SettingsBlock(3)[0], 3);
}

TEST_F(EmulatorTest, FactorySettingsBlocksHoldSevenStagesAndCodesFromTheTables) {
  // Designated initialiser of MouseOptions; fields left out keep their defaults.
  EmulatedMouse& mouse = emulator_.PlugMouseCable({.sensorCode = 0x3950});
  const std::set<std::uint8_t> sleepCodes{6, 8, 10, 20, 30, 40, 60};
  const std::set<std::uint8_t> deepSleepCodes{3, 4, 5, 10, 15, 20, 30};
  EXPECT_EQ(mouse.CurrentSlot(), 0);
  // Five slots, each an 85-byte block.
  for (std::size_t slot = 0; slot < 5; ++slot) {
    const auto block = mouse.SettingsBlock(slot);
    ASSERT_EQ(block.size(), 85u);
    EXPECT_EQ(block[0], slot);
    // Byte 12 picks one of the seven stages, so it stays below 7.
    EXPECT_LT(block[12], 7);
    EXPECT_TRUE(sleepCodes.contains(block[79]));
    EXPECT_TRUE(deepSleepCodes.contains(block[80]));
    std::set<std::uint32_t> colours;
    for (std::size_t i = 0; i < 7; ++i) {
      // Stage records are 9 bytes from byte 14, so stage 6 spans bytes 68..76 and ends before the
      // codes at 79 and 80.
      const std::size_t at = 14 + 9 * i;
      EXPECT_EQ(block[at], 1);
      // DPI little-endian at record bytes 2 and 3: 0x20, 0x03 reads as 0x0320 = 800.
      const int dpi = block[at + 2] | block[at + 3] << 8;
      EXPECT_GE(dpi, 50);
      EXPECT_LE(dpi, 30000);
      // Record bytes 6..8 are packed high byte first into one colour value; seven distinct values
      // mean no two stages share a colour.
      colours.insert(static_cast<std::uint32_t>(block[at + 6] << 16 | block[at + 7] << 8 | block[at + 8]));
    }
    EXPECT_EQ(colours.size(), 7u);
  }
}

TEST_F(EmulatorTest, DeviceInfoReadsTheSameInOneChunkOrTwo) {
  emulator_.PlugMouseCable({.sensorCode = 0x3104, .firmwareVersion = 0x0107, .dpiStepCount = 114});
  emulator_.PlugMouseReceiver();
  auto cable = Open(kCableCommand);
  auto receiver = Open(kReceiverCommand);
  ASSERT_TRUE(cable && receiver);
  // 34 bytes fit one 56-byte chunk by cable; through the receiver they take a chunk of 24 and one
  // of 10, and both reads must agree.
  const auto whole = ChunkedRead(*cable, CommandCode::ReadDeviceInfo, 34, 0, 56, false);
  EXPECT_EQ(ChunkedRead(*receiver, CommandCode::ReadDeviceInfo, 34, 0, 24, true), whole);
  EXPECT_EQ(whole[5], 12);  // KeyCount
  EXPECT_EQ(whole[6], 32);  // macro capacity, 128-byte blocks
  EXPECT_EQ(whole[7], 0);   // LinkFlag
  // The sensor code from the options reads back little-endian from bytes 9 and 10; the DPI step
  // count from bytes 12 and 13.
  EXPECT_EQ(whole[9] | whole[10] << 8, 0x3104);
  EXPECT_EQ(whole[12] | whole[13] << 8, 114);
  // The firmware version option also surfaces as the HID version number of the device.
  EXPECT_EQ(cable->Attributes().versionNumber, 0x0107);
}

TEST_F(EmulatorTest, FactoryKeyTableCarriesEverySlotCodeOnceOutOfSlotOrder) {
  using Code = std::array<std::uint8_t, 3>;
  // The 3-byte code of each of the 12 keys in slot order.
  const std::vector<Code> slotCodes{{0x10, 0x10, 0x00}, {0x10, 0x01, 0x00}, {0x10, 0x04, 0x00},
                                    {0x10, 0x02, 0x00}, {0x10, 0x08, 0x00}, {0x13, 0x01, 0x00},
                                    {0x13, 0x02, 0x00}, {0x13, 0x03, 0x00}, {0x15, 0x03, 0x00},
                                    {0xA0, 0x1B, 0x00}, {0x16, 0x90, 0x01}, {0x14, 0x78, 0x02}};
  emulator_.PlugMouseCable();
  auto device = Open(kCableCommand);
  ASSERT_TRUE(device);
  const auto table = ChunkedRead(*device, CommandCode::ReadKeyTable, 12 * 3, 0, 56, false);
  std::vector<Code> buttons;
  // Cuts the 36-byte table into one 3-byte code per key.
  for (std::size_t k = 0; k < 12; ++k) buttons.push_back({table[3 * k], table[3 * k + 1], table[3 * k + 2]});
  EXPECT_NE(buttons, slotCodes);
  // Not in slot order, yet the same codes, each exactly once.
  EXPECT_TRUE(std::is_permutation(buttons.begin(), buttons.end(), slotCodes.begin(), slotCodes.end()));
  // The current table starts as the factory one, and the key light map has one byte per key.
  EXPECT_EQ(ChunkedRead(*device, CommandCode::ReadKeyTableBank, 12 * 3, 0, 56, false), table);
  // Twelve keys, one byte each: 12 bytes read and 13 are refused with FE.
  EXPECT_EQ(Exchange(*device, Request(CommandCode::ReadKeyLightMap, 12, 0, false))[byte::kStatus], kStatusOk);
  EXPECT_EQ(Exchange(*device, Request(CommandCode::ReadKeyLightMap, 13, 0, false))[byte::kStatus],
            kStatusErrorFE);
}

struct WriteCase {
  const char* name;
  CommandCode command;
  MouseMemory memory;
  std::uint16_t offset;
};

TEST_F(EmulatorTest, ChunkedWritesLandAtTheirOffsetsInEachMemory) {
  // Key colours take 512 bytes per slot, so slot 2 starts at 1024; the other memories are written
  // from 0.
  const WriteCase cases[] = {
      {"key table", CommandCode::WriteKeyTable, MouseMemory::KeyTable, 0},
      {"second key table", CommandCode::WriteKeyTable2, MouseMemory::KeyTable2, 0},
      {"key colours of slot 2", CommandCode::WriteKeyColours, MouseMemory::KeyColours, 2 * 512},
      {"macro data", CommandCode::WriteMacroData, MouseMemory::Macro, 0},
      {"shooting data", CommandCode::WriteShootData, MouseMemory::Shoot, 0},
  };
  EmulatedMouse& mouse = emulator_.PlugMouseCable();
  auto device = Open(kCableCommand);
  ASSERT_TRUE(device);
  // Values 7i + 3 wrap past 255, e.g. i = 40 gives 283, stored as 27, so the 300 bytes have no
  // short repeating pattern.
  std::vector<std::uint8_t> bytes(300);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.name);
    ChunkedWrite(*device, c.command, bytes, c.offset, 56, false);
    // Reads the emulator's memory directly, proving the bytes landed without going through any
    // read command.
    EXPECT_EQ(mouse.Read(c.memory, c.offset, bytes.size()), bytes);
  }
  // Key colours read back through their own command.
  EXPECT_EQ(ChunkedRead(*device, CommandCode::ReadKeyColours, 300, 2 * 512, 56, false), bytes);
}

TEST_F(EmulatorTest, PowerStatusReadsWhatTheMouseReports) {
  EmulatedMouse& mouse = emulator_.PlugMouseReceiver();
  auto device = Open(kReceiverCommand);
  ASSERT_TRUE(device);
  const std::vector<std::uint8_t> status{42, 1, 0, 0, 7, 0};
  // Writes the mouse's status straight into its memory; the reply then carries these six bytes at
  // report bytes 8..13.
  ASSERT_TRUE(mouse.Write(MouseMemory::PowerStatus, 0, status));
  const Frame reply = Exchange(*device, Request(CommandCode::ReadStatus, 6, 0, true));
  EXPECT_EQ(std::vector<std::uint8_t>(reply.begin() + 8, reply.begin() + 14), status);
  // Six bytes from offset 1 would run past the 6-byte power status, so the mouse refuses the
  // write.
  EXPECT_FALSE(mouse.Write(MouseMemory::PowerStatus, 1, status));
}

// --- the receiver path ---------------------------------------------------------------------------------

TEST_F(EmulatorTest, ReceiverSumLeavesOutItsMarkerByte) {
  emulator_.PlugMouseReceiver();
  auto device = Open(kReceiverCommand);
  ASSERT_TRUE(device);
  const Frame good = Request(CommandCode::BeginSession, 0, 0, true);
  Frame noMarker = good;
  // Right sum, mark missing: refused with FF.
  noMarker[32] = 0;
  // A host that summed after setting the marker.
  Frame markerSummed = Request(CommandCode::BeginSession, 0, 0, false);
  markerSummed[32] = 2;
  const std::uint16_t sum = CommandSum(markerSummed);
  markerSummed[1] = static_cast<std::uint8_t>(sum & 0xFF);
  markerSummed[2] = static_cast<std::uint8_t>(sum >> 8);

  EXPECT_EQ(Exchange(*device, good)[byte::kStatus], kStatusOk);
  EXPECT_EQ(Exchange(*device, noMarker)[byte::kStatus], kStatusErrorFF);
  EXPECT_EQ(Exchange(*device, markerSummed)[byte::kStatus], kStatusErrorFF);
}

TEST_F(EmulatorTest, DataInTheMarkerByteIsRefusedNotStoredDamaged) {
  EmulatedMouse& mouse = emulator_.PlugMouseReceiver();
  auto device = Open(kReceiverCommand);
  ASSERT_TRUE(device);
  // The mark written last by Request overwrites data byte 24, so the request cannot carry what the
  // host meant to store.
  std::vector<std::uint8_t> chunk(56, 0x11);  // a 56-byte chunk puts data byte 24 into report byte 32
  const Frame reply = Exchange(*device, Request(CommandCode::WriteShootData, 56, 0, true, chunk));
  EXPECT_EQ(reply[byte::kStatus], kStatusErrorFF);
  // Shoot memory is still all zero, so nothing of the refused chunk was stored.
  EXPECT_EQ(mouse.Read(MouseMemory::Shoot, 0, 56), std::vector<std::uint8_t>(56, 0));
}

TEST_F(EmulatorTest, UnlinkedReceiverAnswersEveryRequestWithAA) {
  EmulatedMouse& mouse = emulator_.PlugMouseReceiver();
  auto device = Open(kReceiverCommand);
  ASSERT_TRUE(device);
  EXPECT_EQ(Exchange(*device, Request(CommandCode::QueryLink, 0, 0, true))[kLinkStateByte], kLinkStateLinked);

  mouse.SetLinked(false);
  // Byte 20 of slot 0 before the write; before + 1 always differs from it, even when it wraps from
  // 255 to 0.
  const std::uint8_t before = mouse.SettingsBlock(0)[20];
  const Frame write = Exchange(
      *device, Request(CommandCode::WriteMemory, 1, 20, true, {static_cast<std::uint8_t>(before + 1)}));
  // While unlinked the receiver puts kReceiverDeviceAbsent in the command byte instead of echoing
  // the command.
  EXPECT_EQ(write[byte::kCommand], kReceiverDeviceAbsent);
  EXPECT_EQ(mouse.SettingsBlock(0)[20], before);
  // QueryLink is still echoed while unlinked, reporting a state other than linked, with a valid
  // sum.
  const Frame query = Exchange(*device, Request(CommandCode::QueryLink, 0, 0, true));
  EXPECT_EQ(query[byte::kCommand], ToByte(CommandCode::QueryLink));
  EXPECT_NE(query[kLinkStateByte], kLinkStateLinked);
  EXPECT_EQ(StoredChecksum(query), CommandSum(query));

  // The cable reaches the mouse whatever the wireless link does.
  emulator_.PlugMouseCable();
  auto cable = Open(kCableCommand);
  ASSERT_TRUE(cable);
  EXPECT_EQ(Exchange(*cable, Request(CommandCode::ReadMemory, 1, 0, false))[byte::kCommand],
            ToByte(CommandCode::ReadMemory));

  mouse.SetLinked(true);
  EXPECT_EQ(Exchange(*device, Request(CommandCode::QueryLink, 0, 0, true))[kLinkStateByte], kLinkStateLinked);
}

TEST_F(EmulatorTest, ReceiverLightFramesCarryACrcBothWays) {
  EmulatedMouse& mouse = emulator_.PlugMouseReceiver();
  auto device = Open(kReceiverCommand);
  ASSERT_TRUE(device);
  const std::vector<std::uint8_t> data{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};

  const Frame reply = Exchange(*device, LightFrame(data));
  EXPECT_EQ(reply[byte::kCommand], ToByte(CommandCode::StreamLightFrame));
  EXPECT_EQ(reply[byte::kStatus], kStatusOk);
  // The reply also carries a CRC rather than a sum, checked with the same function as the request.
  EXPECT_EQ(StoredChecksum(reply), LightFrameCrc(reply));
  EXPECT_EQ(mouse.Read(MouseMemory::LightFrame, 0, data.size()), data);

  Frame wrongHighByte = LightFrame({9, 9, 9});
  wrongHighByte[2] ^= 0x01;
  // A CRC mismatch on this path is answered FE, where a sum mismatch on the command path is
  // answered FF.
  EXPECT_EQ(Exchange(*device, wrongHighByte)[byte::kStatus], kStatusErrorFE);
  // The refused frame left the earlier 12 bytes in place.
  EXPECT_EQ(mouse.Read(MouseMemory::LightFrame, 0, data.size()), data);
  // The sum is no substitute for the CRC on this path.
  EXPECT_EQ(Exchange(*device, Request(CommandCode::StreamLightFrame, 3, 0, true, {9, 9, 9}))[byte::kStatus],
            kStatusErrorFE);
}

TEST_F(EmulatorTest, RequestLogKeepsEachRequestWithItsPath) {
  EmulatedMouse& mouse = emulator_.PlugMouseCable();
  emulator_.PlugMouseReceiver();
  auto cable = Open(kCableCommand);
  auto receiver = Open(kReceiverCommand);
  ASSERT_TRUE(cable && receiver);
  const Frame first = Request(CommandCode::BeginSession, 0, 0, false);
  const Frame second = Request(CommandCode::EndSession, 0, 0, true);
  Exchange(*cable, first);
  Exchange(*receiver, second);
  // Both paths reach the same mouse, so one log holds both requests in the order they arrived,
  // each marked with its path.
  const auto log = mouse.Requests();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].bytes, first);
  EXPECT_FALSE(log[0].throughReceiver);
  EXPECT_EQ(log[1].bytes, second);
  EXPECT_TRUE(log[1].throughReceiver);
  mouse.ClearRequests();
  EXPECT_TRUE(mouse.Requests().empty());
}

// --- faults --------------------------------------------------------------------------------------------

struct FaultCase {
  const char* name;
  Fault fault;
  // Command bytes in the order the reports came back; empty when none came.
  std::vector<std::uint8_t> replyCommands;  // byte 3 of each report that comes back
  std::uint8_t lastStatus;
  // Whether the written value reached the settings block.
  bool carriedOut;
};

TEST_F(EmulatorTest, EachFaultShapesTheRepliesOfOneRequest) {
  // NoReply stores the write but answers nothing; StaleThenEcho answers with a BeginSession reply
  // before the write's echo; TwoStaleReplies sends two BeginSession replies and no echo; StatusFF
  // and StatusFE echo the write with a refusal and store nothing.
  const FaultCase cases[] = {
      {"no reply", Fault::NoReply, {}, kStatusOk, true},
      {"stale then echo", Fault::StaleThenEcho, {kBegin, kWrite}, kStatusOk, true},
      {"two stale replies", Fault::TwoStaleReplies, {kBegin, kBegin}, kStatusOk, true},
      {"status FF", Fault::StatusFF, {kWrite}, kStatusErrorFF, false},
      {"status FE", Fault::StatusFE, {kWrite}, kStatusErrorFE, false},
  };
  EmulatedMouse& mouse = emulator_.PlugMouseCable();
  auto device = Open(kCableCommand);
  ASSERT_TRUE(device);
  std::uint8_t value = 0x40;
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new value for each case, 0x41 through 0x45, so a value stored by an earlier case cannot
    // satisfy carriedOut for a later one.
    ++value;
    mouse.InjectFaults(std::array{c.fault});
    // Replies collects every report the write produced, stale ones included.
    const auto replies = Replies(*device, Request(CommandCode::WriteMemory, 1, 30, false, {value}));
    std::vector<std::uint8_t> commands;
    for (const Frame& reply : replies) commands.push_back(reply[byte::kCommand]);
    EXPECT_EQ(commands, c.replyCommands);
    // NoReply leaves nothing whose status could be checked.
    if (!replies.empty()) {
      EXPECT_EQ(replies.back()[byte::kStatus], c.lastStatus);
    }
    EXPECT_EQ(mouse.SettingsBlock(0)[30] == value, c.carriedOut);
    // Each injected fault is used up by the one request it met.
    EXPECT_EQ(mouse.PendingFaults(), 0u);
  }
}

TEST_F(EmulatorTest, FaultsApplyToTheNextRequestsInOrder) {
  EmulatedMouse& mouse = emulator_.PlugMouseCable();
  auto device = Open(kCableCommand);
  ASSERT_TRUE(device);
  // Queued faults meet the next requests one each, in the order given.
  mouse.InjectFaults(std::array{Fault::StatusFE, Fault::WriteFails, Fault::NoReply});
  const Frame request = Request(CommandCode::BeginSession, 0, 0, false);
  EXPECT_EQ(Replies(*device, request).at(0)[byte::kStatus], kStatusErrorFE);
  // WriteFails refuses the host's write itself, so Replies gets nothing back.
  EXPECT_TRUE(Replies(*device, request).empty());  // the write itself failed
  // NoReply: the write goes through but nothing comes back.
  EXPECT_TRUE(Replies(*device, request).empty());
  EXPECT_EQ(Replies(*device, request).at(0)[byte::kStatus], kStatusOk);
  // The refused write never reached the firmware.
  EXPECT_EQ(mouse.Requests().size(), 3u);
}

TEST_F(EmulatorTest, ACommandFaultMeetsTheChosenRequestOfItsCommandOnly) {
  EmulatedMouse& mouse = emulator_.PlugMouseCable();
  auto device = Open(kCableCommand);
  ASSERT_TRUE(device);
  // Arms StatusFE for the WriteMemory request at index 1; the writes below show the first write
  // passes and the second meets it.
  mouse.InjectFaultAtCommand(kWrite, 1, Fault::StatusFE);
  const Frame begin = Request(CommandCode::BeginSession, 0, 0, false);
  const Frame write = Request(CommandCode::WriteMemory, 1, 30, false, {0x41});
  EXPECT_EQ(Replies(*device, begin).at(0)[byte::kStatus], kStatusOk);
  EXPECT_EQ(Replies(*device, write).at(0)[byte::kStatus], kStatusOk);
  EXPECT_EQ(Replies(*device, begin).at(0)[byte::kStatus], kStatusOk);
  // Two BeginSession requests and one write have not used the armed fault.
  EXPECT_EQ(mouse.PendingFaults(), 1u);
  EXPECT_EQ(Replies(*device, write).at(0)[byte::kStatus], kStatusErrorFE);
  // After firing once the fault is gone, so the third write succeeds.
  EXPECT_EQ(Replies(*device, write).at(0)[byte::kStatus], kStatusOk);
  EXPECT_EQ(mouse.PendingFaults(), 0u);
}

TEST_F(EmulatorTest, ALinkLostOnARequestLeavesItAndTheNextOnesUnreachable) {
  EmulatedMouse& mouse = emulator_.PlugMouseReceiver();
  auto device = Open(kReceiverCommand);
  ASSERT_TRUE(device);
  // Index 0: the very first WriteMemory loses the link.
  mouse.InjectFaultAtCommand(kWrite, 0, Fault::LinkLost);
  EXPECT_EQ(Exchange(*device, Request(CommandCode::WriteMemory, 1, 30, true, {0x41}))[byte::kCommand],
            kReceiverDeviceAbsent);
  EXPECT_FALSE(mouse.IsLinked());
  // The request that lost the link was not carried out.
  EXPECT_NE(mouse.SettingsBlock(0)[30], 0x41);
  mouse.SetLinked(true);
  // Relinking lets the same request through.
  EXPECT_EQ(Exchange(*device, Request(CommandCode::WriteMemory, 1, 30, true, {0x41}))[byte::kStatus],
            kStatusOk);
  EXPECT_EQ(mouse.SettingsBlock(0)[30], 0x41);
}

TEST_F(EmulatorTest, WriteFailsFailsTheHostsWrite) {
  EmulatedMouse& mouse = emulator_.PlugMouseCable();
  auto device = Open(kCableCommand);
  ASSERT_TRUE(device);
  mouse.InjectFaults(std::array{Fault::WriteFails});
  EXPECT_FALSE(Write(*device, Request(CommandCode::BeginSession, 0, 0, false)));
  // The fault covered one write only.
  EXPECT_TRUE(Write(*device, Request(CommandCode::BeginSession, 0, 0, false)));
}

TEST_F(EmulatorTest, BadCrcSpoilsOnlyTheHighByteOfTheReplyCrc) {
  EmulatedMouse& mouse = emulator_.PlugMouseReceiver();
  auto device = Open(kReceiverCommand);
  ASSERT_TRUE(device);
  mouse.InjectFaults(std::array{Fault::BadCrc});
  const Frame reply = Exchange(*device, LightFrame({1, 2, 3}));
  const std::uint16_t crc = LightFrameCrc(reply);
  // The low byte of the reply CRC is right and the high byte wrong.
  EXPECT_EQ(reply[1], crc & 0xFF);
  EXPECT_NE(reply[2], crc >> 8);
}

TEST_F(EmulatorTest, UnplugDuringReplyTakesTheProductAway) {
  EmulatedMouse& mouse = emulator_.PlugMouseCable();
  emulator_.PlugMouseReceiver();
  auto cable = Open(kCableCommand);
  auto receiver = Open(kReceiverCommand);
  ASSERT_TRUE(cable && receiver);
  // The mouse drops off the cable while answering.
  mouse.InjectFaults(std::array{Fault::UnplugDuringReply});
  EXPECT_TRUE(Write(*cable, Request(CommandCode::BeginSession, 0, 0, false)));
  // The write was accepted, but no reply comes and the read fails.
  EXPECT_FALSE(Read(*cable, kReplyLimitMs));
  EXPECT_FALSE(emulator_.IsMouseCablePlugged());
  EXPECT_FALSE(FindPath(*emulator_.Bus(), kCableCommand));
  // The receiver still reaches the same mouse.
  EXPECT_EQ(Exchange(*receiver, Request(CommandCode::EndSession, 0, 0, true))[byte::kCommand],
            ToByte(CommandCode::EndSession));
}

TEST_F(EmulatorTest, ShutdownEndsAReportLatencyAtOnce) {
  EmulatedMouse& mouse = emulator_.PlugMouseCable();
  auto device = Open(kCableCommand);
  ASSERT_TRUE(device);
  // A one-hour latency would hang the test unless Shutdown cut it short.
  mouse.SetReportLatency(std::chrono::hours(1));
  std::vector<Frame> replies;
  // Replies are handed to the bus before the host's write returns, so the writer thread is where
  // the latency is waited out.
  std::jthread writer([&] { replies = Replies(*device, Request(CommandCode::BeginSession, 0, 0, false)); });
  mouse.Shutdown();
  writer.join();
  // Shutdown cuts the wait short, yet the reply is still delivered, exactly once.
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0][byte::kCommand], kBegin);
}

// --- notifications, plugging ---------------------------------------------------------------------------

std::optional<std::uint16_t> NextNotification(HidDevice& device) {
  // Sized from the device's input report buffer, since notification reports are not command
  // frames.
  std::vector<std::uint8_t> report(device.ReportBuffer(HidReportType::Input).size());
  std::size_t read = 0;
  if (!device.ReadReport(report, read, kReplyLimitMs)) return std::nullopt;
  auto list = device.DataList(HidReportType::Input);
  // Unpacks only the bytes actually read; the first usage of the first data item is the
  // notification value, and nullopt comes back if the read, the unpack or the usage list comes up
  // empty.
  if (list.empty() || !device.UnpackReport(std::span(report).first(read), HidReportType::Input, list) ||
      list[0].usages.empty())
    return std::nullopt;
  return list[0].usages[0];
}

TEST_F(EmulatorTest, NotificationsReachEveryOpenNotificationHandleOfEveryPath) {
  EmulatedMouse& mouse = emulator_.PlugMouseCable();
  emulator_.PlugMouseReceiver();
  emulator_.PlugMouse2Receiver();
  std::vector<std::unique_ptr<HidDevice>> handles;
  // Two handles on the cable's notification collection and one on the receiver's, all reaching the
  // same mouse.
  for (CollectionAt at : {kCableNotification, kCableNotification, kReceiverNotification})
    handles.push_back(Open(at));
  auto otherMouse = Open(kReceiver2Notification);
  auto command = Open(kCableCommand);
  for (const auto& handle : handles) ASSERT_TRUE(handle);
  ASSERT_TRUE(otherMouse && command);

  for (std::uint16_t value : {0x0401, 0x0402, 0x0403}) {
    mouse.SendNotification(value);
    // Every handle sees each value, in the order they were sent.
    for (const auto& handle : handles) EXPECT_EQ(NextNotification(*handle), value);
  }
  // Notifications never reach the command collection.
  EXPECT_FALSE(Read(*command, kNothingMoreMs));
  std::array<std::uint8_t, 3> none{};
  std::size_t read = 0;
  // The second receiver belongs to another mouse, so its handle has nothing to read.
  EXPECT_FALSE(otherMouse->ReadReport(none, read, kNothingMoreMs));
}

TEST_F(EmulatorTest, SlotAndStageNotificationsChangeWhatTheMouseHolds) {
  EmulatedMouse& mouse = emulator_.PlugMouseCable();
  auto handle = Open(kCableNotification);
  ASSERT_TRUE(handle);
  mouse.SendNotification(0x1003);
  EXPECT_EQ(NextNotification(*handle), 0x1003);
  // The test expects 0x1003 to make slot 3 current, and 0x1152 to make slot 2 current with byte 12
  // of its block set to 5.
  EXPECT_EQ(mouse.CurrentSlot(), 3);
  mouse.SendNotification(0x1152);
  EXPECT_EQ(NextNotification(*handle), 0x1152);
  EXPECT_EQ(mouse.CurrentSlot(), 2);
  EXPECT_EQ(mouse.SettingsBlock(2)[12], 5);
  // A slot the mouse does not have changes nothing.
  mouse.SendNotification(0x1009);
  EXPECT_EQ(mouse.CurrentSlot(), 2);
}

TEST_F(EmulatorTest, UnplugFailsOpenHandlesAndTheMouseKeepsItsMemory) {
  EmulatedMouse& mouse = emulator_.PlugMouseCable();
  auto device = Open(kCableCommand);
  ASSERT_TRUE(device);
  // Three bytes into slot 1 at byte 40.
  ChunkedWrite(*device, CommandCode::WriteMemory, std::vector<std::uint8_t>{7, 7, 7}, 96 + 40, 56, false);

  emulator_.UnplugMouseCable();
  // An open handle fails both ways once its product is unplugged, and its path is gone from the
  // bus.
  EXPECT_FALSE(Write(*device, Request(CommandCode::BeginSession, 0, 0, false)));
  EXPECT_FALSE(Read(*device, kReplyLimitMs));
  EXPECT_FALSE(FindPath(*emulator_.Bus(), kCableCommand));

  // Replugging returns the same mouse, and its memory is unchanged.
  EXPECT_EQ(&emulator_.PlugMouseCable(), &mouse);
  auto again = Open(kCableCommand);
  ASSERT_TRUE(again);
  EXPECT_EQ(ChunkedRead(*again, CommandCode::ReadMemory, 3, 96 + 40, 56, false),
            (std::vector<std::uint8_t>{7, 7, 7}));
}

TEST_F(EmulatorTest, SecondReceiverReachesItsOwnMouse) {
  EmulatedMouse& first = emulator_.PlugMouseReceiver();
  EmulatedMouse& second = emulator_.PlugMouse2Receiver();
  EXPECT_NE(&first, &second);
  auto device = Open(kReceiver2Command);
  ASSERT_TRUE(device);
  // A single byte at offset 50, sent through the second receiver with its mark.
  ChunkedWrite(*device, CommandCode::WriteMemory, std::vector<std::uint8_t>{9}, 50, 24, true);
  EXPECT_EQ(second.SettingsBlock(0)[50], 9);
  // The first mouse did not receive the byte meant for the second.
  EXPECT_NE(first.SettingsBlock(0)[50], 9);
}

TEST_F(EmulatorTest, TwoPathsExchangingAtOnceEachGetTheirOwnReplies) {
  EmulatedMouse& mouse = emulator_.PlugMouseCable();
  emulator_.PlugMouseReceiver();
  auto cable = Open(kCableCommand);
  auto receiver = Open(kReceiverCommand);
  ASSERT_TRUE(cable && receiver);
  constexpr int kRounds = 200;
  // Each round writes a value and reads it back at the same offset; a wrong command echo or a
  // wrong value counts as a mismatch.
  auto run = [](HidDevice& device, bool throughReceiver, std::uint16_t offset, int& mismatches) {
    for (int i = 0; i < kRounds; ++i) {
      const auto value = static_cast<std::uint8_t>(i);
      const Frame write =
          Exchange(device, Request(CommandCode::WriteMemory, 1, offset, throughReceiver, {value}));
      const Frame read = Exchange(device, Request(CommandCode::ReadMemory, 1, offset, throughReceiver));
      if (write[byte::kCommand] != kWrite || read[byte::kCommand] != ToByte(CommandCode::ReadMemory) ||
          read[byte::kData] != value)
        ++mismatches;
    }
  };
  int cableMismatches = 0;
  int receiverMismatches = 0;
  {
    // Each path writes to its own offset, slot 3 byte 20 for the receiver and slot 4 byte 20 for
    // the cable, so neither thread's writes change what the other reads back.
    std::jthread other([&] { run(*receiver, true, 3 * 96 + 20, receiverMismatches); });
    run(*cable, false, 4 * 96 + 20, cableMismatches);
  }
  EXPECT_EQ(cableMismatches, 0);
  EXPECT_EQ(receiverMismatches, 0);
  // 200 rounds, two requests each, on two paths: 800 requests, all reaching the one mouse.
  EXPECT_EQ(mouse.Requests().size(), 4u * kRounds);
}

// --- memory kept between runs ---------------------------------------------------------------------------

// What demo mode keeps in files, kept here in memory: one store outlives the emulators of two runs.
class ImageStore final : public MemoryStore {
 public:
  // Every member takes the mutex, so the map and the save count are read and written under one
  // lock.
  std::optional<std::vector<std::uint8_t>> Load(const std::string& name) override {
    std::lock_guard lock(mutex_);
    const auto found = images_.find(name);
    if (found == images_.end()) return std::nullopt;
    return found->second;
  }
  // Only Save counts; Put plants an image without changing Saves, so tests can prepare the store
  // without faking a save.
  void Save(const std::string& name, std::span<const std::uint8_t> image) override {
    std::lock_guard lock(mutex_);
    images_[name].assign(image.begin(), image.end());
    ++saves_;
  }
  void Put(const std::string& name, std::vector<std::uint8_t> image) {
    std::lock_guard lock(mutex_);
    images_[name] = std::move(image);
  }
  int Saves() const {
    std::lock_guard lock(mutex_);
    return saves_;
  }

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::vector<std::uint8_t>> images_;
  int saves_ = 0;
};

// Name under which the store holds the image of the mouse plugged with default options; the
// damaged-image test loads it after that mouse saves.
constexpr const char* kMouseImage = "mouse-3395";
const std::vector<std::uint8_t> kEditedStage{1, 0, 0x20, 0x03, 0x20, 0x03};  // the first stage at 800 DPI
// 2 * 96 + 14 = 206: the first stage record of slot 2.
constexpr std::uint16_t kEditedStageAt = 2 * 96 + 14;
// Written at offset 128, the start of the second 128-byte macro block.
const std::vector<std::uint8_t> kMacroBytes{0x81, 0x04, 0x00, 0x32};

class KeptMemoryTest : public EmulatorTest {
 protected:
  void SetUp() override {
    EmulatorTest::SetUp();
    // Set before any product is plugged, so the mouse loads from and saves to this store.
    emulator_.KeepMemoryIn(store_);
  }

  static std::vector<std::uint8_t> FactorySettingsBlock() {
    // A fresh emulator with no store, so this block is the factory one.
    DeviceEmulator fresh;
    return fresh.PlugMouseCable().SettingsBlock(2);
  }

  // A second run: a new emulator on the same store.
  EmulatedMouse& PlugAfterRestart(DeviceEmulator& next) {
    // Plugs the receiver rather than the cable; the image is kept per mouse, whichever path it is
    // plugged through.
    next.KeepMemoryIn(store_);
    return next.PlugMouseReceiver();
  }

  // Shared so the store outlives each emulator that saves into it, as a file would.
  std::shared_ptr<ImageStore> store_ = std::make_shared<ImageStore>();
};

TEST_F(KeptMemoryTest, WhatTheHostWroteIsSavedWhenItsSessionEndsAndLoadedAtTheNextRun) {
  emulator_.PlugMouseCable();
  auto device = Open(kCableCommand);
  ASSERT_TRUE(device);
  Exchange(*device, Request(CommandCode::BeginSession, 0, 0, false));
  ChunkedWrite(*device, CommandCode::WriteMemory, kEditedStage, kEditedStageAt, 56, false);
  ChunkedWrite(*device, CommandCode::WriteMacroData, kMacroBytes, 128, 56, false);
  // No save happens while a session is open.
  EXPECT_EQ(store_->Saves(), 0) << "saved in the middle of a session";
  Exchange(*device, Request(CommandCode::EndSession, 0, 0, false));
  // Exactly one save, when the session ends.
  EXPECT_EQ(store_->Saves(), 1);

  DeviceEmulator next;
  EmulatedMouse& mouse = PlugAfterRestart(next);
  const auto block = mouse.SettingsBlock(2);
  // The six edited bytes sit at byte 14 of slot 2 in the new run.
  EXPECT_TRUE(std::equal(kEditedStage.begin(), kEditedStage.end(), block.begin() + 14));
  EXPECT_EQ(mouse.Read(MouseMemory::Macro, 128, kMacroBytes.size()), kMacroBytes);
}

TEST_F(KeptMemoryTest, ASlotChangedOnTheMouseIsSavedAtOnce) {
  EmulatedMouse& mouse = emulator_.PlugMouseCable();
  // No session is involved: a slot switch on the mouse saves immediately.
  mouse.SwitchSlot(3);
  DeviceEmulator next;
  EXPECT_EQ(PlugAfterRestart(next).CurrentSlot(), 3);
}

TEST_F(KeptMemoryTest, AnImageThatIsDamagedOrOfAnotherSizeLeavesTheFactoryMemory) {
  emulator_.PlugMouseCable().SwitchSlot(3);
  // Switching the slot saved an image, so the store holds one under this name.
  const std::vector<std::uint8_t> good = store_->Load(kMouseImage).value();
  std::vector<std::uint8_t> flipped = good;
  flipped[good.size() / 2] ^= 0x01;
  // Unwraps the stored image, drops the last memory byte and reseals it, giving an image that is
  // intact but one byte short.
  auto memory = OpenMemoryImage(good).value();
  memory.pop_back();
  const struct {
    const char* name;
    std::vector<std::uint8_t> image;
  } cases[] = {
      {"one bit flipped", flipped},
      {"cut short", std::vector(good.begin(), good.end() - 100)},
      {"intact but one byte short", SealMemoryImage(memory)},
      {"empty", {}},
      {"not an image", std::vector<std::uint8_t>(good.size(), 0x5A)},
  };
  const auto factory = FactorySettingsBlock();
  for (const auto& c : cases) {
    // Each case replaces the stored image and starts a fresh emulator on it.
    store_->Put(kMouseImage, c.image);
    DeviceEmulator next;
    EmulatedMouse& mouse = PlugAfterRestart(next);
    // Any rejected image leaves slot 0 current and the factory settings.
    EXPECT_EQ(mouse.CurrentSlot(), 0) << c.name;
    EXPECT_EQ(mouse.SettingsBlock(2), factory) << c.name;
  }
}

TEST_F(KeptMemoryTest, EachSensorVariantKeepsItsOwnImage) {
  emulator_.PlugMouseCable().SwitchSlot(3);
  DeviceEmulator next;
  next.KeepMemoryIn(store_);
  // A different sensor code keeps its own image, so this mouse starts at slot 0 and not at the 3
  // saved for the default one.
  EXPECT_EQ(next.PlugMouseCable({.sensorCode = 0x3104}).CurrentSlot(), 0);
}

TEST_F(KeptMemoryTest, RestoringTheFactoryMemoryIsKeptToo) {
  EmulatedMouse& mouse = emulator_.PlugMouseCable();
  const auto factory = mouse.SettingsBlock(2);
  auto device = Open(kCableCommand);
  ASSERT_TRUE(device);
  ChunkedWrite(*device, CommandCode::WriteMemory, kEditedStage, kEditedStageAt, 56, false);
  // Makes sure the edit actually changed slot 2, so the restore below has something to undo.
  ASSERT_NE(mouse.SettingsBlock(2), factory);

  mouse.RestoreFactoryMemory();
  EXPECT_EQ(mouse.SettingsBlock(2), factory);
  DeviceEmulator next;
  // The restored factory memory is saved too, so the next run starts from it rather than from the
  // edit.
  EXPECT_EQ(PlugAfterRestart(next).SettingsBlock(2), factory);
}

}  // namespace
}  // namespace nimbel::emulator
