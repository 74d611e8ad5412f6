// The work pump on the fake engine: when it runs, how often, and that it never nests.
#include <algorithm>
#include <stdexcept>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QtTest>

#include "FakeEngine.h"
#include "app/CefLib.h"
#include "app/TCefPump.h"

namespace {

// Long enough for several 10 ms ticks even on a busy machine.
constexpr int kSettleMs = 80;

void DropAllHandlers() {
  while (TCefPump::HandlerCount() > 0) TCefPump::HandlerDestroyed();
}

}  // namespace

class TestPump : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY(CefLoadLib({}, "libquessel_fake_engine.so"));
  }

  void init() {
    DropAllHandlers();
    FakeEngine::Reset();
  }

  void cleanup() {
    DropAllHandlers();
    FakeEngine::SetWorkHook(nullptr);
  }

  void nothingIsPumpedWithoutHandlers() {
    QCOMPARE(TCefPump::HandlerCount(), 0);
    QVERIFY(!TCefPump::IsTimerActive());
    TCefPump::Tick();
    QTest::qWait(kSettleMs);
    QCOMPARE(FakeEngine::WorkCalls(), 0);
  }

  // Each step creates (+) or destroys (-) one browser-view handler; the timer runs exactly
  // while at least one handler lives, and ticks reach the engine only then.
  void countAndTimerFollowHandlers_data() {
    QTest::addColumn<QString>("steps");
    QTest::newRow("one created") << "+";
    QTest::newRow("one created and destroyed") << "+-";
    QTest::newRow("three, then all gone") << "+++---";
    QTest::newRow("two, one gone") << "++-";
    QTest::newRow("back up after reaching zero") << "+-+";
    QTest::newRow("interleaved") << "++-+--";
  }
  void countAndTimerFollowHandlers() {
    QFETCH(QString, steps);
    int expected = 0;
    for (QChar step : steps) {
      if (step == QLatin1Char('+')) {
        TCefPump::HandlerCreated();
        ++expected;
      } else {
        TCefPump::HandlerDestroyed();
        --expected;
      }
      QCOMPARE(TCefPump::HandlerCount(), expected);
      QCOMPARE(TCefPump::IsTimerActive(), expected > 0);
    }

    const int before = FakeEngine::WorkCalls();
    QTest::qWait(kSettleMs);
    if (expected > 0) {
      QVERIFY2(FakeEngine::WorkCalls() > before, "the timer should pump while handlers live");
    } else {
      QCOMPARE(FakeEngine::WorkCalls(), before);
      TCefPump::Tick();
      QCOMPARE(FakeEngine::WorkCalls(), before);
    }
  }

  void nothingIsPumpedAfterTheLastHandlerIsGone() {
    TCefPump::HandlerCreated();
    TCefPump::HandlerCreated();
    QTRY_VERIFY_WITH_TIMEOUT(FakeEngine::WorkCalls() > 0, 2000);
    TCefPump::HandlerDestroyed();
    TCefPump::HandlerDestroyed();
    const int after = FakeEngine::WorkCalls();
    QTest::qWait(kSettleMs);
    TCefPump::Tick();
    QCOMPARE(FakeEngine::WorkCalls(), after);
  }

  // The engine's work may run window events (the inspect-element command does); ticks that
  // arrive meanwhile, from the timer or called directly, must not re-enter the engine.
  void ticksDuringRunningWorkDoNothing_data() {
    QTest::addColumn<bool>("viaEventLoop");
    QTest::newRow("ticks while processing events") << true;
    QTest::newRow("direct Tick") << false;
  }
  void ticksDuringRunningWorkDoNothing() {
    QFETCH(bool, viaEventLoop);
    int hookRuns = 0;
    bool busyInside = false;
    FakeEngine::SetWorkHook([&] {
      if (++hookRuns > 1) return;
      busyInside = TCefPump::IsBusy();
      if (viaEventLoop) {
        // Several timer periods of window-message processing inside one engine call, with
        // ticks queued from elsewhere as well (Qt itself never re-fires the running timer).
        QTimer::singleShot(0, [] { TCefPump::Tick(); });
        QMetaObject::invokeMethod(QCoreApplication::instance(), [] { TCefPump::Tick(); },
                                  Qt::QueuedConnection);
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 50) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      } else {
        TCefPump::Tick();
        TCefPump::Tick();
      }
    });
    TCefPump::HandlerCreated();
    QTRY_VERIFY_WITH_TIMEOUT(hookRuns >= 2, 2000);  // pumping went on afterwards

    QVERIFY(busyInside);
    QCOMPARE(FakeEngine::MaxWorkDepth(), 1);
    QVERIFY(!TCefPump::IsBusy());
  }

  // The busy flag is cleared whatever the engine call's outcome.
  void busyIsClearedWhenWorkThrows() {
    FakeEngine::SetWorkHook([] { throw std::runtime_error("engine failure"); });
    TCefPump::HandlerCreated();
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, TCefPump::Tick());
    QVERIFY(!TCefPump::IsBusy());

    FakeEngine::SetWorkHook(nullptr);
    const int before = FakeEngine::WorkCalls();
    TCefPump::Tick();
    QCOMPARE(FakeEngine::WorkCalls(), before + 1);
  }

  void tickIntervalIsAboutTenMilliseconds() {
    std::vector<qint64> stamps;
    QElapsedTimer clock;
    clock.start();
    FakeEngine::SetWorkHook([&] { stamps.push_back(clock.nsecsElapsed()); });
    TCefPump::HandlerCreated();
    QTest::qWait(400);
    TCefPump::HandlerDestroyed();

    QVERIFY2(stamps.size() >= 10, qPrintable(QString::number(stamps.size())));
    std::vector<double> gaps;
    for (size_t i = 1; i < stamps.size(); ++i) gaps.push_back((stamps[i] - stamps[i - 1]) / 1e6);
    std::nth_element(gaps.begin(), gaps.begin() + gaps.size() / 2, gaps.end());
    const double median = gaps[gaps.size() / 2];
    QVERIFY2(median >= 7.0 && median <= 20.0, qPrintable(QStringLiteral("median gap %1 ms").arg(median)));
  }
};

QTEST_GUILESS_MAIN(TestPump)
#include "TestPump.moc"
