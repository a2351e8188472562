// The scripting interface end to end: nimbelctl against the running program on a private session bus,
// with the emulated mouse behind it. What a script changes reaches the page, the profile file and the
// mouse; what the page changes reaches the watchers; what the mouse cannot take is refused before
// anything is sent.

#include <unistd.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QProcess>
#include <QSlider>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "dbus/device_values.h"
#include "devices/mouse_settings.h"
#include "editors/device_profile_ui.h"
#include "emulator/demo_device.h"
#include "profiles/file_io.h"
#include "profiles/mouse_profile.h"
#include "tests/app/app_fixture.h"
#include "tests/app/mouse_state.h"
#include "tests/support/api_flood.h"

namespace nimbel {
namespace {

using test::kWaitMs;

// Onboard slot of the emulated mouse that MouseStageOf, SettingsBlock and PollingOptionOf read;
// the tests check set values there.
constexpr std::size_t kSlot = 0;
// The cable mouse's vendor and product ids, 0x320F and 0x226E, in lower-case hex joined by an
// underscore. nimbelctl takes this as DEVICE, and the bus object path ends with it.
constexpr const char* kMouseId = "320f_226e";
// Stage 3 of nimbelctl, stage 2 of the interface and the page.
constexpr int kStage = 2;
// Each StartWithMouse plugs the mouse with this sensor code, so the DPI range nimbelctl checks for
// "this sensor" is the same in every test.
constexpr std::uint16_t kSensor = 0x3395;

// exitCode stays -1 when the process fails to start, outlasts kWaitMs or crashes, so no such run
// can pass for a 0, 1 or 2 exit. out and err are decoded as UTF-8.
struct CtlResult {
  int exitCode = -1;
  QString out;
  QString err;
};

class ApiTest : public test::AppTest {
 protected:
  // A watch left running is killed and reaped before the base class tears down.
  void TearDown() override {
    if (watch_.state() != QProcess::NotRunning) {
      watch_.kill();
      watch_.waitForFinished(kWaitMs);
    }
    test::AppTest::TearDown();
  }

  // Starts the program with nothing plugged, then plugs the cable mouse. When keptMemory is given,
  // it is written over the onboard memory from offset 0; the restart tests use this to hand a
  // mouse's saved state to the new program. Fails unless the mouse gets bound, has a variant,
  // shows its tab and settles.
  void StartWithMouse(const std::vector<std::uint8_t>& keptMemory = {}) {
    emulator::MouseOptions options;
    options.sensorCode = kSensor;
    Start(std::vector<DemoPlug>{});
    Demo().Plug(DemoProduct::MouseCable, options);
    if (!keptMemory.empty()) {
      ASSERT_TRUE(EmulatedMouse().Write(emulator::MouseMemory::Onboard, 0, keptMemory));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return Mouse() != nullptr && Mouse()->Variant() && MouseTabShown(); },
                                kWaitMs));
    ASSERT_TRUE(Settled());
  }

  bool Settled() const { return test::SettledMouse(*Mouse()); }

  // Runs nimbelctl while this thread's event loop keeps answering its calls.
  CtlResult Ctl(const QStringList& arguments) const {
    return Run(QStringLiteral(NIMBELCTL_EXECUTABLE), arguments);
  }

  // Calls a method of the mouse's object as any other client would, through dbus-send.
  CtlResult CallMouse(const QString& method, const QStringList& arguments) const {
    // Arguments follow dbus-send's type:value form, for example uint32:2. The object path is the
    // devices path plus kMouseId.
    return Run(QStringLiteral("dbus-send"),
               QStringList{QStringLiteral("--session"), QStringLiteral("--print-reply"),
                           QStringLiteral("--dest=org.nimbel.Nimbel"),
                           QStringLiteral("/org/nimbel/Nimbel1/devices/") + QLatin1String(kMouseId),
                           QStringLiteral("org.nimbel.Nimbel1.Device.") + method} +
                   arguments);
  }

  // The child gets the private session bus through ProcessEnvironment. Waiting through qWaitFor,
  // which keeps processing events, lets the program in this process answer the child's calls while
  // it runs. A start failure or a timeout returns the default result, with exit code -1.
  CtlResult Run(const QString& program, const QStringList& arguments) const {
    QProcess ctl;
    ctl.setProcessEnvironment(ProcessEnvironment());
    ctl.start(program, arguments);
    CtlResult result;
    if (!ctl.waitForStarted(kWaitMs) ||
        !QTest::qWaitFor([&] { return ctl.state() == QProcess::NotRunning; }, kWaitMs)) {
      return result;
    }
    // A crash exit counts as -1, not as its exit code.
    result.exitCode = ctl.exitStatus() == QProcess::NormalExit ? ctl.exitCode() : -1;
    result.out = QString::fromUtf8(ctl.readAllStandardOutput());
    result.err = QString::fromUtf8(ctl.readAllStandardError());
    return result;
  }

