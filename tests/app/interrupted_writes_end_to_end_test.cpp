// Writes cut short in the running program: a profile apply or a pattern download that the mouse did not
// take whole (the cable pulled, the wireless link lost, the program ended) is finished the next time the
// mouse is reached, in order, also after a restart; no key ever names a macro the mouse lacks.

#include <QApplication>
#include <QComboBox>
#include <QTest>
#include <QTimer>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "profiles/json_file.h"
#include "profiles/macro_library.h"
#include "tests/app/app_fixture.h"
#include "tests/app/mouse_state.h"
#include "ui/find_control.h"

namespace nimbel {
namespace {

using emulator::Fault;
using test::kWaitMs;

constexpr int kMacros = 4;
// Slots 0, 1, 3 and 4 play macros 3, 0, 2 and 1: the image holds them in that order.
struct Binding {
  int slot;
  int macro;
};
constexpr std::array<Binding, 4> kBindings{{{0, 3}, {1, 0}, {3, 2}, {4, 1}}};
constexpr int kEditedStage = 2;
constexpr int kStageDpi = 4000;

// How the mouse goes out of reach at the chosen request, and how it comes back.
enum class Loss { kUnplug, kLinkLost, kProgramEnds };

// The emulator's fault for a loss: the mouse takes the request and goes, or the link goes before it, or
// the request goes unanswered while the program ends.
Fault FaultFor(Loss loss) {
  switch (loss) {
    case Loss::kUnplug:
      return Fault::UnplugDuringReply;
    case Loss::kLinkLost:
      return Fault::LinkLost;
    case Loss::kProgramEnds:
      break;
  }
  return Fault::NoReply;
}

struct InterruptCase {
  const char* name;
  DemoProduct product;
  CommandCode command;
  // Requests of that command that go through before the one that is cut.
  std::size_t skipped;
  Loss loss;
};

class WritesTest : public test::AppTest {
 protected:
  void SetUp() override {
    test::AppTest::SetUp();
    // The mouse keeps its memory over a restart, as a real one does.
    keepDemoMemory_ = true;
    // A box the program shows (the macros could not be written) is closed, as the user would.
    QObject::connect(&boxes_, &QTimer::timeout, [] {
      if (QWidget* box = QApplication::activeModalWidget()) box->close();
    });
    boxes_.start(20);
  }

