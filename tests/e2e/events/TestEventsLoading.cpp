// The window's loading state and address box follow its own main frame only; pop-ups open as
// top-level windows of their own; the caption stays.
#include <QLineEdit>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWindow>

#include "MappedEngineTestMain.h"
#include "RunUntil.h"
#include "TestEvents.h"
#include "WindowEventLog.h"
#include "components/TChromium.h"
#include "ui/TMainForm.h"

namespace {

constexpr int kTimeoutMs = 20000;

FixtureRoute delayed(FixtureRoute route, int delayMs) {
  route.delayMs = delayMs;
  return route;
}

}  // namespace

void TestEvents::mainFrameLoadSetsAndClearsLoading_data() {
  QTest::addColumn<QString>("path");  // empty: a port where nothing listens
  FServer.route("/late.html", delayed(FixtureRoute::html("<!DOCTYPE html><title>Late</title>"), 1500));
  FixtureRoute streamed = FixtureRoute::html("<!DOCTYPE html><title>Streamed</title><p>" +
                                             QByteArray(400, 'x'));
  streamed.chunkSize = 64;
  streamed.chunkIntervalMs = 200;
  FServer.route("/streamed.html", streamed);
  FixtureRoute gone = FixtureRoute::notFound();
  gone.delayMs = 800;
  FServer.route("/gone.html", gone);
  QTest::newRow("answer held back") << "/late.html";
  QTest::newRow("body streamed slowly") << "/streamed.html";
  QTest::newRow("error status") << "/gone.html";
  QTest::newRow("connection refused") << QString();
}
void TestEvents::mainFrameLoadSetsAndClearsLoading() {
  QFETCH(QString, path);
  const QString url = path.isEmpty()
                          ? QStringLiteral("http://127.0.0.1:%1/refused.html").arg(E2e::freeLoopbackPort())
                          : Url(path);
  const int id = FForm->crm->BrowserId();
  FLog->clear();
  FServer.clearLog();
  FForm->crm->Load(url);
  if (!path.isEmpty()) {
    // Loading while the fixture still holds back (part of) its answer.
    QVERIFY2(RunUntil([&] { return FForm->Loading(); }, kTimeoutMs), qPrintable(FLog->describe()));
    const QList<FixtureRequest> requests = FServer.requestsFor(path);
    QVERIFY(requests.isEmpty() || !requests.last().finished);
  }
  QVERIFY2(RunUntil([&] { return !FLog->eventsOf("loadend").isEmpty(); }, kTimeoutMs),
           qPrintable(FLog->describe()));
  // A page that could not be reached is followed at once by the retry page's own load, which
  // may already have started by now: the window is loading no more once that has ended too.
  QVERIFY2(RunUntil([&] { return !FForm->Loading(); }, kTimeoutMs), qPrintable(FLog->describe()));
  if (!path.isEmpty()) {
    const QList<FixtureRequest> requests = FServer.requestsFor(path);
    QVERIFY(!requests.isEmpty());
    QVERIFY2(requests.last().completed, "the load ended before the whole answer was sent");
  }
  // Each event as the window's handler left it: started → loading, ended → not.
  const QList<WindowEvent> starts = FLog->eventsOf("loadstart");
  const QList<WindowEvent> ends = FLog->eventsOf("loadend");
  QVERIFY2(!starts.isEmpty() && !ends.isEmpty(), qPrintable(FLog->describe()));
  for (const WindowEvent& e : starts) QVERIFY2(e.browserId == id && e.loading, qPrintable(FLog->describe()));
  for (const WindowEvent& e : ends) QVERIFY2(e.browserId == id && !e.loading, qPrintable(FLog->describe()));
  QCOMPARE(FLog->events().last().kind, QStringLiteral("loadend"));
}

// Qt reports no loads of sub-frames: navigating a frame of a loaded page must not look like a
// load of the main frame.
void TestEvents::subFrameNavigationLeavesLoadingAlone() {
  FServer.route("/framed.html", FixtureRoute::html("<!DOCTYPE html><title>Framed</title>"
                                                   "<iframe name=f src='/frame-a.html'></iframe>"));
  FServer.route("/frame-a.html", FixtureRoute::html("<!DOCTYPE html><title>Frame A</title>"));
  FServer.route("/frame-slow.html",
                delayed(FixtureRoute::html("<!DOCTYPE html><title>Slow frame</title>"), 1000));
  QVERIFY(LoadAndWait(Url("/framed.html")));
  QVERIFY(!FForm->Loading());
  FLog->clear();
  FServer.clearLog();
  RunScript(MainView(), "frames[0].location.href = '/frame-slow.html'; true");
  bool everLoading = false;
  QVERIFY(RunUntil(
      [&] {
        everLoading = everLoading || FForm->Loading();
        const QList<FixtureRequest> r = FServer.requestsFor("/frame-slow.html");
        return !r.isEmpty() && r.last().completed;
      },
      kTimeoutMs));
  QVERIFY(RunUntil([&] {
    everLoading = everLoading || FForm->Loading();
    return RunScript(MainView(), "frames[0].document.title").toString() == u"Slow frame";
  }, kTimeoutMs));
  RunFor(300);
  QVERIFY(!everLoading);
  QVERIFY(!FForm->Loading());
  QCOMPARE(FForm->edAddress->text(), Url("/framed.html"));
  QVERIFY2(FLog->eventsOf("loadstart").isEmpty(), qPrintable(FLog->describe()));
}