  // `nimbelctl watch`, once it has printed the mouse's state: from then on it sees every change.
  void StartWatch() {
    watch_.setProcessEnvironment(ProcessEnvironment());
    watch_.start(QStringLiteral(NIMBELCTL_EXECUTABLE), {QStringLiteral("watch")});
    ASSERT_TRUE(WatchPrinted(QStringLiteral("%1 PollingRate=").arg(QLatin1String(kMouseId))));
    watched_.clear();
  }
  // Appends each new read to watched_, so text split across reads, or printed before the call,
  // still matches. Gives up with false after kWaitMs.
  bool WatchPrinted(const QString& text) {
    return QTest::qWaitFor(
        [&] {
          watched_ += QString::fromUtf8(watch_.readAllStandardOutput());
          return watched_.contains(text);
        },
        kWaitMs);
  }

  // Valid only while the cable mouse is plugged into the demo.
  emulator::EmulatedMouse& EmulatedMouse() const { return *Demo().MouseOf(DemoProduct::MouseCable); }
  DpiStage MouseStage(int stage) const { return test::MouseStageOf(EmulatedMouse(), kSlot, stage); }
  CMouseProfiledata StoredProfile() const { return test::StoredProfileOf(*Mouse()); }
  // Reads the stage from the profile stored for the mouse's current variant; at() throws for a
  // stage past the end.
  DpiStage StoredStage(int stage) const {
    return StoredProfile().GetDpiStages(Mouse()->Variant()->index).at(static_cast<std::size_t>(stage));
  }
  // Finds a page control by prefix plus index, so "DPI_slider_" and 2 look up "DPI_slider_2".
  template <typename T>
  T* PageControl(const char* prefix, int index) const {
    return FindControl<T>(Mouse()->Page(), QString::fromLatin1(prefix) + QString::number(index));
  }
  bool WroteMemory() const { return test::WroteMemory(EmulatedMouse()); }

  QProcess watch_;
  QString watched_;
};

// First in the file: QDBusObjectPath must be registered by the program itself, not by a test before.
TEST_F(ApiTest, AWatcherStartedBeforeNimbelHearsEveryDeviceComeAndGo) {
  QProcess monitor;
  monitor.setProcessEnvironment(ProcessEnvironment());
  monitor.start(
      QStringLiteral("dbus-monitor"),
      {QStringLiteral("--session"), QStringLiteral("type='signal',interface='org.nimbel.Nimbel1.Manager'")});
  QString heard;
  const auto hears = [&](const QString& text) {
    return QTest::qWaitFor(
        [&] {
          heard += QString::fromUtf8(monitor.readAllStandardOutput());
          return heard.contains(text);
        },
        kWaitMs);
  };
  // dbus-monitor gives up its name once its match rules are in place.
  ASSERT_TRUE(hears(QStringLiteral("member=NameLost"))) << qPrintable(heard);

  ASSERT_NO_FATAL_FAILURE(StartWithMouse());
  // Written the way dbus-monitor prints an object-path argument; both signals must carry the
  // mouse's path.
  const QString path =
      QStringLiteral("object path \"/org/nimbel/Nimbel1/devices/%1\"").arg(QLatin1String(kMouseId));
  EXPECT_TRUE(hears(QStringLiteral("member=DeviceAdded")) && hears(path)) << qPrintable(heard);
  heard.clear();
  Demo().Unplug(DemoProduct::MouseCable);
  EXPECT_TRUE(hears(QStringLiteral("member=DeviceRemoved")) && hears(path)) << qPrintable(heard);
  monitor.kill();
  monitor.waitForFinished(kWaitMs);
}