  void StartWithMouse() {
    Start({product_});
    ASSERT_NO_FATAL_FAILURE(WaitForMouseRead());
  }
  void WaitForMouseRead() const {
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return MouseTabShown() && ChannelOpen() && Mouse()->SlotHasButton(kBindings[0].slot); },
        kWaitMs));
    ASSERT_TRUE(test::SettledMouse(*Mouse()));
  }

  emulator::EmulatedMouse& EmulatedMouse() const { return *Demo().MouseOf(product_); }

  // Thirty events each, so that every macro takes several reports.
  static std::vector<MacroEvent> EventsOf(int macro) {
    std::vector<MacroEvent> events;
    for (int i = 0; i < 15; ++i) {
      const int usage = 0x04 + macro;
      events.push_back({macro_event_type::kKey, usage, true, static_cast<std::uint16_t>(10 + i)});
      events.push_back({macro_event_type::kKey, usage, false, static_cast<std::uint16_t>(20 + macro)});
    }
    return events;
  }

  // The library's macros, and the selected profile's file naming them on four buttons with one stage
  // changed: what the next apply sends.
  void PrepareProfile() const {
    MacroLibrary& library = Mouse()->Macros();
    for (int macro = 0; macro < kMacros; ++macro) {
      ASSERT_EQ(library.NewMacro(), MacroResult::kDone);
      ASSERT_EQ(library.SaveEvents(static_cast<std::size_t>(macro), EventsOf(macro)), MacroResult::kDone);
    }
    const std::string path = Mouse()->Profile().GetProfilePath();
    Json::Value document = ReadJsonFile(path);
    Json::Value& entry = document["Device"][Mouse()->GetLightTableIndex()];
    for (const Binding& binding : kBindings)
      entry["KeyList"][binding.slot]["Assignment"] = 0x700000 + (binding.macro << 8);
    entry["DPIStages"][Mouse()->Variant()->index]["StageDPIs"][kEditedStage]["StageDPIX"] = kStageDpi;
    ASSERT_TRUE(WriteJsonFile(path, document));
  }

  // As SIGTERM does: the window's exit from inside the program's event loop, then the program's end (so
  // that no exit is left pending for the modal loops of later tests).
  void EndProgram() {
    QTimer::singleShot(0, &Window(), [this] { Window().Exit(); });
    EXPECT_EQ(app_->Run(), 0);
    app_.reset();
  }

  // The user picks the selected profile again, which applies it a moment later.
  void PickProfile() const {
    auto* combo = FindControl<QComboBox>(Mouse()->Page(), QStringLiteral("device_profile_combo"));
    ASSERT_NE(combo, nullptr);
    Q_EMIT combo->activated(combo->currentIndex());
  }

  // Every bound button plays its own macro, whole, and the mouse has the profile's stage.
  void ExpectProfileOnMouse() const {
    for (const Binding& binding : kBindings) {
      SCOPED_TRACE(binding.slot);
      EXPECT_EQ(EmulatedMouse().MacroOfButton(Mouse()->KeyMap()[static_cast<std::size_t>(binding.slot)]),
                ImageRecordOf(EventsOf(binding.macro)));
      const std::optional<KeyAssignment> shown = Mouse()->SlotAssignment(binding.slot);
      ASSERT_TRUE(shown.has_value());
      EXPECT_EQ(shown->current.Value(), static_cast<std::uint32_t>(0x700000 + (binding.macro << 8)));
    }
    EXPECT_EQ(test::MouseStageOf(EmulatedMouse(), 0, kEditedStage).dpiX, kStageDpi);
    EXPECT_EQ(test::StoredProfileOf(*Mouse()).GetDpiStages(Mouse()->Variant()->index).at(kEditedStage).dpiX,
              kStageDpi);
    EXPECT_FALSE(Mouse()->NotYetOnMouse().Any());
  }

  DemoProduct product_ = DemoProduct::MouseCable;
  QTimer boxes_;
};

class InterruptedWritesTest : public WritesTest, public testing::WithParamInterface<InterruptCase> {
 protected:
  void SetUp() override {
    WritesTest::SetUp();
    product_ = GetParam().product;
  }

  // The mouse goes out of reach at the case's request.
  void Cut() const {
    EmulatedMouse().InjectFaultAtCommand(ToByte(GetParam().command), GetParam().skipped,
                                         FaultFor(GetParam().loss));
  }

  // Waits for the cut, then brings the mouse back the way it went.
  void Recover() {
    ASSERT_TRUE(QTest::qWaitFor([&] { return EmulatedMouse().PendingFaults() == 0; }, kWaitMs));
    switch (GetParam().loss) {
      case Loss::kUnplug:
        ASSERT_TRUE(QTest::qWaitFor([&] { return !MouseTabShown(); }, kWaitMs));
        Demo().Plug(product_);
        break;
      case Loss::kLinkLost:
        // The link watch lets the tab go; the mouse is linked again after that.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !MouseTabShown(); }, kWaitMs));
        Demo().SetLinked(product_, true);
        break;
      case Loss::kProgramEnds:
        EndProgram();
        Start({product_});
        break;
    }
    // The mouse is read again (after a restart its buttons are known then) and given what it lacks.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          return MouseTabShown() && ChannelOpen() && Mouse()->SlotHasButton(kBindings[0].slot) &&
                 !Mouse()->HasDeviceWork() && !Mouse()->NotYetOnMouse().Any();
        },
        kWaitMs));
  }
};

TEST_P(InterruptedWritesTest, AProfileApplyCutShortIsFinishedWhenTheMouseIsBack) {
  ASSERT_NO_FATAL_FAILURE(StartWithMouse());
  ASSERT_NO_FATAL_FAILURE(PrepareProfile());
  Cut();
  ASSERT_NO_FATAL_FAILURE(PickProfile());
  ASSERT_NO_FATAL_FAILURE(Recover());
  ExpectProfileOnMouse();
}

using InterruptedPatternsTest = InterruptedWritesTest;

