/*
 * Tests the lighting and page behaviour of `CVelquorMouseDevice` against an emulated mouse on an
 * emulated bus. Tests that send commands first install the HID backend on the emulator's bus and
 * bind the device's command path over the cable. Page tests build the page from a test skin and
 * then drive it through its Qt widgets. The lighting tests run the device's lighting thread, the
 * emulated mouse's button presses and the test's own edits at the same time, and check the LED
 * frame they produce.
 */
#include "devices/usb_device.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QStackedWidget>
#include <QTabWidget>
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>

#include "devices/mouse_device.h"
#include "mouse_binding.h"

namespace nimbel {
namespace {

using namespace devices_test;

constexpr const char* kTestPage = R"(XML\DeviceXml\test_page.xml)";

// Copies the mouse identity row and changes only its kind, so a case differs from the mouse row in
// nothing but `kind`.
InterfaceRow RowOfKind(KindCode kind) {
  InterfaceRow row = DeviceCatalogue::InterfaceRows()[kMouseIdentityRow];
  row.kind = kind;
  return row;
}

TEST(UsbDevice, HostLightingIsAnnouncedOnlyToAKeyboardByCable) {
  struct Case {
    KindCode kind;
    bool on;
    std::size_t enableRequests;
  };
  constexpr std::array<Case, 4> cases{{
      {KindCode::MouseCable, true, 0},
      {KindCode::KeyboardCable, true, 1},
      {KindCode::KeyboardCable, false, 0},
      {KindCode::KeyboardReceiver, true, 0},
  }};
  // Each case builds its own emulator and device, so the bytes read back hold only the commands
  // that this case sent.
  for (const Case& c : cases) {
    emulator::DeviceEmulator emulator;
    emulator::EmulatedMouse& mouse = emulator.PlugMouseCable();
    InstallHidBackend(emulator.Bus());
    CVelquorMouseDevice device;
    ASSERT_TRUE(BindCommandPath(device, *emulator.Bus(), Link::Cable));
    device.SetIdentity(RowOfKind(c.kind));
    device.SetHostLighting(c.on);
    const std::vector<std::uint8_t> commands = CommandBytes(mouse);
    // The count of 0x1C bytes must equal the expected enable requests, which is 1 only for a
    // keyboard on a cable with lighting on.
    EXPECT_EQ(static_cast<std::size_t>(std::count(commands.begin(), commands.end(), 0x1C)), c.enableRequests)
        << static_cast<int>(c.kind) << " " << c.on;
    // The total size must also equal that count, so no other command may be sent alongside it.
    EXPECT_EQ(commands.size(), c.enableRequests);
    // The stored setting follows the request in every case, including those where nothing is sent
    // to the device.
    EXPECT_EQ(device.HostLighting(), c.on);
  }
}

class PageTest : public testing::Test {
 protected:
  // The test skin has numbered cells beyond these counts, so the counts decide which cells the
  // page takes. The page is built with no parent widget.
  void SetUp() override {
    device_.SetPageSkinName(kTestPage);
    device_.SetKeyButtonCount(2);
    device_.SetLedCount(3);
    ASSERT_TRUE(device_.CreatePage(nullptr));
  }

  QStackedWidget* FunctionSwitch() {
    return device_.Page()->findChild<QStackedWidget*>("device_function_switch");
  }
  QTabWidget* KeyFunctionSwitch() {
    return device_.Page()->findChild<QTabWidget*>("device_key_function_switch");
  }