TEST_F(ApiTest, AScriptedStageDpiReachesThePageTheProfileTheMouseAndWatchersAndSurvivesARestart) {
  ASSERT_NO_FATAL_FAILURE(StartWithMouse());
  // The stage must not already hold 1800, or the later checks would pass without any change.
  ASSERT_NE(MouseStage(kStage).dpiX, 1800);
  ASSERT_NO_FATAL_FAILURE(StartWatch());

  const CtlResult set = Ctl({QStringLiteral("set"), QLatin1String(kMouseId), QStringLiteral("dpi-stage"),
                             QString::number(kStage + 1), QStringLiteral("1800")});
  ASSERT_EQ(set.exitCode, 0) << qPrintable(set.err);
  ASSERT_TRUE(Settled());
  EXPECT_EQ(PageControl<QSlider>("DPI_slider_", kStage)->value(), 1800);
  EXPECT_EQ(PageControl<QLineEdit>("DPI_edit_", kStage)->text(), QStringLiteral("1800"));
  EXPECT_EQ(StoredStage(kStage).dpiX, 1800);
  EXPECT_EQ(MouseStage(kStage).dpiX, 1800);
  EXPECT_TRUE(WatchPrinted(QStringLiteral("%1 DpiStages=").arg(QLatin1String(kMouseId))));
  // The DpiStages line must carry the new value in the watch's own format.
  EXPECT_TRUE(watched_.contains(QStringLiteral(", 1800 #"))) << qPrintable(watched_);

  // The mouse keeps its memory and the profile its file; the restarted program shows both.
  const std::vector<std::uint8_t> memory = *EmulatedMouse().Read(
      emulator::MouseMemory::Onboard, 0, emulator::MouseFirmware::kSlotCount * kMouseSlotStride);
  // The watcher is ended first, before app_.reset() ends the program it is watching.
  watch_.kill();
  watch_.waitForFinished(kWaitMs);
  app_.reset();
  ASSERT_NO_FATAL_FAILURE(StartWithMouse(memory));
  const CtlResult get = Ctl({QStringLiteral("--json"), QStringLiteral("get"), QLatin1String(kMouseId),
                             QStringLiteral("dpi-stages")});
  ASSERT_EQ(get.exitCode, 0) << qPrintable(get.err);
  // simplified() collapses line breaks and runs of spaces, so the check does not depend on JSON
  // indentation.
  const QString stages = get.out.simplified();
  EXPECT_TRUE(stages.contains(QStringLiteral("\"dpi\": 1800"))) << qPrintable(get.out);
}

TEST_F(ApiTest, ChangesMadeOnThePageArePropertiesChanged) {
  ASSERT_NO_FATAL_FAILURE(StartWithMouse());
  ASSERT_NO_FATAL_FAILURE(StartWatch());
  // 500 Hz is option 2; the emulated mouse starts at 1000 Hz.
  auto* option = PageControl<QAbstractButton>("polling_rate_option_", 2);
  ASSERT_NE(option, nullptr);
  // The option is unchecked before the click, so a pass shows that the click changed it.
  ASSERT_FALSE(option->isChecked());
  option->click();
  ASSERT_TRUE(Settled());
  EXPECT_TRUE(WatchPrinted(QStringLiteral("%1 PollingRate=500").arg(QLatin1String(kMouseId))));

  auto* slider = PageControl<QSlider>("DPI_slider_", kStage);
  // The value is set while the slider is held down and then released, as a drag would do.
  slider->setSliderDown(true);
  slider->setValue(2400);
  slider->setSliderDown(false);
  ASSERT_TRUE(Settled());
  EXPECT_TRUE(WatchPrinted(QStringLiteral(", 2400 #")));
  const CtlResult info = Ctl({QStringLiteral("info"), QLatin1String(kMouseId)});
  EXPECT_EQ(info.exitCode, 0);
  EXPECT_TRUE(info.out.contains(QStringLiteral("PollingRate: 500"))) << qPrintable(info.out);

  // A profile renamed on the profile bar changes no mouse setting, and is announced all the same (at
  // once through the bar's hook; the power poll would also catch it, later).
  auto* bar = dynamic_cast<CDeviceProfileUI*>(Mouse()->ProfileList());
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(bar->RenameProfile(QStringLiteral("Work")), ProfileListResult::kDone);
  EXPECT_TRUE(WatchPrinted(QStringLiteral("%1 Profiles=Work").arg(QLatin1String(kMouseId))))
      << qPrintable(watched_);
}