void TestEvents::popupIsATopLevelWindowThatLeavesTheWindowAlone_data() {
  QTest::addColumn<bool>("byLink");          // a click on a target=_blank link, else window.open
  QTest::addColumn<bool>("windowLoading");   // the window's own page is still loading meanwhile
  const QByteArray link =
      "<a id=link href='/popup.html' target=_blank onclick='window.clicks = (window.clicks || 0) + 1' "
      "style='position:absolute;left:0;top:0;width:300px;height:100px;display:block'>open</a>";
  FServer.route("/opener.html", FixtureRoute::html("<!DOCTYPE html><title>Opener</title>" + link));
  // An image that never arrives keeps the page loading.
  FServer.route("/opener-loading.html",
                FixtureRoute::html("<!DOCTYPE html><title>Opener</title>" + link +
                                   "<img src='/never.png'>"));
  FServer.route("/never.png", delayed(FixtureRoute::withType("image/png", {}), -1));
  FServer.route("/popup.html",
                delayed(FixtureRoute::html("<!DOCTYPE html><title>Popup</title><p>pop-up"), 800));
  QTest::newRow("window.open") << false << false;
  QTest::newRow("target=_blank") << true << false;
  QTest::newRow("window.open while the window loads") << false << true;
  QTest::newRow("target=_blank while the window loads") << true << true;
}
void TestEvents::popupIsATopLevelWindowThatLeavesTheWindowAlone() {
  QFETCH(bool, byLink);
  QFETCH(bool, windowLoading);
  // Each row's own address: the window's page is not the one of the row before.
  static int row = 0;
  const QString opener = Url(QStringLiteral("%1?row=%2")
                                 .arg(windowLoading ? "/opener-loading.html" : "/opener.html")
                                 .arg(++row));
  if (windowLoading) {
    FLog->clear();
    FForm->crm->Load(opener);
    QVERIFY(RunUntil([&] { return FForm->edAddress->text() == opener; }, kTimeoutMs));
  } else {
    QVERIFY(LoadAndWait(opener));
  }
  QVERIFY(RunUntil([&] {
    return RunScript(MainView(), "location.href + (document.getElementById('link') ? ' link' : '')").toString() ==
           opener + " link";
  }, kTimeoutMs));
  QCOMPARE(FForm->Loading(), windowLoading);
  QCOMPARE(FForm->edAddress->text(), opener);

  FLog->clear();
  QWebEngineView* popup = OpenPopup([&] {
    if (byLink) {
      // Chromium drops input that comes before a new page's first frame, which a page still
      // loading may not have shown yet; a click the link never saw is made again, as a user would.
      QWidget* target = MainView()->focusProxy() ? MainView()->focusProxy() : MainView();
      for (int click = 0; click < 5; ++click) {
        QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(50, 50));
        if (RunUntil([&] { return RunScript(MainView(), "window.clicks || 0").toInt() > 0; }, 2000)) break;
      }
    } else {
      RunScript(MainView(), "window.open('/popup.html'); true");
    }
  });
  QVERIFY2(popup, qPrintable(FLog->describe()));
  QVERIFY(popup->isWindow());
  QVERIFY(!popup->parentWidget());

  // The pop-up's load reaches the window's handlers, which leave the window's state alone.
  const QString popupUrl = Url("/popup.html");
  QVERIFY2(RunUntil([&] {
    const QList<WindowEvent> events = FLog->popupEvents();
    return std::any_of(events.begin(), events.end(), [&](const WindowEvent& e) {
      return e.kind == u"loadend" && e.text == u"200";
    });
  }, kTimeoutMs), qPrintable(FLog->describe()));
  const QList<WindowEvent> events = FLog->popupEvents();
  for (const char* kind : {"loadstart", "address", "loadend"})
    QVERIFY2(std::any_of(events.begin(), events.end(), [&](const WindowEvent& e) { return e.kind == kind; }),
             qPrintable(QStringLiteral("no %1 from the pop-up:\n%2").arg(kind, FLog->describe())));
  QVERIFY2(std::any_of(events.begin(), events.end(),
                       [&](const WindowEvent& e) { return e.kind == u"address" && e.text == popupUrl; }),
           qPrintable(FLog->describe()));
  for (const WindowEvent& e : events)
    QVERIFY2(e.loading == windowLoading && e.address == opener, qPrintable(FLog->describe()));
  QCOMPARE(popup->url(), QUrl(popupUrl));
  QCOMPARE(FForm->Loading(), windowLoading);
  QCOMPARE(FForm->edAddress->text(), opener);

  if (windowLoading) {
    FForm->crm->Browser()->StopLoad();
    QVERIFY(RunUntil([&] { return !FForm->Loading(); }, kTimeoutMs));
  }
}

void TestEvents::titleChangeLeavesTheCaption() {
  FServer.route("/title.html",
                FixtureRoute::html("<!DOCTYPE html><title>Before</title><script>"
                                   "onload = () => setTimeout(() => document.title = 'After', 50)"
                                   "</script>"));
  QVERIFY(LoadAndWait(Url("/title.html")));
  QVERIFY2(RunUntil([&] {
    return FLog->contains([](const WindowEvent& e) { return e.kind == u"title" && e.text == u"After"; });
  }, kTimeoutMs), qPrintable(FLog->describe()));
  QCOMPARE(MainView()->title(), QStringLiteral("After"));
  QCOMPARE(FForm->windowTitle(), QStringLiteral("Quessel"));
  QCOMPARE(FForm->windowHandle()->title(), QStringLiteral("Quessel"));
}