  CVelquorMouseDevice device_;
};

TEST_F(PageTest, BuildPageTakesTheNumberedCellsOfTheSelectPanelWithinTheCounts) {
  for (std::size_t key = 0; key < 2; ++key) {
    ASSERT_NE(device_.KeyButton(key), nullptr);
    EXPECT_EQ(device_.KeyButton(key)->objectName(), QString("key_%1").arg(key));
  }
  EXPECT_EQ(device_.KeyButton(2), nullptr);  // "key_2" lies beyond the key-button count
  for (std::size_t led = 0; led < 3; ++led) {
    ASSERT_NE(device_.LedControl(led), nullptr);
    EXPECT_EQ(device_.LedControl(led)->objectName(), QString("light_%1").arg(led));
  }
  // Lowering the LED count after the page is built drops cell 2 and shortens the light frame from
  // 3 entries to 2.
  device_.SetLedCount(2);
  EXPECT_EQ(device_.LedControl(2), nullptr);
  EXPECT_NE(device_.LedControl(1), nullptr);
  EXPECT_EQ(device_.GetLightFrame().size(), 2u);
}

TEST_F(PageTest, ConnectionViewSwitchesTheTwoFunctionTabs) {
  struct Case {
    KindCode kind;
    int view;
    int functionTab;
    int keyFunctionTab;  // 3: left as it was
  };
  constexpr int kUnchanged = 3;
  // Only view 4 differs by kind here: a mouse or keyboard on a cable gives function tab 4 and
  // leaves the key tab alone, while a mouse receiver gives function tab 0 and key tab 2.
  constexpr std::array<Case, 13> cases{{
      {KindCode::MouseCable, 2, 0, 1},
      {KindCode::MouseCable, 6, 0, 1},
      {KindCode::MouseCable, 3, 1, kUnchanged},
      {KindCode::MouseCable, 10, 1, kUnchanged},
      {KindCode::MouseCable, 4, 4, kUnchanged},
      {KindCode::KeyboardCable, 4, 4, kUnchanged},
      {KindCode::MouseReceiver, 4, 0, 2},
      {KindCode::MouseCable, 7, 0, 2},
      {KindCode::MouseCable, 5, 2, kUnchanged},
      {KindCode::MouseCable, 8, 3, kUnchanged},
      {KindCode::MouseCable, 9, 5, kUnchanged},
      {KindCode::MouseCable, 1, 0, 0},
      {KindCode::MouseCable, 11, 0, 0},
  }};
  ASSERT_NE(FunctionSwitch(), nullptr);
  ASSERT_NE(KeyFunctionSwitch(), nullptr);
  for (const Case& c : cases) {
    device_.SetIdentity(RowOfKind(c.kind));
    // Both tabs are reset to 3 before each case, so a view that leaves a tab untouched is seen as
    // 3 afterwards.
    FunctionSwitch()->setCurrentIndex(kUnchanged);
    KeyFunctionSwitch()->setCurrentIndex(kUnchanged);
    device_.SetConnectionView(c.view);
    EXPECT_EQ(device_.GetConnectionView(), c.view);
    EXPECT_EQ(FunctionSwitch()->currentIndex(), c.functionTab) << "view " << c.view;
    EXPECT_EQ(KeyFunctionSwitch()->currentIndex(), c.keyFunctionTab) << "view " << c.view;
  }
}

TEST_F(PageTest, FramePushRunsOnlyWhileThePageIsOnScreenAndPaintsTheLedCells) {
  // LED 1 is given no value here, so its scaled bytes stay 0.
  device_.SetLedValue(0, LedEntry{10, 20, 30, 200}.Value());
  device_.SetLedValue(2, LedEntry{255, 0, 0, 128}.Value());
  // Before the page is shown, no frame push runs and the cells show the blank entry even though
  // values are set.
  EXPECT_FALSE(device_.IsFramePushRunning());
  EXPECT_EQ(device_.LedControl(0)->Led(), LedEntry{});

  device_.Page()->show();
  EXPECT_TRUE(device_.IsFramePushRunning());
  EXPECT_EQ(device_.LedControl(0)->Led(), (LedEntry{10, 20, 30, 200}));
  EXPECT_EQ(device_.LedControl(2)->Led(), (LedEntry{255, 0, 0, 128}));
  // The expected bytes match each channel times intensity divided by 256, rounded down. For
  // example, 30·200/256 gives 23 and 255·128/256 gives 127.
  const std::vector<std::uint8_t> scaled{7, 15, 23, 0, 0, 0, 127, 0, 0};
  EXPECT_TRUE(
      std::equal(scaled.begin(), scaled.end(), device_.ScaledFrame().begin(), device_.ScaledFrame().end()));

  device_.SetLedValue(1, LedEntry{1, 2, 3, 4}.Value());
  // A value set while the page is shown reaches its cell only on a later push tick, so the check
  // waits for it instead of reading at once.
  ASSERT_TRUE(ProcessEventsUntil([&] { return device_.LedControl(1)->Led() == LedEntry{1, 2, 3, 4}; }));

  device_.Page()->hide();
  EXPECT_FALSE(device_.IsFramePushRunning());

  // Without host lighting control the cells keep what they show.
  device_.SetHostLighting(false);
  device_.Page()->show();
  // With host lighting off, this value and push must not repaint cell 0, which keeps the entry
  // from the earlier run.
  device_.SetLedValue(0, 0);
  device_.SendLightFrame();
  EXPECT_EQ(device_.LedControl(0)->Led(), (LedEntry{10, 20, 30, 200}));
  device_.Page()->hide();
}

TEST(UsbDevicePage, TheMousePageSkinProvidesEveryKeyAndLedCell) {
  const QByteArray fixtureSkin = qgetenv("NIMBEL_SKIN_DIR");
  // Points the skin lookup at the program's own skin folder for this one page build, then puts the
  // fixture value back.
  qputenv("NIMBEL_SKIN_DIR", NIMBEL_SOURCE_DIR "/skin");
  CVelquorMouseDevice device;
  ASSERT_TRUE(device.ApplyCatalogueRows(kMouseKindRow));
  const bool built = device.CreatePage(nullptr);
  qputenv("NIMBEL_SKIN_DIR", fixtureSkin);
  ASSERT_TRUE(built);
  // The real mouse skin must provide all 11 key cells and all 15 LED cells that the catalogue row
  // declares.
  ASSERT_EQ(device.KeyButtonCount(), 11u);
  ASSERT_EQ(device.LedCount(), 15u);
  for (std::size_t key = 0; key < device.KeyButtonCount(); ++key)
    EXPECT_NE(device.KeyButton(key), nullptr) << key;
  for (std::size_t led = 0; led < device.LedCount(); ++led) EXPECT_NE(device.LedControl(led), nullptr) << led;
  EXPECT_EQ(device.KindName(), "mouse");
  EXPECT_EQ(device.KindRowIndex(), kMouseKindRow);
  EXPECT_EQ(device.PowerIndicatorMode(), kReportsBatteryState);
}

// The lighting thread, the listener thread that reports button presses and the UI thread's edits, frame
// reads and frame push all meet here; the thread sanitizer watches the run.
TEST(UsbDeviceLighting, EditsPressesAndFrameReadsMeetOnlyThroughRequestsAndSnapshots) {
  emulator::DeviceEmulator emulator;
  emulator::EmulatedMouse& mouse = emulator.PlugMouseCable();
  InstallHidBackend(emulator.Bus());
  CVelquorMouseDevice device;
  device.SetLedCount(3);
  ASSERT_TRUE(BindCommandPath(device, *emulator.Bus(), Link::Cable));
  ASSERT_TRUE(
      device.OpenNotification(FindCollectionPath(*emulator.Bus(), kCableNotification), KindCode::MouseCable));
  device.StartLighting();

  std::atomic<bool> editing{true};
  // Presses button 0 about once a millisecond until the edits stop, so the listener thread reports
  // presses throughout the loop.
  std::thread presser([&] {
    while (editing) {
      mouse.PressButton(0);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  LightEffectStep step;
  step.ledRegMode = 4;
  step.ledMultiColour = 1;
  step.time = 5;
  for (int edit = 0; edit < 300; ++edit) {
    LightParameters parameters;
    // The moduli cycle the mode through 13 values, brightness through 5, speed through 6 and
    // direction through 2. Multicolour flips every second edit.
    parameters.mode = static_cast<std::uint8_t>(edit % 13);
    parameters.brightness = static_cast<std::uint8_t>(edit % 5);
    parameters.speed = static_cast<std::uint8_t>(edit % 6);
    parameters.direction = static_cast<std::uint8_t>(edit % 2);
    parameters.multiColour = static_cast<std::uint8_t>(edit / 2 % 2);
    device.SetLightParameters(parameters);
    // Every tenth edit also replaces the custom effect with 0 to 3 copies of the same step.
    if (edit % 10 == 0) device.SetCustomEffectSteps(std::vector<LightEffectStep>(edit % 4, step));
    // What the page's frame push does on each of its ticks (a shown page would bring Qt's own threads,
    // which the sanitizer cannot see into).
    device.SendLightFrame();
    // With 3 LEDs the scaled frame holds 3 bytes per LED, 9 in all.
    ASSERT_EQ(device.ScaledFrame().size(), 9u);
    device.GetEffectState();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  editing = false;
  presser.join();

  // Once the presses stop, the reactive effect fades out, and the next press lights it again.
  LightParameters reactive;
  reactive.mode = 6;
  reactive.brightness = 4;
  reactive.speed = 4;
  reactive.colour = {0, 0, 255};
  device.SetLightParameters(reactive);
  // Waits until LED 0 has faded to intensity 0 now that no presses arrive.
  ASSERT_TRUE(ProcessEventsUntil([&] { return device.GetLightFrame()[0].intensity == 0; }));
  // The fade can end before the reactive mode itself is taken, and a press before that lights nothing;
  // pressing again until a frame shows the light keeps the check free of the machine's load.
  QElapsedTimer sincePress;
  EXPECT_TRUE(ProcessEventsUntil([&] {
    // The first pass presses at once, because the timer is not yet valid. After that it presses
    // again every 50 ms until LED 2 shows the blue reactive light.
    if (!sincePress.isValid() || sincePress.elapsed() >= 50) {
      mouse.PressButton(0);
      sincePress.start();
    }
    const LedEntry led = device.GetLightFrame()[2];
    return led.intensity > 0 && led.blue == 255;
  }));
  EXPECT_TRUE(device.StopLighting());
}

TEST(UsbDeviceLighting, TheThreadStepsWhileTheChannelIsOpenAndEndsWithItsTraceLine) {
  emulator::DeviceEmulator emulator;
  emulator.PlugMouseCable();
  InstallHidBackend(emulator.Bus());
  CVelquorMouseDevice device;
  device.SetLedCount(15);
  LightParameters staticRed;
  staticRed.mode = 3;
  staticRed.brightness = 2;
  staticRed.colour = {10, 20, 30};
  device.SetLightParameters(staticRed);

  // The command path is not yet bound, so the channel is closed.
  device.StartLighting();
  // Closed channel: the thread waits and never steps.
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  // After 150 ms with the channel closed, LED 0 is still the blank entry, showing the thread has
  // not stepped.
  EXPECT_EQ(device.GetLightFrame()[0], LedEntry{});

  ASSERT_TRUE(BindCommandPath(device, *emulator.Bus(), Link::Cable));
  const LedEntry expected{10, 20, 30, 135};
  // Once the channel is bound, the thread steps until the last of the 15 LEDs shows the static
  // colour at intensity 135.
  ASSERT_TRUE(ProcessEventsUntil([&] { return device.GetLightFrame()[14] == expected; }));

  // The trace capture starts before the stop so that it catches the line the thread writes as it
  // ends.
  TraceLines trace;
  device.StopLighting();
  EXPECT_FALSE(device.IsLightingRunning());
  EXPECT_TRUE(trace.Contains("MS灯光线程设定退出"));
}

}  // namespace
}  // namespace nimbel