// The two fastest rates lie below the record's base and are written as 0xFF and 0xFE; the mouse keeps
// running at them over a restart, and the page and the interface must say so rather than 125 Hz.
TEST_F(ApiTest, TheFastestPollingRatesReadBackAfterARestart) {
  struct RateCase {
    int option;
    unsigned hz;
    std::uint8_t code;
  };
  // Each case gives the option index on the page, the rate in Hz, and the byte the mouse must hold
  // for that rate.
  constexpr RateCase kCases[] = {{4, 2000, 0xFF}, {5, 4000, 0xFE}};
  // Empty on the first pass, so the first start uses the mouse as plugged. Each later pass starts
  // from the memory kept by the pass before, so the 4000 Hz case begins with 2000 Hz already
  // written.
  std::vector<std::uint8_t> memory;
  for (const RateCase& c : kCases) {
    SCOPED_TRACE(c.hz);
    ASSERT_NO_FATAL_FAILURE(StartWithMouse(memory));
    const CtlResult set = Ctl({QStringLiteral("set"), QLatin1String(kMouseId), QStringLiteral("polling-rate"),
                               QString::number(c.hz)});
    ASSERT_EQ(set.exitCode, 0) << qPrintable(set.err);
    ASSERT_TRUE(Settled());
    // Checks the raw byte in the slot's settings block, not the program's own view of it.
    ASSERT_EQ(EmulatedMouse().SettingsBlock(kSlot).at(settings_byte::kPollingCode), c.code);

    memory = *EmulatedMouse().Read(emulator::MouseMemory::Onboard, 0,
                                   emulator::MouseFirmware::kSlotCount * kMouseSlotStride);
    app_.reset();
    ASSERT_NO_FATAL_FAILURE(StartWithMouse(memory));
    EXPECT_TRUE(PageControl<QAbstractButton>("polling_rate_option_", c.option)->isChecked());
    // The stored profile keeps the page's option index for the rate.
    EXPECT_EQ(StoredProfile().GetSystemSettings().reportSelectItemUsb, c.option);
    const CtlResult info = Ctl({QStringLiteral("info"), QLatin1String(kMouseId)});
    ASSERT_EQ(info.exitCode, 0) << qPrintable(info.err);
    EXPECT_TRUE(info.out.contains(QStringLiteral("PollingRate: %1").arg(c.hz))) << qPrintable(info.out);
    // The mouse was not told a slower rate by the read-back.
    EXPECT_EQ(EmulatedMouse().SettingsBlock(kSlot).at(settings_byte::kPollingCode), c.code);
    // Ends the program so the next pass starts a new one with the kept memory.
    app_.reset();
  }
}

TEST_F(ApiTest, EveryChangeMethodReachesTheMouseAndItsProfile) {
  ASSERT_NO_FATAL_FAILURE(StartWithMouse());
  // Stage arguments count from 0 on the bus, from 1 in nimbelctl.
  CtlResult result = CallMouse(QStringLiteral("SetStageColour"),
                               {QStringLiteral("uint32:2"), QStringLiteral("string:#123456")});
  ASSERT_EQ(result.exitCode, 0) << qPrintable(result.err);
  ASSERT_TRUE(Settled());
  EXPECT_EQ(Mouse()->GetStageColour(2), QColor(0x12, 0x34, 0x56));

  result = CallMouse(QStringLiteral("SetStageEnabled"),
                     {QStringLiteral("uint32:5"), QStringLiteral("boolean:false")});
  ASSERT_EQ(result.exitCode, 0) << qPrintable(result.err);
  ASSERT_TRUE(Settled());
  EXPECT_EQ(Mouse()->GetStageEnabled(5), false);

  result = Ctl(
      {QStringLiteral("set"), QLatin1String(kMouseId), QStringLiteral("active-stage"), QStringLiteral("4")});
  ASSERT_EQ(result.exitCode, 0) << qPrintable(result.err);
  ASSERT_TRUE(Settled());
  // nimbelctl's stage 4 is index 3 in the program.
  EXPECT_EQ(Mouse()->ActiveStage(), 3);

  auto* bar = dynamic_cast<CDeviceProfileUI*>(Mouse()->ProfileList());
  ASSERT_NE(bar, nullptr);
  // Adds a profile, named Profile2 as the select below expects, then selects the first profile
  // again. nimbelctl's select must then move the bar to index 1.
  ASSERT_EQ(bar->NewProfile(), ProfileListResult::kDone);
  bar->SelectProfile(0, true);
  ASSERT_TRUE(Settled());
  result = Ctl({QStringLiteral("profile"), QLatin1String(kMouseId), QStringLiteral("select"),
                QStringLiteral("Profile2")});
  ASSERT_EQ(result.exitCode, 0) << qPrintable(result.err);
  ASSERT_TRUE(Settled());
  EXPECT_EQ(bar->GetSelectedIndex(), 1);
  // The selected profile is the mouse's now: its stage colours are the new profile's, not the edit above.
  EXPECT_NE(Mouse()->GetStageColour(2), QColor(0x12, 0x34, 0x56));
}

