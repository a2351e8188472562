/*
 * Tests, over both the cable and the receiver link, how macro assignments on the mouse's keys
 * travel to the emulated mouse. SetUp reads the mouse, creates six library macros, gives macros 2
 * and 5 events of their own, and records every message the device shows. Each test edits slot
 * assignments, waits with Settle, and then compares the emulated mouse's macro image, its key
 * table, the order of the write commands it received and the messages shown. The image numbers
 * macros by first use while the profile keeps the library's numbers. A failed macro download keeps
 * the key table waiting until the next sync sends both.
 */
#include <gtest/gtest.h>

#include <QProgressBar>
#include <algorithm>
#include <array>
#include <vector>

#include "devices/mouse_keys.h"
#include "mouse_page_fixture.h"

namespace nimbel::devices_test {
namespace {

using emulator::MouseMemory;

// Slot indices, not physical buttons: OnMouse maps them through KeyMap. Slot 1 comes before slot
// 3, so a macro bound to the left button takes image record 0.
constexpr int kLeftButton = 1;
constexpr int kRightButton = 3;

// A press and release of key `usage`, as many times as asked, each waiting `delay`.
std::vector<MacroEvent> Keystrokes(int usage, int times, std::uint16_t delay) {
  // Each repetition adds a press and then a release, so Keystrokes(0x04, 2, 30) yields four
  // events, all with delay 30.
  std::vector<MacroEvent> events;
  for (int i = 0; i < times; ++i) {
    events.push_back({macro_event_type::kKey, usage, true, delay});
    events.push_back({macro_event_type::kKey, usage, false, delay});
  }
  return events;
}

// A mouse with a library of six macros; macros 2 and 5 have events of their own.
class MouseMacros : public ::testing::TestWithParam<Link> {
 protected:
  MouseMacros() : paged_(GetParam()) {}

  void SetUp() override {
    ASSERT_TRUE(paged_.Ready());
    paged_.Device().SyncFromDevice();
    ASSERT_TRUE(Settle(paged_.Device()));
    MacroLibrary& library = paged_.Device().Macros();
    // Six macros are made so that the numbers 2 and 5 used below name macros that SaveEvents
    // accepts.
    for (int i = 0; i < 6; ++i) ASSERT_EQ(library.NewMacro(), MacroResult::kDone);
    ASSERT_EQ(library.SaveEvents(2, macroTwo_), MacroResult::kDone);
    ASSERT_EQ(library.SaveEvents(5, macroFive_), MacroResult::kDone);
    // Installed after the setup edits, so shown_ holds only the messages raised by the test body.
    paged_.Device().SetMessageShower([this](const QString& textId, const QStringList& arguments) {
      shown_.push_back({textId, arguments});
    });
  }

  AssignmentCode OnMouse(int slot) {
    return paged_.Mouse().KeyAssignments().at(paged_.Device().KeyMap()[static_cast<std::size_t>(slot)]);
  }
  // The commands the mouse received, in order, of the kinds a profile's write consists of.
  std::vector<CommandCode> WriteCommands() {
    std::vector<CommandCode> commands;
    // Non-write commands are skipped without breaking a run, so chunked WriteMacroData reports
    // separated by queries still count as one entry.
    for (const std::uint8_t command : CommandBytes(paged_.Mouse())) {
      for (const CommandCode write :
           {CommandCode::WriteMemory, CommandCode::WriteMacroData, CommandCode::WriteKeyTable}) {
        // A command is added only when it differs from the last one kept, which turns the traffic
        // into the order of phases rather than a count of reports.
        if (command == ToByte(write) && (commands.empty() || commands.back() != write))
          commands.push_back(write);
      }
    }
    return commands;
  }

