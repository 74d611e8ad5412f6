// The real quessel when things go wrong around it. Its page's render process killed: the page
// comes back by itself, repeated ends fall back to the login page with a pause, a pop-up whose
// renderer dies comes back too, and closes when the ends keep coming, while the window stays. The DevTools port taken: the portal still shows
// and stderr says so once. A second instance in the same working folder ends at once with a
// message and exit code 1, leaving the first and its cache alone.
#include <signal.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QTcpServer>
#include <QTest>

#include "CdpClient.h"
#include "E2eEnvironment.h"
#include "FixtureServer.h"
#include "PortalRunTest.h"
#include "QuesselRun.h"

namespace {

const QString kLoginPath = QStringLiteral("/tulma/barex/Login.aspx");
const QString kOtherPath = QStringLiteral("/tulma/barex/Results.aspx");
const QString kPopupPath = QStringLiteral("/popup.html");
const QString kGreeting = QStringLiteral("Hello from Quessel!");

const QByteArray kPage = R"(<!DOCTYPE html><html><head><meta charset="utf-8"><title>Portal</title></head>
<body><p>Portal page</p></body></html>)";

constexpr int kStartMs = 45000;
constexpr int kSettleMs = 10000;

QSet<qint64> Pids(const QList<ProcessInfo>& processes) {
  QSet<qint64> pids;
  for (const ProcessInfo& process : processes) pids << process.pid;
  return pids;
}

// CPU time the run's living processes have used so far.
qint64 CpuMs(const QuesselRun& run) {
  qint64 ticks = 0;
  for (const ProcessInfo& process : run.processes()) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(process.pid));
    if (!stat.open(QIODevice::ReadOnly)) continue;
    // After the command name in parentheses: state is field 3, utime and stime fields 14 and 15.
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() > 12) ticks += fields[11].toLongLong() + fields[12].toLongLong();
  }
  return ticks * 1000 / ::sysconf(_SC_CLK_TCK);
}

int CountLines(const QString& text, const QString& line) {
  return int(text.split(u'\n').count(line));
}

}  // namespace

class TestResilience : public PortalRunTest {
  Q_OBJECT

 private:
  CdpClient FPage;

  int requests(const QString& path) const { return int(FPortal.requestsFor(path).size()); }

  // Attaches to the page showing `path` and waits until it has loaded and its `app` answers.
  bool pageAnswers(const QString& path, QString* why) {
    if (!FPage.attachToPage([&](const QString& url) { return QUrl(url).path() == path; }, kSettleMs)) {
      *why = FPage.errorString();
      return false;
    }
    if (!FPage.waitFor(QStringLiteral("document.readyState"), QStringLiteral("complete"), kSettleMs) ||
        !FPage.waitFor(QStringLiteral("app.hello()"), kGreeting, kSettleMs)) {
      *why = QStringLiteral("page %1 does not answer: %2").arg(path, FPage.errorString());
      return false;
    }
    return true;
  }

  // Kills the processes at once, as a crash or the kernel's OOM killer would.
  int killAll(const QList<ProcessInfo>& processes) {
    for (const ProcessInfo& process : processes) ::kill(pid_t(process.pid), SIGKILL);
    return int(processes.size());
  }

  QString diagnosis() const { return FRun ? QStringLiteral("\n--- quessel output ---\n") + FRun->output() : QString(); }

 private slots:
  void initTestCase() {
    QString error;
    QVERIFY2(prepareStage(&error), qPrintable(error));
    FPortal.route(kLoginPath, FixtureRoute::html(kPage));
    FPortal.route(kOtherPath, FixtureRoute::html(kPage));
    FPortal.route(kPopupPath, FixtureRoute::html(kPage));

    QVERIFY2(startRun(QStringLiteral("resilience")), qPrintable(FRun->errorString()));
    QVERIFY2(FRun->waitForDevTools(kStartMs), qPrintable(FRun->errorString() + diagnosis()));
    QString why;
    QVERIFY2(pageAnswers(kLoginPath, &why), qPrintable(why + diagnosis()));
    // A page other than the login page, so that a reload and the fall-back differ.
    QVERIFY(FPage.evaluate(QStringLiteral("location.href = '%1'").arg(kOtherPath)));
    QVERIFY2(pageAnswers(kOtherPath, &why), qPrintable(why + diagnosis()));
  }

