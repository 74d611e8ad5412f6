// The real quessel under openbox: one maximized window captioned "Quessel" that the portal's
// login page fills, whatever the page's title and however the window is resized; every process
// of the run is quessel; it has a close button, and closing ends the run at once, also while the
// page is still loading.
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QTest>

#include "CdpClient.h"
#include "E2eEnvironment.h"
#include "FixtureServer.h"
#include "PortalRunTest.h"
#include "QuesselRun.h"

namespace {

const QString kLoginPath = QStringLiteral("/tulma/barex/Login.aspx");
const QString kPageTitle = QStringLiteral("Portal login (signed out)");

// The page names itself only after it has loaded, as portal pages do.
const QByteArray kLoginPage = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Portal</title>
<style>html, body { margin: 0; height: 100%; background: #3a7; }</style></head>
<body><form method="post"><input name="user"><input type="password" name="password">
<button>Sign in</button></form>
<script>addEventListener('load', () => setTimeout(() => { document.title = 'Portal login (signed out)'; }, 50));</script>
</body></html>)";

constexpr int kStartMs = 45000;
constexpr int kSettleMs = 10000;

}  // namespace

class TestWindow : public PortalRunTest {
  Q_OBJECT

 private:
  xcb_window_t FWindow = 0;
  CdpClient FPage;

  bool waitForWindow(QuesselRun& run, xcb_window_t* window) {
    const bool found = QTest::qWaitFor(
        [&] { return !windowsOf(run).isEmpty() || !run.isRunning(); }, kStartMs);
    if (!found || windowsOf(run).isEmpty()) return false;
    *window = windowsOf(run).first();
    return true;
  }

  // Compares the page's viewport with the window's area; `detail` tells both.
  bool pageFillsWindow(QString* detail) {
    const QRect area = FDisplay.geometry(FWindow);
    const std::optional<QJsonValue> viewport = FPage.evaluate(QStringLiteral(
        "[Math.round(innerWidth * devicePixelRatio), Math.round(innerHeight * devicePixelRatio)]"));
    if (!viewport) {
      *detail = FPage.errorString();
      return false;
    }
    const QSize page(viewport->toArray().at(0).toInt(), viewport->toArray().at(1).toInt());
    *detail = QStringLiteral("window %1×%2, page %3×%4")
                  .arg(area.width()).arg(area.height()).arg(page.width()).arg(page.height());
    return page == area.size();
  }

  QString runDiagnosis() const {
    return FRun ? QStringLiteral("\n--- quessel output ---\n%1").arg(FRun->output()) : QString();
  }

 private slots:
  void initTestCase() {
    QString error;
    QVERIFY2(prepareStage(&error), qPrintable(error));
    FPortal.route(kLoginPath, FixtureRoute::html(kLoginPage));

    QVERIFY2(startRun(QStringLiteral("window")), qPrintable(FRun->errorString()));
  }

  void opensOneMaximizedWindowCaptionedQuessel() {
    QVERIFY2(waitForWindow(*FRun, &FWindow), qPrintable("no window" + runDiagnosis()));
    QVERIFY2(QTest::qWaitFor([this] { return FDisplay.isMaximized(FWindow); }, kSettleMs),
             qPrintable(FDisplay.state(FWindow).join(u' ')));
    QCOMPARE(FDisplay.title(FWindow), QStringLiteral("Quessel"));
    // Nothing else shows up once the page is there (no DevTools or pop-up window).
    QVERIFY2(FRun->waitForDevTools(kStartMs), qPrintable(FRun->errorString() + runDiagnosis()));
    QVERIFY2(FPage.attachToPage([](const QString& url) { return QUrl(url).path() == kLoginPath; }, kStartMs),
             qPrintable(FPage.errorString()));
    QVERIFY(FPage.waitFor(QStringLiteral("document.readyState"), QStringLiteral("complete"), kSettleMs));
    QCOMPARE(windowsOf(*FRun).size(), 1);
    int pages = 0;
    for (const QJsonValue& target : CdpClient::targets()) pages += target[u"type"].toString() == u"page";
    QCOMPARE(pages, 1);
  }

