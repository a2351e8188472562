// Macros in the running program: a key keeps the macro it plays while the macro library changes and
// whenever the mouse is read again, and a recording ends with its device's tab.

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QMouseEvent>
#include <QTest>
#include <array>
#include <functional>

#include "platform/folders.h"
#include "platform/system_awake.h"
#include "profiles/macro_library.h"
#include "tests/app/app_fixture.h"
#include "tests/app/mouse_state.h"

namespace nimbel {
namespace {

using test::kWaitMs;

constexpr int kLeftButton = 1;
constexpr int kMacroCount = 3;

// Counts the presses that reach a widget past every filter of the program.
class PressCounter : public QObject {
 public:
  int presses = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonPress) ++presses;
    return QObject::eventFilter(watched, event);
  }
};

class MacroEndToEndTest : public test::AppTest {
 protected:
  // The kind's library holds `count` macros when the program starts, as after an earlier run.
  void StartWithMacros(DemoProduct product, int count = kMacroCount) {
    MacroLibrary library(DeviceDataFolder("mouse"));
    library.Load();
    for (int i = 0; i < count; ++i) ASSERT_EQ(library.NewMacro(), MacroResult::kDone);
    ASSERT_NO_FATAL_FAILURE(StartWithMouse(product));
  }
  void StartWithMouse(DemoProduct product) {
    Start({product});
    ASSERT_NO_FATAL_FAILURE(WaitForMouseRead());
  }
  // The mouse's buttons are known once its key table was read.
  void WaitForMouseRead() const {
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return MouseTabShown() && ChannelOpen() && Mouse()->SlotHasButton(kLeftButton); }, kWaitMs));
    ASSERT_TRUE(test::SettledMouse(*Mouse()));
  }

  template <typename T = QWidget>
  T* Control(const char* name) const {
    return FindControl<T>(Mouse()->Page(), QLatin1String(name));
  }
  void Click(const char* name) const {
    auto* button = Control<QAbstractButton>(name);
    ASSERT_NE(button, nullptr) << name;
    button->click();
    ASSERT_TRUE(test::SettledMouse(*Mouse()));
  }
  // The user picks item `index` of a drop-down.
  void Choose(const char* name, int index) const {
    auto* combo = Control<QComboBox>(name);
    ASSERT_NE(combo, nullptr) << name;
    combo->setCurrentIndex(index);
    emit combo->activated(index);
    ASSERT_TRUE(test::SettledMouse(*Mouse()));
  }
  std::uint32_t KeyValue(int slot) const { return Mouse()->SlotAssignment(slot)->current.Value(); }
  bool Recording() const { return !Control("macro_btn_stopredio")->isHidden(); }
};

TEST_F(MacroEndToEndTest, AKeyKeepsItsMacroWhileTheLibraryChanges) {
  ASSERT_NO_FATAL_FAILURE(StartWithMacros(DemoProduct::MouseCable));
  Click("key_1");
  Choose("keyset_function_combo", Control<QComboBox>("keyset_function_combo")->findData(QStringLiteral("9")));
  Choose("keyset_macro_combo", 2);
  ASSERT_EQ(KeyValue(kLeftButton), 0x700200u);
  // On the macro tab an action goes into the first macro.
  Click("macro_inset_moveleftkey_btn");
  ASSERT_EQ(Mouse()->Macros().ReadEvents(0).size(), 1u);
  EXPECT_EQ(Control<QComboBox>("keyset_macro_combo")->currentIndex(), 2);
  // Back on the key: another repeat mode for the same macro.
  Choose("keyset_macro_over_combo", 2);
  EXPECT_EQ(KeyValue(kLeftButton), 0x700202u);
  EXPECT_EQ(test::StoredProfileOf(*Mouse()).GetKeyList().at(kLeftButton).current.Value(), 0x700202u);
}

// A button bound to the sixth macro of the library; the first macro has other events, which a button
// naming the mouse's own macro number would play instead.
class BoundMacroTest : public MacroEndToEndTest {
 protected:
  static constexpr int kMacros = 6;
  static constexpr int kSixthMacro = 5;
  static constexpr std::uint32_t kPlaySixthMacro = 0x700500;
  const std::vector<MacroEvent> sixthMacro_ = {{macro_event_type::kKey, 0x0B, true, 40},
                                               {macro_event_type::kKey, 0x0B, false, 40}};
  const std::vector<MacroEvent> firstMacro_ = {{macro_event_type::kKey, 0x04, true, 10}};

  void SetUp() override {
    MacroEndToEndTest::SetUp();
    // The mouse keeps its memory over a restart, as a real one does.
    keepDemoMemory_ = true;
  }