TEST_P(InterruptedPatternsTest, APatternDownloadCutShortIsFinishedWhenTheMouseIsBack) {
  ASSERT_NO_FATAL_FAILURE(StartWithMouse());
  Cut();
  Mouse()->WriteShootPatterns({});
  ASSERT_NO_FATAL_FAILURE(Recover());
  std::vector<MacroRecord> patterns;
  for (const std::vector<MacroEvent>& events : Mouse()->ShootPatterns().EventsOfAllPatterns())
    patterns.push_back(ImageRecordOf(events));
  EXPECT_EQ(EmulatedMouse().ShootPatterns(), patterns);
  EXPECT_FALSE(Mouse()->NotYetOnMouse().Any());
}

INSTANTIATE_TEST_SUITE_P(
    Points, InterruptedWritesTest,
    testing::Values(
        InterruptCase{"CableSettings", DemoProduct::MouseCable, CommandCode::WriteMemory, 0, Loss::kUnplug},
        InterruptCase{"CableFirstMacroReport", DemoProduct::MouseCable, CommandCode::WriteMacroData, 0,
                      Loss::kUnplug},
        InterruptCase{"CableMiddleMacroReport", DemoProduct::MouseCable, CommandCode::WriteMacroData, 4,
                      Loss::kUnplug},
        InterruptCase{"CableKeyTable", DemoProduct::MouseCable, CommandCode::WriteKeyTable, 0, Loss::kUnplug},
        InterruptCase{"ReceiverSettings", DemoProduct::MouseReceiver, CommandCode::WriteMemory, 0,
                      Loss::kLinkLost},
        InterruptCase{"ReceiverMiddleMacroReport", DemoProduct::MouseReceiver, CommandCode::WriteMacroData, 4,
                      Loss::kLinkLost},
        InterruptCase{"ReceiverKeyTable", DemoProduct::MouseReceiver, CommandCode::WriteKeyTable, 0,
                      Loss::kLinkLost},
        InterruptCase{"ReceiverUnpluggedMidMacros", DemoProduct::MouseReceiver, CommandCode::WriteMacroData,
                      2, Loss::kUnplug},
        InterruptCase{"EndDuringSettings", DemoProduct::MouseCable, CommandCode::WriteMemory, 0,
                      Loss::kProgramEnds},
        InterruptCase{"EndDuringMacros", DemoProduct::MouseCable, CommandCode::WriteMacroData, 3,
                      Loss::kProgramEnds},
        InterruptCase{"EndDuringKeyTable", DemoProduct::MouseReceiver, CommandCode::WriteKeyTable, 0,
                      Loss::kProgramEnds}),
    [](const testing::TestParamInfo<InterruptCase>& c) { return std::string(c.param.name); });

using ChosenProfileTest = WritesTest;

TEST_F(ChosenProfileTest, AProfileChosenButNotYetAppliedWhenTheProgramEndsIsAppliedAtTheNextStart) {
  ASSERT_NO_FATAL_FAILURE(StartWithMouse());
  ASSERT_NO_FATAL_FAILURE(PrepareProfile());
  // The program ends before the drop-down rests.
  ASSERT_NO_FATAL_FAILURE(PickProfile());
  EndProgram();
  ASSERT_NO_FATAL_FAILURE(StartWithMouse());
  ExpectProfileOnMouse();
}

INSTANTIATE_TEST_SUITE_P(Points, InterruptedPatternsTest,
                         testing::Values(InterruptCase{"CableFirstReport", DemoProduct::MouseCable,
                                                       CommandCode::WriteShootData, 0, Loss::kUnplug},
                                         InterruptCase{"CableMiddleReport", DemoProduct::MouseCable,
                                                       CommandCode::WriteShootData, 20, Loss::kUnplug},
                                         InterruptCase{"ReceiverMiddleReport", DemoProduct::MouseReceiver,
                                                       CommandCode::WriteShootData, 20, Loss::kLinkLost},
                                         InterruptCase{"EndDuringDownload", DemoProduct::MouseCable,
                                                       CommandCode::WriteShootData, 10, Loss::kProgramEnds}),
                         [](const testing::TestParamInfo<InterruptCase>& c) {
                           return std::string(c.param.name);
                         });

}  // namespace
}  // namespace nimbel
