#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <algorithm>

namespace nimbel::test {

// The longest interval between two ticks of a 1 ms timer on the UI thread, from Start on.
class LoopGapProbe {
 public:
  LoopGapProbe() {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(1);
    QObject::connect(&timer_, &QTimer::timeout,
                     [this] { longestMs_ = std::max(longestMs_, clock_.restart()); });
  }
  void Start() {
    longestMs_ = 0;
    clock_.start();
    timer_.start();
  }
  qint64 LongestMs() const { return std::max(longestMs_, clock_.elapsed()); }
  qint64 Stop() {
    timer_.stop();
    return LongestMs();
  }

 private:
  QTimer timer_;
  QElapsedTimer clock_;
  qint64 longestMs_ = 0;
};

}  // namespace nimbel::test