  void requestsLoginPageFromPortalHost() {
    const QList<FixtureRequest> requests = FPortal.requestsFor(kLoginPath);
    QVERIFY(!requests.isEmpty());
    QCOMPARE(requests.first().method, QByteArray("GET"));
    QCOMPARE(QString::fromLatin1(requests.first().host), E2e::portalHost());
    QVERIFY(requests.first().query.isEmpty());
    QCOMPARE(FPage.attachedUrl(), QStringLiteral("http://%1%2").arg(E2e::portalHost(), kLoginPath));
  }

  void captionStaysWhenPageSetsTitle() {
    QVERIFY2(FWindow, "no window");
    QVERIFY(FPage.waitFor(QStringLiteral("document.title"), kPageTitle, kSettleMs));
    // Title changes reach the window within a pump tick or two; watch well beyond that.
    QElapsedTimer watch;
    watch.start();
    while (watch.elapsed() < 1500) {
      QCOMPARE(FDisplay.title(FWindow), QStringLiteral("Quessel"));
      QTest::qWait(50);
    }
  }

  void pageFillsWindow_data() {
    QTest::addColumn<QString>("step");
    // In this order: each row starts from the state the previous one left.
    QTest::newRow("maximized at start") << "none";
    QTest::newRow("restored") << "restore";
    QTest::newRow("resized") << "resize";
    QTest::newRow("maximized again") << "maximize";
  }
  void pageFillsWindow() {
    QFETCH(QString, step);
    QVERIFY2(FWindow, "no window");
    const QSize resized(1000, 700);
    if (step == u"restore") {
      FDisplay.setMaximized(FWindow, false);
      QVERIFY(QTest::qWaitFor([this] { return !FDisplay.isMaximized(FWindow); }, kSettleMs));
      // Restored, the window takes its normal size again.
      QVERIFY(QTest::qWaitFor([this] { return FDisplay.geometry(FWindow).size() == QSize(864, 672); }, kSettleMs));
    } else if (step == u"resize") {
      FDisplay.resize(FWindow, resized);
      QVERIFY2(QTest::qWaitFor([&] { return FDisplay.geometry(FWindow).size() == resized; }, kSettleMs),
               qPrintable(QStringLiteral("%1×%2").arg(FDisplay.geometry(FWindow).width()).arg(FDisplay.geometry(FWindow).height())));
    } else if (step == u"maximize") {
      FDisplay.setMaximized(FWindow, true);
      QVERIFY(QTest::qWaitFor([this] { return FDisplay.isMaximized(FWindow); }, kSettleMs));
    }
    if (FDisplay.isMaximized(FWindow)) {
      // Maximized under openbox: the screen less the frame's title bar and borders.
      // The state flag can come before the new geometry: wait for the size.
      const QSize screen = FDisplay.screenSize();
      QSize area;
      const bool coversScreen = QTest::qWaitFor([&] {
        area = FDisplay.geometry(FWindow).size();
        return area.width() >= screen.width() - 10 && area.height() >= screen.height() - 60;
      }, kSettleMs);
      QVERIFY2(coversScreen,
               qPrintable(QStringLiteral("%1×%2 on %3×%4").arg(area.width()).arg(area.height()).arg(screen.width()).arg(screen.height())));
    }
    QString detail;
    const bool fills = QTest::qWaitFor([&] { return pageFillsWindow(&detail); }, kSettleMs);
    QVERIFY2(fills, qPrintable(detail));
    QCOMPARE(FDisplay.title(FWindow), QStringLiteral("Quessel"));
  }