// The second mouse comes only through its own receiver; it is named by that receiver's ids, beside the
// first mouse and never in its place.
TEST_F(ApiTest, TheSecondReceiverMouseIsNamedByItsReceiversIds) {
  Start({DemoProduct::MouseCable, DemoProduct::Mouse2Receiver});
  CtlResult list;
  // Lists until both mice are there, one line each. A run that fails or lists fewer lines is tried
  // again until kWaitMs runs out.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        list = Ctl({QStringLiteral("list")});
        return list.exitCode == 0 && list.out.count(QLatin1Char('\n')) == 2;
      },
      kWaitMs))
      << qPrintable(list.out) << qPrintable(list.err);
  const QStringList lines = list.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  QStringList ids;
  // The id is the first space-separated field; sorting removes any dependence on list order.
  for (const QString& line : lines) ids << line.section(QLatin1Char(' '), 0, 0);
  ids.sort();
  EXPECT_EQ(ids, (QStringList{QStringLiteral("320f_2260"), QLatin1String(kMouseId)})) << qPrintable(list.out);

  const CtlResult info = Ctl({QStringLiteral("info"), QStringLiteral("320f_2260")});
  ASSERT_EQ(info.exitCode, 0) << qPrintable(info.err);
  // arg() formats the ids in decimal, so info must print them in decimal.
  EXPECT_TRUE(info.out.contains(QStringLiteral("VendorId: %1").arg(0x320F))) << qPrintable(info.out);
  EXPECT_TRUE(info.out.contains(QStringLiteral("ProductId: %1").arg(0x2260))) << qPrintable(info.out);
  EXPECT_TRUE(info.out.contains(QStringLiteral("Link: receiver"))) << qPrintable(info.out);
}

struct BadCase {
  QStringList arguments;
  int exitCode;
  const char* says;
};

// Each bad call must exit with its status and print one line to stderr that starts with
// "nimbelctl: " and holds the given phrase. It must also make the mouse write no memory. Requests
// are cleared first so each check sees only that call.
TEST_F(ApiTest, BadArgumentsExitWithTheirStatusAndSendNothing) {
  ASSERT_NO_FATAL_FAILURE(StartWithMouse());
  const QString id = QLatin1String(kMouseId);
  const BadCase cases[] = {
      {{"set", id, "dpi-stage", "3", "99999"}, 2, "outside this sensor's range"},
      {{"set", id, "dpi-stage", "3", "49"}, 2, "outside this sensor's range"},
      {{"set", id, "dpi-stage", "9", "800"}, 2, "stage 9 does not exist (stages 1..7)"},
      {{"set", id, "dpi-stage", "0", "800"}, 2, "stage number from 1"},
      {{"set", id, "active-stage", "x"}, 2, "stage number from 1"},
      {{"set", id, "polling-rate", "333"}, 2, "not a polling rate"},
      {{"set", id, "volume", "3"}, 2, "set takes"},
      {{"profile", id, "select", "No such profile"}, 2, "no profile named"},
      {{"frobnicate"}, 2, "unknown command"},
      {{"set", "0000_0000", "polling-rate", "500"}, 1, "no device 0000_0000"},
  };
  // A snapshot taken before the calls; the stages and report rate stored afterwards must equal it.
  CMouseProfiledata before = StoredProfile();
  for (const BadCase& c : cases) {
    EmulatedMouse().ClearRequests();
    const CtlResult result = Ctl(c.arguments);
    const QString call = c.arguments.join(QLatin1Char(' '));
    EXPECT_EQ(result.exitCode, c.exitCode) << qPrintable(call);
    EXPECT_TRUE(result.err.startsWith(QStringLiteral("nimbelctl: ")) &&
                result.err.count(QLatin1Char('\n')) == 1)
        << qPrintable(call) << ": " << qPrintable(result.err);
    EXPECT_TRUE(result.err.contains(QLatin1String(c.says)))
        << qPrintable(call) << ": " << qPrintable(result.err);
    ASSERT_TRUE(Settled());
    EXPECT_FALSE(WroteMemory()) << qPrintable(call);
  }
  EXPECT_EQ(StoredProfile().GetDpiStages(Mouse()->Variant()->index),
            before.GetDpiStages(Mouse()->Variant()->index));
  EXPECT_EQ(StoredProfile().GetSystemSettings().reportRate, before.GetSystemSettings().reportRate);
}

