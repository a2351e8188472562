#pragma once

// A script's flood of calls on Nimbel's scripting interface, and a probe of how long the UI thread's
// event loop goes unserved meanwhile. The calls come from clients of their own (each a bus connection
// on a thread of its own), each call waiting for its reply as `nimbelctl set` does. Shared by the
// scripting tests and bench_api_flood.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QString>
#include <QTimer>
#include <QVariantList>
#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "dbus/api_types.h"
#include "tests/support/loop_gap_probe.h"

namespace nimbel::test {

inline constexpr int kEventLoopCheckMs = 5;

struct ApiCall {
  QString method;
  QVariantList arguments;
};

// Call `number` of a flood that alternates between the DPI of stage `stage` (1000..1999) and the polling
// rate (250 or 1000 Hz).
inline ApiCall AlternatingEdit(int number, uint stage) {
  if (number % 2 == 0) {
    const uint dpi = 1000 + static_cast<uint>(number % 1000);
    return {QStringLiteral("SetStageDpi"), {stage, dpi}};
  }
  return {QStringLiteral("SetPollingRate"), {number % 4 == 1 ? 250u : 1000u}};
}

// The calls that end such a flood: the values that must win.
inline std::vector<ApiCall> LastEdits(uint stage, uint dpi, uint hz) {
  return {{QStringLiteral("SetStageDpi"), {stage, dpi}}, {QStringLiteral("SetPollingRate"), {hz}}};
}

class ApiFlood {
 public:
  // Makes call number 0..count-1, as `callOf` says, to the device object at `path`, shared out among
  // `clients` clients; then, once every one of those has its reply, the calls of `last` in their order.
  using CallOf = std::function<ApiCall(int number)>;

  ApiFlood(const QString& busAddress, const QString& path, int count, int clients, CallOf callOf,
           std::vector<ApiCall> last) {
    for (int client = 0; client < clients; ++client) {
      threads_.emplace_back([=, this] { RunClient(busAddress, path, count, clients, client, callOf, last); });
    }
  }
  ~ApiFlood() {
    stop_ = true;
    for (std::thread& thread : threads_) thread.join();
  }
  ApiFlood(const ApiFlood&) = delete;
  ApiFlood& operator=(const ApiFlood&) = delete;

  bool Done() const { return finished_ == static_cast<int>(threads_.size()); }
  // Calls that got no reply, or an error reply.
  int Failures() const { return failures_; }

 private:
  void RunClient(const QString& busAddress, const QString& path, int count, int clients, int client,
                 const CallOf& callOf, const std::vector<ApiCall>& last) {
    const QString name = QStringLiteral("api-flood-%1-%2").arg(reinterpret_cast<quintptr>(this)).arg(client);
    {
      QDBusConnection bus = QDBusConnection::connectToBus(busAddress, name);
      for (int number = client; number < count && !stop_; number += clients) Send(bus, path, callOf(number));
      // The client that finishes last sends the last calls: nothing can overtake them.
      if (++finishedSending_ == clients) {
        for (const ApiCall& call : last) {
          if (!stop_) Send(bus, path, call);
        }
      }
    }
    QDBusConnection::disconnectFromBus(name);
    ++finished_;
  }

  void Send(QDBusConnection& bus, const QString& path, const ApiCall& call) {
    QDBusMessage message = QDBusMessage::createMethodCall(QLatin1String(api::kServiceName), path,
                                                          QLatin1String(api::kDeviceInterface), call.method);
    message.setArguments(call.arguments);
    if (bus.call(message, QDBus::Block, kCallTimeoutMs).type() != QDBusMessage::ReplyMessage) ++failures_;
  }

  // As nimbelctl waits for a reply.
  static constexpr int kCallTimeoutMs = 5000;

  std::atomic<bool> stop_{false};
  std::atomic<int> finishedSending_{0};
  std::atomic<int> finished_{0};
  std::atomic<int> failures_{0};
  std::vector<std::thread> threads_;
};

// Runs the UI thread's event loop until `done` says so or `timeoutMs` passed; whether `done` said so.
// Unlike QTest::qWaitFor, which sleeps 10 ms between its rounds, it serves every event as it comes, as
// the program's own loop does.
inline bool RunEventLoopUntil(const std::function<bool()>& done, int timeoutMs) {
  QEventLoop loop;
  QTimer check;
  QElapsedTimer clock;
  clock.start();
  QObject::connect(&check, &QTimer::timeout, [&] {
    if (done() || clock.elapsed() > timeoutMs) loop.quit();
  });
  check.start(kEventLoopCheckMs);
  if (!done()) loop.exec();
  return done();
}

}  // namespace nimbel::test