  struct Shown {
    QString textId;
    QStringList arguments;
    // The defaulted equality lets a whole vector of messages be compared with its text ids and
    // arguments at once.
    bool operator==(const Shown&) const = default;
  };
  PagedMouse paged_;
  // Two keystrokes give four events. macroFive_ has one keystroke, so two events, each with the
  // largest 16-bit delay.
  const std::vector<MacroEvent> macroTwo_ = Keystrokes(0x04, 2, 30);
  const std::vector<MacroEvent> macroFive_ = Keystrokes(0x05, 1, 65535);
  std::vector<Shown> shown_;
};

TEST_P(MouseMacros, TheMacrosTheKeysUseGoToTheMouseInOrderOfFirstUseAndTheKeyTableNamesThemSo) {
  CVelquorMouseDevice& mouse = paged_.Device();
  mouse.SetSlotAssignment(kLeftButton, KeyCode::FromValue(0, 0x700501));   // macro 5, mode 1
  mouse.SetSlotAssignment(kRightButton, KeyCode::FromValue(0, 0x710203));  // macro 2, three times
  ASSERT_TRUE(Settle(mouse));
  // The left button's slot comes first: macro 5 is record 0.
  EXPECT_EQ(paged_.Mouse().Macros(),
            (std::vector<MacroRecord>{ImageRecord(macroFive_), ImageRecord(macroTwo_)}));
  // Macro 5 sits in image record 0 and keeps its repeat mode of 1 in the third byte.
  EXPECT_EQ(OnMouse(kLeftButton), (AssignmentCode{0x70, 0, 1}));
  // Macro 2 is image record 1, and its repeat count of 3 passes through unchanged.
  EXPECT_EQ(OnMouse(kRightButton), (AssignmentCode{0x71, 1, 3}));
  // The profile keeps the library's numbers.
  EXPECT_EQ(mouse.SlotAssignment(kLeftButton)->current.Value(), 0x700501u);
  // The physical button behind slot 3 plays macro 2's events.
  EXPECT_EQ(paged_.Mouse().MacroOfButton(mouse.KeyMap()[kRightButton]), ImageRecord(macroTwo_));
  EXPECT_TRUE(shown_.empty());
}

TEST_P(MouseMacros, TheDownloadReportsItsProgressOnThePage) {
  CVelquorMouseDevice& mouse = paged_.Device();
  auto* bar = FindControl<QProgressBar>(paged_.Page(), QLatin1String(mouse_control::kWriteProgress));
  ASSERT_NE(bar, nullptr);
  std::vector<std::pair<int, int>> steps;
  // Each step stores the value together with the maximum at that moment, so the final reset to a
  // different maximum can be told apart.
  QObject::connect(bar, &QProgressBar::valueChanged,
                   [&](int value) { steps.emplace_back(value, bar->maximum()); });
  mouse.SetSlotAssignment(kLeftButton, KeyCode::FromValue(0, 0x700500));
  ASSERT_TRUE(Settle(mouse));
  // 16 + 2 + 4 + 4 * 2 bytes: the bar counts them up to the whole image, then is reset for the next write.
  constexpr int kImageLength = 30;
  ASSERT_FALSE(steps.empty());
  // Every step except one counted against the whole image; the odd step is the reset for the
  // following write.
  EXPECT_EQ(
      std::count_if(steps.begin(), steps.end(), [](const auto& step) { return step.second == kImageLength; }),
      static_cast<std::ptrdiff_t>(steps.size() - 1));
  // The step before the reset reached 30 of 30, which shows the bar filled completely before being
  // reset.
  EXPECT_EQ(steps[steps.size() - 2], std::make_pair(kImageLength, kImageLength));
}

TEST_P(MouseMacros, AProfileGoesToTheMouseAsSettingsThenMacrosThenTheKeyTable) {
  CVelquorMouseDevice& mouse = paged_.Device();
  Json::Value document = ReadJsonFile(paged_.ProfilePath());
  // Slot 1 is bound to library macro 2 only in the file, so the macros reach the mouse through the
  // profile apply alone.
  document["Device"][0]["KeyList"][kLeftButton]["Assignment"] = 0x700200;
  ASSERT_TRUE(WriteJsonFile(paged_.ProfilePath(), document));
  // Cleared so that WriteCommands sees only the traffic caused by ApplySelectedProfile.
  paged_.Mouse().ClearRequests();
  mouse.ApplySelectedProfile();
  ASSERT_TRUE(Settle(mouse));
  EXPECT_EQ(WriteCommands(), (std::vector<CommandCode>{CommandCode::WriteMemory, CommandCode::WriteMacroData,
                                                       CommandCode::WriteKeyTable}));
  // Only macro 2 is in use, so the image holds that single record.
  EXPECT_EQ(paged_.Mouse().Macros(), (std::vector<MacroRecord>{ImageRecord(macroTwo_)}));
}

TEST_P(MouseMacros, MacrosTooLargeForTheMouseAreNotSentNorIsTheKeyTable) {
  CVelquorMouseDevice& mouse = paged_.Device();
  // One block of 128 bytes. Macro 5 with 30 events and macro 2 with 4 make 16 + 2 * 2 + 4 * 2 + 4 * 34 =
  // 164 bytes, 36 over: 36 / 4 + 1 = 10 events to remove.
  ASSERT_EQ(mouse.Macros().SaveEvents(5, Keystrokes(0x05, 15, 1)), MacroResult::kDone);
  // Device info byte 6 is set to 1, which gives the one-block capacity the comment above counts
  // on.
  paged_.Mouse().Write(MouseMemory::DeviceInfo, 6, std::array<std::uint8_t, 1>{1});
  // A snapshot of the macro area shows afterwards that the refused download wrote nothing.
  const std::optional<std::vector<std::uint8_t>> before = paged_.Mouse().Read(MouseMemory::Macro, 0, 128);
  mouse.SetSlotAssignment(kLeftButton, KeyCode::FromValue(0, 0x700500));
  mouse.SetSlotAssignment(kRightButton, KeyCode::FromValue(0, 0x700200));
  ASSERT_TRUE(Settle(mouse));
  ASSERT_FALSE(shown_.empty());
  // The message carries as its argument the count of events to remove, 10, worked out above.
  EXPECT_EQ(shown_.back(), (Shown{QStringLiteral("message_text_16"), {QStringLiteral("10")}}));
  EXPECT_EQ(paged_.Mouse().Read(MouseMemory::Macro, 0, 128), before);
  // The right button keeps its previous code because the key table is held back along with the
  // macros.
  EXPECT_EQ(OnMouse(kRightButton), (AssignmentCode{0x10, 0x02, 0x00}));
}

TEST_P(MouseMacros, AMouseThatDoesNotTakeTheMacrosIsSaidSo) {
  CVelquorMouseDevice& mouse = paged_.Device();
  if (GetParam() == Link::Receiver) {
    // On the receiver link an unlinked mouse is what refuses; the cable link instead gets 64
    // failing writes.
    paged_.Mouse().SetLinked(false);
  } else {
    const std::vector<emulator::Fault> refused(64, emulator::Fault::WriteFails);
    paged_.Mouse().InjectFaults(refused);
  }
  mouse.SetSlotAssignment(kLeftButton, KeyCode::FromValue(0, 0x700200));
  ASSERT_TRUE(Settle(mouse));
  // The whole vector is compared, so exactly one message with no arguments is allowed, however
  // many writes fail.
  EXPECT_EQ(shown_, (std::vector<Shown>{{QStringLiteral("message_text_7"), {}}}));
  EXPECT_TRUE(mouse.IsKeyTableWritePending());
}

TEST_P(MouseMacros, AKeyTableQueuedBehindAFailedMacroDownloadWaitsAndBothFollowInOrder) {
  CVelquorMouseDevice& mouse = paged_.Device();
  const AssignmentCode factoryLeft = OnMouse(kLeftButton);
  const AssignmentCode factoryRight = OnMouse(kRightButton);
  // Only the WriteMacroData command fails, so the settings path stays usable and the failure lies
  // in the macro phase.
  paged_.Mouse().InjectFaultAtCommand(ToByte(CommandCode::WriteMacroData), 0, emulator::Fault::StatusFE);
  // The second edit's table is queued before the first edit's macros come back.
  mouse.SetSlotAssignment(kLeftButton, KeyCode::FromValue(0, 0x700200));
  // A plain key with no macro, queued while the first edit's macro download is still running.
  mouse.SetSlotAssignment(kRightButton, KeyCode::FromValue(0, 0x200004));
  ASSERT_TRUE(Settle(mouse));
  EXPECT_EQ(OnMouse(kLeftButton), factoryLeft);
  // Even the right button's macro-free edit does not reach the mouse: its table waits behind the
  // failed macros.
  EXPECT_EQ(OnMouse(kRightButton), factoryRight);
  EXPECT_TRUE(mouse.IsMacroWritePending());
  EXPECT_TRUE(mouse.IsKeyTableWritePending());

  paged_.Mouse().ClearRequests();
  // The retry goes through SyncFromProfile, and its traffic is isolated by the ClearRequests
  // above.
  mouse.SyncFromProfile();
  ASSERT_TRUE(Settle(mouse));
  EXPECT_EQ(WriteCommands(),
            (std::vector<CommandCode>{CommandCode::WriteMacroData, CommandCode::WriteKeyTable}));
  EXPECT_EQ(paged_.Mouse().MacroOfButton(mouse.KeyMap()[kLeftButton]), ImageRecord(macroTwo_));
  EXPECT_EQ(OnMouse(kRightButton), (AssignmentCode{0x20, 0x00, 0x04}));
  // After the retry nothing of either edit is left marked as not yet on the mouse.
  EXPECT_FALSE(mouse.NotYetOnMouse().Any());
}

// Every MouseMacros test runs once over the cable link and once over the receiver link.
INSTANTIATE_TEST_SUITE_P(ByLink, MouseMacros, ::testing::Values(Link::Cable, Link::Receiver));

}  // namespace
}  // namespace nimbel::devices_test
