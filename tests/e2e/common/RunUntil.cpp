#include "RunUntil.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

bool RunUntil(const std::function<bool()>& done, int timeoutMs) {
  if (done()) return true;
  QEventLoop loop;
  QTimer poll;
  poll.setSingleShot(true);
  QElapsedTimer clock;
  clock.start();
  bool result = false;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (done()) {
      result = true;
      loop.quit();
    } else if (clock.elapsed() >= timeoutMs) {
      loop.quit();
    } else {
      poll.start(10);
    }
  });
  poll.start(10);
  loop.exec();
  return result;
}

void RunFor(int ms) { RunUntil([] { return false; }, ms); }