TEST_F(ApiTest, AMouseNotReadYetIsNotOfferedToScripts) {
  Start(std::vector<DemoPlug>{});
  emulator::MouseOptions options;
  options.sensorCode = kSensor;
  Demo().Plug(DemoProduct::MouseCable, options);
  // Every report takes long: the mouse is bound well before its information block is back.
  EmulatedMouse().SetReportLatency(std::chrono::milliseconds(1500));
  // Only the channel is awaited here, so the mouse is bound but its information block is not yet
  // read.
  ASSERT_TRUE(QTest::qWaitFor([&] { return ChannelOpen(); }, kWaitMs));
  ASSERT_FALSE(Mouse()->HasBeenRead());
  const QStringList set{QStringLiteral("set"), QLatin1String(kMouseId), QStringLiteral("dpi-stage"),
                        QString::number(kStage + 1), QStringLiteral("1800")};
  // A mouse not yet read is answered as no device, with exit code 1.
  CtlResult result = Ctl(set);
  EXPECT_EQ(result.exitCode, 1) << qPrintable(result.err);
  EXPECT_TRUE(result.err.contains(QStringLiteral("no device"))) << qPrintable(result.err);

  EmulatedMouse().SetReportLatency(std::chrono::microseconds(0));
  ASSERT_TRUE(QTest::qWaitFor([&] { return Mouse()->HasBeenRead(); }, kWaitMs));
  // The mouse is offered only once a list names it. The set then succeeds and reaches the
  // emulator.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        result = Ctl({QStringLiteral("list")});
        return result.out.contains(QLatin1String(kMouseId));
      },
      kWaitMs));
  result = Ctl(set);
  EXPECT_EQ(result.exitCode, 0) << qPrintable(result.err);
  ASSERT_TRUE(Settled());
  EXPECT_EQ(MouseStage(kStage).dpiX, 1800);
}

TEST_F(ApiTest, StagesCountFromOneInEveryOutput) {
  ASSERT_NO_FATAL_FAILURE(StartWithMouse());
  ASSERT_NO_FATAL_FAILURE(StartWatch());
  const QString id = QLatin1String(kMouseId);
  // nimbelctl's 4 is the program's index 3; every output below must give it back as 4.
  CtlResult result = Ctl({QStringLiteral("set"), id, QStringLiteral("active-stage"), QStringLiteral("4")});
  ASSERT_EQ(result.exitCode, 0) << qPrintable(result.err);
  ASSERT_TRUE(Settled());
  ASSERT_EQ(Mouse()->ActiveStage(), 3);
  EXPECT_TRUE(WatchPrinted(QStringLiteral("%1 ActiveStage=4\n").arg(id))) << qPrintable(watched_);
  result = Ctl({QStringLiteral("info"), id});
  EXPECT_TRUE(result.out.contains(QStringLiteral("ActiveStage: 4\n"))) << qPrintable(result.out);
  result = Ctl({QStringLiteral("--json"), QStringLiteral("info"), id});
  EXPECT_TRUE(result.out.simplified().contains(QStringLiteral("\"ActiveStage\": 4,")))
      << qPrintable(result.out);
  result = Ctl({QStringLiteral("get"), id, QStringLiteral("dpi-stages")});
  const QStringList lines = result.out.split(QLatin1Char('\n'));
  // Line index 3 is the fourth stage's line. It must start with its number, 4, and end with the
  // word active.
  ASSERT_GE(lines.size(), 4) << qPrintable(result.out);
  EXPECT_TRUE(lines.at(3).startsWith(QStringLiteral("4 ")) && lines.at(3).endsWith(QStringLiteral("active")))
      << qPrintable(result.out);
}