  emulator::EmulatedMouse& EmulatedMouse() const { return *Demo().MouseOf(DemoProduct::MouseCable); }
  // Whether the page, the stored profile and the mouse all still have the button play the sixth macro.
  void ExpectSixthMacro(const char* after) const {
    SCOPED_TRACE(after);
    EXPECT_EQ(KeyValue(kLeftButton), kPlaySixthMacro);
    EXPECT_EQ(test::StoredProfileOf(*Mouse()).GetKeyList().at(kLeftButton).current.Value(), kPlaySixthMacro);
    EXPECT_EQ(EmulatedMouse().MacroOfButton(Mouse()->KeyMap()[kLeftButton]), ImageRecordOf(sixthMacro_));
  }
  // Something makes the program read the mouse again; done once its settings were read and the worker
  // came to rest.
  void ReadAgainAfter(const std::function<void()>& cause) const {
    EmulatedMouse().ClearRequests();
    cause();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          const std::vector<emulator::ReceivedRequest> requests = EmulatedMouse().Requests();
          return std::any_of(requests.begin(), requests.end(), [](const emulator::ReceivedRequest& sent) {
            return sent.bytes[3] == ToByte(CommandCode::ReadMemory);
          });
        },
        kWaitMs));
    ASSERT_TRUE(test::SettledMouse(*Mouse()));
  }
};

TEST_F(BoundMacroTest, AButtonKeepsTheSixthMacroWheneverTheMouseIsReadAgain) {
  ASSERT_NO_FATAL_FAILURE(StartWithMacros(DemoProduct::MouseCable, kMacros));
  ASSERT_EQ(Mouse()->Macros().SaveEvents(0, firstMacro_), MacroResult::kDone);
  ASSERT_EQ(Mouse()->Macros().SaveEvents(kSixthMacro, sixthMacro_), MacroResult::kDone);
  Click("key_1");
  Choose("keyset_function_combo", Control<QComboBox>("keyset_function_combo")->findData(QStringLiteral("9")));
  Choose("keyset_macro_combo", kSixthMacro);
  ExpectSixthMacro("bound");

  app_.reset();
  ASSERT_NO_FATAL_FAILURE(StartWithMouse(DemoProduct::MouseCable));
  ExpectSixthMacro("a restart");

  Demo().Unplug(DemoProduct::MouseCable);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !MouseTabShown(); }, kWaitMs));
  Demo().Plug(DemoProduct::MouseCable);
  ASSERT_NO_FATAL_FAILURE(WaitForMouseRead());
  ExpectSixthMacro("a replug");

  Window().Suspend();
  ASSERT_NO_FATAL_FAILURE(ReadAgainAfter([&] { Window().Resume(); }));
  ExpectSixthMacro("a resume");

  for (const std::uint16_t request :
       {CVelquorMouseDevice::kResyncRequest1, CVelquorMouseDevice::kResyncRequest2}) {
    ASSERT_NO_FATAL_FAILURE(ReadAgainAfter([&] { EmulatedMouse().SendNotification(request); }));
    ExpectSixthMacro(request == CVelquorMouseDevice::kResyncRequest1 ? "resync 0x0401" : "resync 0x0402");
  }

  // Another key's edit saves the whole key list and writes the whole table.
  constexpr int kRightButton = 3;
  Mouse()->SetSlotAssignment(kRightButton, KeyCode::FromValue(0, 0x200004));
  ASSERT_TRUE(test::SettledMouse(*Mouse()));
  EXPECT_EQ(EmulatedMouse().KeyAssignments().at(Mouse()->KeyMap()[kRightButton]),
            (AssignmentCode{0x20, 0, 4}));
  ExpectSixthMacro("another key's edit");
}

class RecordingLeaveTest;

// A way the device's page leaves the user while a recording runs.
struct Leaving {
  const char* name;
  DemoProduct product;
  std::function<void(RecordingLeaveTest&)> leave;
};

class RecordingLeaveTest : public MacroEndToEndTest, public testing::WithParamInterface<Leaving> {
 public:
  DemoDevices& DemoOf() const { return Demo(); }
  CMainWnd& WindowOf() const { return Window(); }

 protected:
  void TearDown() override {
    // Nothing may stay asleep for the next test.
    SetSystemAwake(true);
    MacroEndToEndTest::TearDown();
  }
};

TEST_P(RecordingLeaveTest, TheRecordingEndsAndTheWindowTakesItsInputAgain) {
  ASSERT_NO_FATAL_FAILURE(StartWithMacros(GetParam().product));
  Click("macro_btn_starredio");
  ASSERT_TRUE(Recording());
  GetParam().leave(*this);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !Recording(); }, kWaitMs));
  EXPECT_TRUE(Control("macro_name_list")->isEnabled());
  // A click on the window reaches it instead of a recording.
  PressCounter counter;
  Window().Root()->installEventFilter(&counter);
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), Window().Root()->mapToGlobal(QPointF(5, 5)),
                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(Window().Root(), &press);
  EXPECT_EQ(counter.presses, 1);
  EXPECT_TRUE(Mouse()->Macros().ReadEvents(0).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Ways, RecordingLeaveTest,
    testing::Values(Leaving{"Unplugged", DemoProduct::MouseCable,
                            [](RecordingLeaveTest& test) { test.DemoOf().Unplug(DemoProduct::MouseCable); }},
                    Leaving{"LinkLost", DemoProduct::MouseReceiver,
                            [](RecordingLeaveTest& test) {
                              test.DemoOf().SetLinked(DemoProduct::MouseReceiver, false);
                            }},
                    Leaving{"Suspended", DemoProduct::MouseCable,
                            [](RecordingLeaveTest& test) { test.WindowOf().Suspend(); }}),
    [](const testing::TestParamInfo<Leaving>& way) { return std::string(way.param.name); });

}  // namespace
}  // namespace nimbel
