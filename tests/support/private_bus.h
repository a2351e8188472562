#pragma once

#include <QProcess>
#include <QString>
#include <csignal>

namespace nimbel::test {

// Generous bound for the bus daemon to start on a loaded machine; not a timing requirement.
inline constexpr int kBusStartMs = 15000;

// A session bus of the test's own, so that single-instance and message tests never meet a desktop's.
class PrivateBus {
 public:
  PrivateBus() {
    QProcess daemon;
    daemon.start(QStringLiteral("dbus-daemon"),
                 {QStringLiteral("--session"), QStringLiteral("--fork"), QStringLiteral("--print-address=1"),
                  QStringLiteral("--print-pid=1")});
    if (!daemon.waitForFinished(kBusStartMs)) return;
    const QList<QByteArray> lines = daemon.readAllStandardOutput().split('\n');
    if (lines.size() < 2) return;
    address_ = QString::fromLocal8Bit(lines[0].trimmed());
    pid_ = lines[1].trimmed().toLongLong();
  }
  ~PrivateBus() {
    if (pid_ > 0) ::kill(static_cast<pid_t>(pid_), SIGTERM);
  }
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;

  bool IsRunning() const { return !address_.isEmpty() && pid_ > 0; }
  const QString& Address() const { return address_; }

 private:
  QString address_;
  qint64 pid_ = 0;
};

}  // namespace nimbel::test
