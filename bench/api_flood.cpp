// A script's flood on the scripting interface: the program in demo mode with the emulated mouse on a
// private session bus, and 10,000 calls from 4 clients (each waiting for its replies, as nimbelctl
// does), alternating between a stage's DPI and the polling rate. Reported: the longest time the UI
// thread's event loop went unserved while the calls arrived (goal: under 50 ms), how long the calls
// took, how long after the last reply the mouse held the last values (goal: under a second; given up
// after two minutes), and the process's memory before, at the end and at its peak.
//   build/bench/bench_api_flood [CALLS]

#include "tests/support/api_flood.h"

#include <QApplication>
#include <QDBusConnection>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <cstdio>
#include <memory>

#include "app/application.h"
#include "app/demo_devices.h"
#include "app/main_wnd.h"
#include "binding/device_option_ui.h"
#include "binding/device_selector.h"
#include "dbus/device_values.h"
#include "devices/mouse_device.h"
#include "emulator/emulator.h"
#include "tests/app/mouse_state.h"
#include "tests/support/private_bus.h"

namespace nimbel {
namespace {

constexpr int kDefaultCalls = 10000;
constexpr int kClients = 4;
constexpr int kStage = 2;
constexpr uint kLastDpi = 3600;
constexpr uint kLastRate = 500;
constexpr int kStartMs = 30000;
constexpr int kDeliveryLimitMs = 120000;

// "VmRSS" or "VmHWM" of this process, in MB.
double MemoryMb(const char* field) {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith(field))
      return line.mid(line.indexOf(':') + 1).trimmed().split(' ').first().toDouble() / 1024;
  }
  return 0;
}

int Run(int calls) {
  test::PrivateBus bus;
  if (bus.Address().isEmpty()) {
    std::fprintf(stderr, "bench_api_flood: dbus-daemon could not be started\n");
    return 1;
  }
  QDBusConnection connection = QDBusConnection::connectToBus(bus.Address(), QStringLiteral("bench"));
  CommandLine line;
  line.demo = true;
  line.demoProducts = {{DemoProduct::MouseCable, {}}};
  auto application = std::make_unique<Application>(line, connection, connection);
  if (application->Start()) return 1;
  const auto mouse = [&]() -> CVelquorMouseDevice* {
    CDeviceOptionUI* tab = application->Window()->Selector()->Tab(0);
    return tab != nullptr ? dynamic_cast<CVelquorMouseDevice*>(tab->Device()) : nullptr;
  };
  if (!QTest::qWaitFor(
          [&] { return mouse() != nullptr && mouse()->HasBeenRead() && !mouse()->HasDeviceWork(); },
          kStartMs)) {
    std::fprintf(stderr, "bench_api_flood: the emulated mouse was not read\n");
    return 1;
  }
  emulator::EmulatedMouse& emulated = *application->Demo()->MouseOf(DemoProduct::MouseCable);
  const double rssBefore = MemoryMb("VmRSS");

  test::LoopGapProbe probe;
  QElapsedTimer clock;
  probe.Start();
  clock.start();
  int failures = 0;
  {
    test::ApiFlood flood(
        bus.Address(), QStringLiteral("/org/nimbel/Nimbel1/devices/320f_226e"), calls, kClients,
        [](int number) { return test::AlternatingEdit(number, static_cast<uint>(kStage)); },
        test::LastEdits(static_cast<uint>(kStage), kLastDpi, kLastRate));
    if (!test::RunEventLoopUntil([&] { return flood.Done(); }, 10 * kDeliveryLimitMs))
      std::fprintf(stderr, "bench_api_flood: the calls did not end\n");
    failures = flood.Failures();
  }
  const qint64 floodMs = clock.restart();
  const qint64 longestGapMs = probe.Stop();
  const double rssAfterCalls = MemoryMb("VmRSS");
  const bool delivered = test::RunEventLoopUntil(
      [&] {
        return test::MouseStageOf(emulated, 0, kStage).dpiX == kLastDpi &&
               PollingRateOfOption(test::PollingOptionOf(emulated, 0)) == kLastRate;
      },
      kDeliveryLimitMs);
  const qint64 deliveryMs = clock.elapsed();

  std::printf("calls: %d from %d clients in %lld ms (%d failed)\n", calls, kClients,
              static_cast<long long>(floodMs), failures);
  std::printf("longest UI event-loop gap while they arrived: %lld ms (goal < 50 ms)\n",
              static_cast<long long>(longestGapMs));
  if (delivered) {
    std::printf("last values on the mouse: %lld ms after the last reply (goal < 1000 ms)\n",
                static_cast<long long>(deliveryMs));
  } else {
    std::printf("last values on the mouse: not after %d ms\n", kDeliveryLimitMs);
  }
  std::printf("memory: %.1f MB before, %.1f MB after the calls, peak %.1f MB\n", rssBefore, rssAfterCalls,
              MemoryMb("VmHWM"));
  application.reset();
  QDBusConnection::disconnectFromBus(QStringLiteral("bench"));
  return delivered && failures == 0 ? 0 : 1;
}

}  // namespace
}  // namespace nimbel

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("NIMBEL_DEFAULT_DATA", NIMBEL_SOURCE_DIR "/DefaultData/");
  qputenv("NIMBEL_SKIN_DIR", NIMBEL_SOURCE_DIR "/skin");
  QTemporaryDir home;
  if (!home.isValid()) return 1;
  for (const char* variable : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME"})
    qputenv(variable, home.path().toLocal8Bit());
  QApplication application(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  const int calls = argc > 1 ? std::max(2, QByteArray(argv[1]).toInt()) : nimbel::kDefaultCalls;
  return nimbel::Run(calls);
}
