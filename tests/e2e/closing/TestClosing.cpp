// Closing the program's window while work is in flight ends the run at once and cleanly: two
// pop-ups open, a download trickling in, the developer tools in their pane and the source of a
// big page on its way. SIGTERM and SIGINT end it the same way, with exit code 0. The hidden commands have no way in from outside, so this executable
// runs quessel's own entry routine as a child, in a session of its own, with ClosingDriver
// inside; the test watches the child's exit, its processes and its download folder.
#include <signal.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <cstring>

#include "ClosingDriver.h"
#include "E2eEnvironment.h"
#include "FixtureServer.h"
#include "QuesselRun.h"
#include "app/Quessel.h"

namespace {

constexpr int kSetUpMs = 120000;
constexpr qint64 kCloseBudgetMs = 5000;

// Some megabytes of markup: its source takes the engine a while to hand over.
QByteArray bigPage() {
  QByteArray page = "<!DOCTYPE html><html><head><title>big</title></head><body>\n";
  for (int i = 0; i < 20000; ++i)
    page += "<p class=row>Row " + QByteArray::number(i) + " of a big page &amp; its <b>source</b></p>\n";
  page += "<script>addEventListener('load', () => { document.title = '";
  page += ClosingDriver::kLoadedTitle;
  page += "'; });</script></body></html>\n";
  return page;
}

qint64 monotonicMs() {
  QElapsedTimer clock;
  clock.start();
  return clock.msecsSinceReference();
}

bool isEngineSubProcess(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--type=", 7) == 0) return true;
  return false;
}

}  // namespace

class TestClosing : public QObject {
  Q_OBJECT

 private:
  FixtureServer FPortal;

 private slots:
  void initTestCase() {
    QVERIFY2(E2e::displayProblem().isEmpty(), qPrintable(E2e::displayProblem()));
    QVERIFY2(FPortal.listen(), qPrintable(FPortal.errorString()));
    FPortal.route(QStringLiteral("/tulma/barex/Login.aspx"), FixtureRoute::html(bigPage()));
    FPortal.route(QLatin1String(ClosingDriver::kPopupPath),
                  FixtureRoute::html("<!DOCTYPE html><title>Pop-up</title><p>A pop-up.</p>"));
    // Far more than arrives before the close: 16 kB every 20 ms.
    FixtureRoute trickle = FixtureRoute::withType("application/octet-stream", {});
    trickle.generatedSize = 256 * 1024 * 1024;
    trickle.chunkSize = 16 * 1024;
    trickle.chunkIntervalMs = 20;
    trickle.headers << std::pair<QByteArray, QByteArray>(
        "Content-Disposition", QByteArray("attachment; filename=\"") + ClosingDriver::kDownloadName + '"');
    FPortal.route(QLatin1String(ClosingDriver::kDownloadPath), trickle);
  }

  void closingWithWorkInFlightEndsTheRun_data() {
    QTest::addColumn<int>("signal");  // 0: the window is closed
    QTest::newRow("window closed") << 0;
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
  }
  void closingWithWorkInFlightEndsTheRun() {
    QFETCH(int, signal);
    const QString downloadPath = QLatin1String(ClosingDriver::kDownloadPath);
    // The portal serves every row: this run's download is the one after those before.
    const qsizetype downloadsBefore = FPortal.requestsFor(downloadPath).size();
    QuesselRun run(QStringLiteral("closing"));
    run.setProgram(QCoreApplication::applicationFilePath());
    run.addArguments({QLatin1String(ClosingDriver::kSwitch)});
    if (signal) run.addArguments({QLatin1String(ClosingDriver::kSignalSwitch)});
    run.mapHostsTo(FPortal.port());
    QVERIFY2(run.start(), qPrintable(run.errorString()));

    const QRegularExpression closing(QLatin1String(ClosingDriver::kClosingMarker) +
                                     QStringLiteral("(\\d+)"));
    QRegularExpressionMatch closed;
    (void)QTest::qWaitFor(
        [&] { return (closed = closing.match(run.output())).hasMatch() || !run.isRunning(); }, kSetUpMs);
    QVERIFY2(closed.hasMatch(), qPrintable("the work was not put in flight\n" + run.output()));
    const qint64 closedAt = closed.captured(1).toLongLong();
    if (signal) QCOMPARE(::kill(pid_t(run.pid()), signal), 0);

    QVERIFY2(run.waitForExit(3 * kCloseBudgetMs), qPrintable("still running\n" + run.output()));
    const qint64 endedAfter = monotonicMs() - closedAt;
    qInfo("ended %lld ms after the close", endedAfter);
    QCOMPARE(run.exitStatus(), QProcess::NormalExit);
    QCOMPARE(run.exitCode(), 0);
    QVERIFY2(endedAfter < kCloseBudgetMs, qPrintable(QString::number(endedAfter)));

    // The engine's sub-processes go with it.
    QString left;
    const bool gone = QTest::qWaitFor([&] { return run.processes().isEmpty(); },
                                      std::max<qint64>(0, kCloseBudgetMs - (monotonicMs() - closedAt)));
    for (const ProcessInfo& process : run.processes())
      left += QStringLiteral("\n%1 %2").arg(process.pid).arg(process.arguments.join(u' '));
    QVERIFY2(gone, qPrintable("processes left:" + left));
    // Pages, pop-ups and tools were released before their profile: Qt says nothing of the order.
    QVERIFY2(!run.output().contains(QStringLiteral("Release of profile requested")), qPrintable(run.output()));
    if (signal)
      QVERIFY2(run.output().contains(signal == SIGTERM ? u"SIGTERM received" : u"SIGINT received"), qPrintable(run.output()));

    // The download was still running when the window closed, and left no file under its name.
    QCOMPARE(FPortal.requestsFor(downloadPath).size(), downloadsBefore + 1);
    QVERIFY(QTest::qWaitFor([&] { return FPortal.requestsFor(downloadPath).last().finished; }, 5000));
    QVERIFY(!FPortal.requestsFor(downloadPath).last().completed);
    const QStringList files = QDir(run.folder() + u'/' + QLatin1String(ClosingDriver::kDownloadFolder))
                                  .entryList(QDir::Files | QDir::Hidden);
    qInfo().noquote() << "left in the download folder:"
                      << (files.isEmpty() ? QStringLiteral("nothing") : files.join(u' '));
    for (const QString& file : files)
      QVERIFY2(file.endsWith(QStringLiteral(".crdownload")), qPrintable(files.join(u' ')));
  }
};

// The child run (quessel's entry routine with the driver) and the engine's sub-processes of
// it run as the program; otherwise this is the test.
int main(int argc, char** argv) {
  if (ClosingDriver::Requested(argc, argv)) {
    bool closeWindow = true;
    for (int i = 1; i < argc; ++i) closeWindow = closeWindow && std::strcmp(argv[i], ClosingDriver::kSignalSwitch) != 0;
    ClosingDriver::StartWithApplication(closeWindow);
    return RunQuessel(argc, argv);
  }
  if (isEngineSubProcess(argc, argv)) return RunQuessel(argc, argv);
  QCoreApplication application(argc, argv);
  TestClosing test;
  return QTest::qExec(&test, argc, argv);
}

#include "TestClosing.moc"