  void everyProcessOfTheRunIsQuessel() {
    QVERIFY2(FRun->isRunning(), qPrintable(runDiagnosis()));
    const QString program = QFileInfo(E2e::programPath()).canonicalFilePath();
    const QList<ProcessInfo> processes = FRun->processes();
    QString listing;
    QList<qint64> zygotes;
    for (const ProcessInfo& process : processes) {
      listing += QStringLiteral("\n%1 (parent %2) %3 %4")
                     .arg(process.pid).arg(process.parent).arg(process.executable, process.arguments.join(u' '));
      if (process.arguments.contains(QStringLiteral("--type=zygote"))) zygotes << process.pid;
    }
    int forked = 0;
    for (const ProcessInfo& process : processes) {
      QVERIFY2(process.executable == program, qPrintable(listing));
      if (process.pid != FRun->pid())
        QVERIFY2(process.arguments.filter(QStringLiteral("--type=")).size() == 1, qPrintable(listing));
      // Renderers are forked from a zygote and keep its command line.
      forked += zygotes.contains(process.parent);
    }
    QVERIFY2(!zygotes.isEmpty() && forked >= 1, qPrintable(listing));
  }

  void closingEndsTheRun() {
    QVERIFY2(FWindow, "no window");
    // The plain program's window has its close button (the kiosk session's has none).
    const QStringList actions = FDisplay.allowedActions(FWindow);
    QVERIFY2(actions.contains(u"_NET_WM_ACTION_CLOSE"), qPrintable(actions.join(u' ')));
    QElapsedTimer clock;
    clock.start();
    FDisplay.requestClose(FWindow);
    QVERIFY2(FRun->waitForExit(10000), qPrintable("still running" + runDiagnosis()));
    qInfo("ended %lld ms after the close request", clock.elapsed());
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(FRun->exitStatus(), QProcess::NormalExit);
    QCOMPARE(FRun->exitCode(), 0);
    QVERIFY2(QTest::qWaitFor([this] { return FRun->processes().isEmpty(); }, 5000),
             qPrintable(QString::number(FRun->processes().size()) + " processes left"));
  }

  // The page never arrives; closing neither waits for it nor lets the request go on.
  void closingWhileLoadingEndsAtOnce() {
    FixtureServer portal;
    QVERIFY(portal.listen());
    FixtureRoute never = FixtureRoute::html(kLoginPage);
    never.delayMs = -1;
    portal.route(kLoginPath, never);

    QuesselRun run(QStringLiteral("window-loading"));
    run.mapHostsTo(portal.port());
    QVERIFY2(run.start(), qPrintable(run.errorString()));
    xcb_window_t window = 0;
    QVERIFY2(waitForWindow(run, &window), qPrintable(run.output()));
    QVERIFY2(QTest::qWaitFor([&] { return !portal.requestsFor(kLoginPath).isEmpty(); }, kStartMs),
             qPrintable(run.output()));
    QTest::qWait(300);
    QVERIFY(!portal.requestsFor(kLoginPath).first().finished);

    QElapsedTimer clock;
    clock.start();
    FDisplay.requestClose(window);
    QVERIFY2(run.waitForExit(10000), qPrintable("still running\n" + run.output()));
    qInfo("ended %lld ms after the close request", clock.elapsed());
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(run.exitStatus(), QProcess::NormalExit);
    QCOMPARE(run.exitCode(), 0);
    // The load was stopped: the request's connection went away unanswered.
    QVERIFY(QTest::qWaitFor([&] { return portal.requestsFor(kLoginPath).first().finished; }, 5000));
    QVERIFY(!portal.requestsFor(kLoginPath).first().completed);
    QVERIFY2(QTest::qWaitFor([&] { return run.processes().isEmpty(); }, 5000),
             qPrintable(QString::number(run.processes().size()) + " processes left"));
  }

  void cleanupTestCase() { FRun.reset(); }
};

QTEST_GUILESS_MAIN(TestWindow)
#include "TestWindow.moc"