TEST_F(ApiTest, AChangeForAnUnlinkedMouseIsKeptSaidAndDeliveredWhenTheLinkReturns) {
  Start({DemoProduct::MouseReceiver});
  // Through the receiver, the mouse must also have been read and shown before any call.
  ASSERT_TRUE(QTest::qWaitFor([&] { return Mouse() != nullptr && Mouse()->HasBeenRead() && MouseTabShown(); },
                              kWaitMs));
  ASSERT_TRUE(Settled());
  // The mouse keeps its id through the receiver.
  const QString id = QLatin1String(kMouseId);
  CtlResult result = Ctl({QStringLiteral("list")});
  EXPECT_TRUE(result.out.contains(id + QStringLiteral(" ")) &&
              !result.out.contains(QStringLiteral("unlinked")))
      << qPrintable(result.out);

  // Unlinking hides the tab. list must still name the receiver, marked unlinked, and print no
  // percent sign.
  Demo().SetLinked(DemoProduct::MouseReceiver, false);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !MouseTabShown(); }, kWaitMs));
  result = Ctl({QStringLiteral("list")});
  EXPECT_TRUE(result.out.contains(QStringLiteral("receiver  unlinked\n"))) << qPrintable(result.out);
  EXPECT_FALSE(result.out.contains(QLatin1Char('%'))) << qPrintable(result.out);

  // A change made while unlinked still succeeds, with exit code 0 and a note on stderr that it is
  // kept.
  result = Ctl({QStringLiteral("set"), id, QStringLiteral("dpi-stage"), QString::number(kStage + 1),
                QStringLiteral("1900")});
  EXPECT_EQ(result.exitCode, 0) << qPrintable(result.err);
  EXPECT_TRUE(result.err.contains(QStringLiteral("is not linked; the change is kept")))
      << qPrintable(result.err);

  // Relinking delivers the kept 1900 to the emulated mouse behind the receiver.
  Demo().SetLinked(DemoProduct::MouseReceiver, true);
  emulator::EmulatedMouse& mouse = *Demo().MouseOf(DemoProduct::MouseReceiver);
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return test::MouseStageOf(mouse, kSlot, kStage).dpiX == 1900; }, kWaitMs));
  // Linked again, a change says nothing more.
  ASSERT_TRUE(QTest::qWaitFor([&] { return MouseTabShown(); }, kWaitMs));
  result = Ctl({QStringLiteral("set"), id, QStringLiteral("polling-rate"), QStringLiteral("500")});
  EXPECT_EQ(result.exitCode, 0) << qPrintable(result.err);
  EXPECT_TRUE(result.err.isEmpty()) << qPrintable(result.err);
}