  // Killed renderers: twice the page that was shown comes back at once, silently; the third
  // end within a minute brings the login page, and only after a pause.
  void killedPageComesBackThenBacksOff() {
    QVERIFY2(FRun->isRunning(), qPrintable(diagnosis()));
    QElapsedTimer sinceTry;  // since the page was last requested again
    for (int end = 1; end <= 3; ++end) {
      const int others = requests(kOtherPath);
      const int logins = requests(kLoginPath);
      QVERIFY2(killAll(FRun->renderers()) > 0, qPrintable(QStringLiteral("no renderer") + diagnosis()));
      QElapsedTimer clock;
      clock.start();
      if (end < 3) {
        QVERIFY2(QTest::qWaitFor([&] { return requests(kOtherPath) > others; }, 2000),
                 qPrintable(QStringLiteral("end %1: the page was not requested again within 2 s").arg(end) + diagnosis()));
        sinceTry.start();
        qInfo("end %d: page requested again after %lld ms", end, clock.elapsed());
        QString why;
        QVERIFY2(pageAnswers(kOtherPath, &why), qPrintable(why + diagnosis()));
        continue;
      }
      // The pause: 10 s after the previous try, the login page, and nothing before. Meanwhile
      // the run waits, it does not spin.
      const qint64 cpuBefore = CpuMs(*FRun);
      QVERIFY(QTest::qWaitFor([&] { return requests(kLoginPath) > logins || requests(kOtherPath) > others; }, 15000));
      const qint64 cpuUsed = CpuMs(*FRun) - cpuBefore;
      qInfo("end 3: login page requested %lld ms after the previous try, %lld ms after the end; "
            "%lld ms of CPU meanwhile", sinceTry.elapsed(), clock.elapsed(), cpuUsed);
      QVERIFY2(cpuUsed < clock.elapsed() / 5, qPrintable(QString::number(cpuUsed)));
      QCOMPARE(requests(kLoginPath), logins + 1);
      QVERIFY2(sinceTry.elapsed() >= 9000, qPrintable(QString::number(sinceTry.elapsed())));
      QCOMPARE(requests(kOtherPath), others);
      QString why;
      QVERIFY2(pageAnswers(kLoginPath, &why), qPrintable(why + diagnosis()));
    }
    const QString output = FRun->output();
    QCOMPARE(CountLines(output, QStringLiteral("Quessel: the page's render process ended (killed); reloading the page")), 2);
    QCOMPARE(output.count(QStringLiteral("Quessel: the page's render process ended (killed) again; loading the login page in ")), 1);
    QCOMPARE(windowsOf(*FRun).size(), 1);
  }

  // A pop-up with a renderer of its own dies: its page comes back in its window, twice; the
  // third end within a minute closes the window. The main window and page stay throughout.
  void popupWhoseRendererDiesComesBackThenCloses() {
    QVERIFY2(FRun->isRunning(), qPrintable(diagnosis()));
    QSet<qint64> before = Pids(FRun->renderers());
    // Another site without an opener: a render process of its own.
    const QString popupUrl = QStringLiteral("http://%1%2").arg(E2e::searchHost(), kPopupPath);
    QVERIFY(FPage.evaluate(QStringLiteral("window.open('%1', '_blank', 'noopener,width=400,height=300'), 1").arg(popupUrl)));
    QVERIFY2(QTest::qWaitFor([&] { return windowsOf(*FRun).size() == 2; }, kSettleMs), qPrintable(diagnosis()));
    QVERIFY(QTest::qWaitFor([&] { return requests(kPopupPath) > 0; }, kSettleMs));
    const int logins = requests(kLoginPath);
    for (int end = 1; end <= 3; ++end) {
      QList<ProcessInfo> added;
      QVERIFY2(QTest::qWaitFor([&] {
                 added.clear();
                 for (const ProcessInfo& process : FRun->renderers())
                   if (!before.contains(process.pid)) added << process;
                 return !added.isEmpty();
               }, kSettleMs),
               "the pop-up got no renderer of its own");
      before = Pids(FRun->renderers());
      const int popups = requests(kPopupPath);
      killAll(added);
      if (end < 3) {
        QVERIFY2(QTest::qWaitFor([&] { return requests(kPopupPath) > popups; }, kSettleMs),
                 qPrintable(QStringLiteral("end %1: the pop-up's page did not come back").arg(end) + diagnosis()));
        QCOMPARE(windowsOf(*FRun).size(), 2);
        continue;
      }
      QVERIFY2(QTest::qWaitFor([&] { return windowsOf(*FRun).size() == 1; }, kSettleMs),
               qPrintable(QStringLiteral("the pop-up window stayed") + diagnosis()));
    }
    QTest::qWait(1000);
    QCOMPARE(windowsOf(*FRun).size(), 1);
    QCOMPARE(requests(kLoginPath), logins);  // the window's own page was not touched
    QString why;
    QVERIFY2(pageAnswers(kLoginPath, &why), qPrintable(why + diagnosis()));
    QCOMPARE(CountLines(FRun->output(), QStringLiteral("Quessel: a pop-up window's render process ended (killed); reloading it")), 2);
    QCOMPARE(CountLines(FRun->output(), QStringLiteral("Quessel: a pop-up window's render process ended (killed); closing it")), 1);
  }