TEST_F(ApiTest, WatchSaysSoAndEndsWithOneWhenNimbelExits) {
  ASSERT_NO_FATAL_FAILURE(StartWithMouse());
  ASSERT_NO_FATAL_FAILURE(StartWatch());
  app_.reset();
  // Ending the program must end the watch normally, with exit code 1 and its message.
  ASSERT_TRUE(QTest::qWaitFor([&] { return watch_.state() == QProcess::NotRunning; }, kWaitMs));
  EXPECT_EQ(watch_.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(watch_.exitCode(), 1);
  const QString said = QString::fromUtf8(watch_.readAllStandardError());
  EXPECT_TRUE(said.contains(QStringLiteral("nimbelctl: Nimbel has exited\n"))) << qPrintable(said);
}

TEST_F(ApiTest, MistakenCallsExitWithTwoWhetherNimbelRunsOrNot) {
  const QString id = QLatin1String(kMouseId);
  const BadCase cases[] = {
      {{"list", "extra"}, 2, "list takes no arguments"},
      {{"info"}, 2, "info takes one DEVICE"},
      {{"get", id, "dpi"}, 2, "get takes DEVICE dpi-stages"},
      {{"set", id, "dpi-stage", "0", "800"}, 2, "stage number from 1"},
      {{"set", id, "polling-rate", "abc"}, 2, "rate in Hz"},
      {{"set", id}, 2, "set takes"},
      {{"profile", id, "rename", "x"}, 2, "profile takes"},
      {{"watch", "extra"}, 2, "watch takes no arguments"},
  };
  // The same cases run first with no program on the bus, then with it. A well-formed call without
  // the program exits 1, so exit 2 in both passes shows the arguments are checked before the bus
  // is used.
  for (const bool running : {false, true}) {
    if (running) {
      ASSERT_NO_FATAL_FAILURE(StartWithMouse());
    }
    for (const BadCase& c : cases) {
      const CtlResult result = Ctl(c.arguments);
      const QString call = c.arguments.join(QLatin1Char(' '));
      EXPECT_EQ(result.exitCode, c.exitCode) << qPrintable(call) << (running ? " (running)" : "");
      EXPECT_TRUE(result.err.contains(QLatin1String(c.says)))
          << qPrintable(call) << ": " << qPrintable(result.err);
    }
  }
}

TEST_F(ApiTest, AFloodOfCallsKeepsTheWindowAnsweringAndTheLastValuesReachTheMouse) {
  constexpr int kCalls = 10000;
  constexpr int kClients = 4;
  // Far above the 10 ms the UI thread's loop goes unserved on an idle machine (bench_api_flood), so that a
  // loaded one passes.
  constexpr qint64 kLongestGapMs = 2000;
  constexpr uint kLastDpi = 3600;
  constexpr uint kLastRate = 500;
  ASSERT_NO_FATAL_FAILURE(StartWithMouse());
  // The profile is saved while the calls arrive, but never by the UI thread: two flushes to disk per call
  // would keep the window and every other caller waiting.
  const std::thread::id uiThread = std::this_thread::get_id();
  std::atomic<int> writesOnUiThread{0};
  // Any write() made on the UI thread is counted. The hook still passes each call on to ::write,
  // so the profile is written as usual.
  const ScopedFileWriteCall watchWrites([&](int fd, std::span<const char> bytes) -> ssize_t {
    if (std::this_thread::get_id() == uiThread) ++writesOnUiThread;
    return ::write(fd, bytes.data(), bytes.size());
  });
  // The probe measures the longest time the UI thread's loop goes unserved during the flood. Stop
  // returns that time for comparison with kLongestGapMs.
  test::LoopGapProbe probe;
  probe.Start();
  {
    // kCalls calls are spread over kClients clients on the mouse's object. They alternate edits
    // built by AlternatingEdit for stage kStage and end with the edits from LastEdits. The scope
    // ends the flood before the mouse is checked.
    test::ApiFlood flood(
        bus_.Address(), QStringLiteral("/org/nimbel/Nimbel1/devices/") + QLatin1String(kMouseId), kCalls,
        kClients, [](int number) { return test::AlternatingEdit(number, static_cast<uint>(kStage)); },
        test::LastEdits(static_cast<uint>(kStage), kLastDpi, kLastRate));
    // The flood gets twenty times the usual wait.
    ASSERT_TRUE(test::RunEventLoopUntil([&] { return flood.Done(); }, 20 * kWaitMs));
    EXPECT_EQ(flood.Failures(), 0);
  }
  // Every call has its reply: from here the mouse must take the last values without the backlog of one
  // write per call.
  const auto holdsTheLastValues = [&] {
    return MouseStage(kStage).dpiX == kLastDpi &&
           PollingRateOfOption(test::PollingOptionOf(EmulatedMouse(), kSlot)) == kLastRate;
  };
  EXPECT_TRUE(test::RunEventLoopUntil(holdsTheLastValues, kWaitMs));
  EXPECT_LT(probe.Stop(), kLongestGapMs);
  EXPECT_EQ(writesOnUiThread, 0);
  ASSERT_TRUE(Settled());
  EXPECT_EQ(StoredStage(kStage).dpiX, kLastDpi);
  EXPECT_EQ(PollingRateOfOption(StoredProfile().GetSystemSettings().reportRate), kLastRate);
}

TEST_F(ApiTest, AnEditAnsweredJustBeforeNimbelEndsIsInTheProfile) {
  ASSERT_NO_FATAL_FAILURE(StartWithMouse());
  // Path and variant are read now, because Mouse() is gone once app_ is reset.
  const std::string path = Mouse()->Profile().GetProfilePath();
  const int variant = Mouse()->Variant()->index;
  const CtlResult set = Ctl({QStringLiteral("set"), QLatin1String(kMouseId), QStringLiteral("dpi-stage"),
                             QString::number(kStage + 1), QStringLiteral("2700")});
  ASSERT_EQ(set.exitCode, 0) << qPrintable(set.err);
  // Ended at once: the save that is still on its way is written before the program is gone.
  app_.reset();
  // Loads from disk, so only what reached the file counts.
  CMouseProfiledata stored;
  stored.LoadProfile(path);
  EXPECT_EQ(stored.GetDpiStages(variant).at(static_cast<std::size_t>(kStage)).dpiX, 2700);
}

TEST_F(ApiTest, WithoutNimbelOnTheBusEveryCommandExitsWithOne) {
  // Start is never called, so nothing owns the program's bus name, and watch fails the same way as
  // list and info.
  for (const QStringList& arguments :
       {QStringList{"list"}, QStringList{"info", kMouseId}, QStringList{"watch"}}) {
    const CtlResult result = Ctl(arguments);
    EXPECT_EQ(result.exitCode, 1) << qPrintable(arguments.join(QLatin1Char(' ')));
    EXPECT_TRUE(result.err.contains(QStringLiteral("Nimbel is not running"))) << qPrintable(result.err);
  }
}

}  // namespace
}  // namespace nimbel