  // A second program in the same working folder would share the cache: it ends at once, says
  // why, and the first goes on.
  void secondInstanceInTheSameFolderEnds() {
    QVERIFY2(FRun->isRunning(), qPrintable(diagnosis()));
    QuesselRun second(QStringLiteral("resilience-second"));
    second.mapHostsTo(FPortal.port());
    second.setWorkingFolder(FRun->folder());
    second.setDevToolsPortMayBeTaken(true);
    const int logins = requests(kLoginPath);
    QVERIFY2(second.start(), qPrintable(second.errorString()));
    QVERIFY2(second.waitForExit(5000), qPrintable("the second instance still runs\n" + second.output()));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 1);
    const QString expected = QStringLiteral("Quessel: another Quessel (process %1) is already running in this folder and uses its cache %2/cache")
                                 .arg(FRun->pid()).arg(QDir(FRun->folder()).canonicalPath());
    QVERIFY2(second.output().split(u'\n').contains(expected), qPrintable(second.output()));
    QVERIFY(QTest::qWaitFor([&] { return second.processes().isEmpty(); }, 5000));
    QCOMPARE(requests(kLoginPath), logins);
    QString why;
    QVERIFY2(pageAnswers(kLoginPath, &why), qPrintable(why + diagnosis()));
  }

  // The window closes normally with everything ended: exit code 0, no process left, and no
  // complaint about the order things were released in.
  void closingEndsCleanly() {
    const QList<xcb_window_t> windows = windowsOf(*FRun);
    QCOMPARE(windows.size(), 1);
    FDisplay.requestClose(windows.first());
    QVERIFY2(FRun->waitForExit(10000), qPrintable("still running" + diagnosis()));
    QCOMPARE(FRun->exitStatus(), QProcess::NormalExit);
    QCOMPARE(FRun->exitCode(), 0);
    QVERIFY(QTest::qWaitFor([&] { return FRun->processes().isEmpty(); }, 5000));
    QVERIFY2(!FRun->output().contains(QStringLiteral("Release of profile requested")), qPrintable(diagnosis()));
  }

  // After the first has ended (killed, as by a crash), the folder's cache is free again and good.
  void folderIsUsableAfterAnInstanceIsKilled() {
    const QString folder = FRun->folder();
    QuesselRun first(QStringLiteral("resilience-killed"));
    first.mapHostsTo(FPortal.port());
    first.setWorkingFolder(folder);
    QVERIFY2(first.start(), qPrintable(first.errorString()));
    QVERIFY2(first.waitForDevTools(kStartMs), qPrintable(first.errorString() + first.output()));
    first.kill();

    QuesselRun next(QStringLiteral("resilience-next"));
    next.mapHostsTo(FPortal.port());
    next.setWorkingFolder(folder);
    QVERIFY2(next.start(), qPrintable(next.errorString()));
    QVERIFY2(next.waitForDevTools(kStartMs), qPrintable(next.errorString() + next.output()));
    QString why;
    QVERIFY2(pageAnswers(kLoginPath, &why), qPrintable(why + "\n" + next.output()));
    QVERIFY(next.isRunning());
  }

  // Something else listens on the DevTools port: the portal shows all the same, and stderr
  // says once that DevTools is unavailable.
  void devToolsPortTakenLeavesThePortal() {
    QTcpServer holder;
    QVERIFY(QTest::qWaitFor([&] { return holder.listen(QHostAddress::LocalHost, CdpClient::kPort); }, 30000));
    QuesselRun run(QStringLiteral("resilience-port"));
    run.mapHostsTo(FPortal.port());
    run.setDevToolsPortMayBeTaken(true);
    const int logins = requests(kLoginPath);
    QVERIFY2(run.start(), qPrintable(run.errorString()));
    QVERIFY2(QTest::qWaitFor([&] {
               const QList<FixtureRequest> log = FPortal.requestsFor(kLoginPath);
               return log.size() > logins && log.last().completed;
             }, kStartMs),
             qPrintable(run.output()));
    QVERIFY2(QTest::qWaitFor([&] { return windowsOf(run).size() == 1; }, kSettleMs), qPrintable(run.output()));
    QTest::qWait(2000);
    QVERIFY2(run.isRunning(), qPrintable(run.output()));
    QCOMPARE(CountLines(run.output(), QStringLiteral("Quessel: DevTools is unavailable: 127.0.0.1:%1 is in use").arg(CdpClient::kPort)), 1);
  }

  void cleanupTestCase() { FRun.reset(); }
};

QTEST_GUILESS_MAIN(TestResilience)
#include "TestResilience.moc"
