// Requests to the host "home" reach the search host; requests with certificate errors are
// cancelled without a word.
#include <algorithm>

#include <QBuffer>
#include <QImage>
#include <QLineEdit>
#include <QTimer>
#include <QWebEngineView>

#include "E2eEnvironment.h"
#include "RunUntil.h"
#include "TestEvents.h"
#include "WindowEventLog.h"
#include "components/TChromium.h"
#include "ui/TMainForm.h"

namespace {

constexpr int kTimeoutMs = 20000;

// Encodes a real one-pixel image in memory. It has to decode, because an image that arrived but
// could not be decoded would fire onerror and pass for a blocked one.
QByteArray pixelPng() {
  QImage pixel(1, 1, QImage::Format_RGB32);
  pixel.fill(Qt::red);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  pixel.save(&buffer, "PNG");
  return bytes;
}

// A page of the portal that refers to url as `kind`.
QByteArray embedding(const QString& kind, const QString& url) {
  // The URL goes unescaped between single quotes in the markup and scripts below, so it must not
  // contain one.
  const QByteArray u = url.toUtf8();
  QByteArray body;
  if (kind == u"iframe") body = "<iframe src='" + u + "'></iframe>";
  if (kind == u"image") body = "<img src='" + u + "'>";
  if (kind == u"script") body = "<script src='" + u + "'></script>";
  // The empty catch handlers swallow a rejected fetch: what counts is that the request goes out,
  // not that the script may read the answer. A plain GET like these needs no CORS preflight.
  if (kind == u"fetch") body = "<script>fetch('" + u + "', {mode: 'no-cors'}).catch(() => {})</script>";
  if (kind == u"fetch-cors") body = "<script>fetch('" + u + "').catch(() => {})</script>";
  if (kind == u"request") body = "<script>fetch(new Request('" + u + "')).catch(() => {})</script>";
  if (kind == u"xhr") body = "<script>const x = new XMLHttpRequest(); x.open('GET', '" + u + "'); x.send()</script>";
  return "<!DOCTYPE html><title>Embedding</title>" + body;
}

}  // namespace

void TestEvents::homeRequestsGoToTheSearchHost_data() {
  QTest::addColumn<QString>("kind");  // page, pop-up, or how a portal page refers to the URL (a script's request too)
  QTest::addColumn<QString>("url");
  QTest::addColumn<QString>("host");  // the Host header the fixture must see
  FixtureRoute searched = FixtureRoute::html("<!DOCTYPE html><title>Searched</title>");
  // One path serves the rewritten and the untouched rows alike, so only the Host header tells them
  // apart.
  FServer.route("/a/b", searched);
  const QString home = QStringLiteral("http://home/a/b?c=1");
  const QString search = E2e::searchHost();
  QTest::newRow("page") << "page" << home << search;
  QTest::newRow("iframe") << "iframe" << home << search;
  QTest::newRow("image") << "image" << home << search;
  QTest::newRow("script") << "script" << home << search;
  QTest::newRow("fetch") << "fetch" << home << search;
  QTest::newRow("fetch, CORS") << "fetch-cors" << home << search;
  QTest::newRow("fetch of a Request") << "request" << home << search;
  QTest::newRow("XMLHttpRequest") << "xhr" << home << search;
  // Port 80 is left out of a Host header, but 8080 must show up there after the rewrite.
  QTest::newRow("XMLHttpRequest, port kept") << "xhr" << "http://home:8080/a/b?c=1" << search + ":8080";
  QTest::newRow("pop-up") << "pop-up" << home << search;
  QTest::newRow("image in a pop-up") << "pop-up image" << home << search;
  QTest::newRow("port kept") << "page" << "http://home:8080/a/b?c=1" << search + ":8080";
  // These two rows guard against matching by prefix: a host that merely begins with "home" has to
  // arrive unchanged.
  QTest::newRow("homes: not rewritten") << "page" << "http://homes/a/b?c=1" << "homes";
  QTest::newRow("home.example: not rewritten") << "image" << "http://home.example/a/b?c=1"
                                               << "home.example";
}
// Starts the request in the way the row names, then judges it by what the fixture server received
// rather than by what the browser reports.
void TestEvents::homeRequestsGoToTheSearchHost() {
  QFETCH(QString, kind);
  QFETCH(QString, url);
  QFETCH(QString, host);
  // The last word picks the embedding: "pop-up image" gives "image", while a kind without a space,
  // such as "fetch-cors", is used whole.
  if (kind != u"page" && kind != u"pop-up")
    FServer.route("/embedding.html", FixtureRoute::html(embedding(kind.split(u' ').last(), url)));
  // The rows share the path /a/b, so a request left over from the row before would end the wait
  // below too early.
  FServer.clearLog();
  FLog->clear();
  if (kind == u"page") {
    FForm->crm->Load(url);
  } else if (kind == u"pop-up") {
    QVERIFY(OpenPopup(url));
  } else if (kind.startsWith(u"pop-up ")) {
    QVERIFY(OpenPopup(Url("/embedding.html")));
  } else {
    FForm->crm->Load(Url("/embedding.html"));
  }
  QVERIFY2(RunUntil([&] { return !FServer.requestsFor("/a/b").isEmpty(); }, kTimeoutMs),
           qPrintable(FLog->describe()));
  const QList<FixtureRequest> requests = FServer.requestsFor("/a/b");
  for (const FixtureRequest& request : requests) {
    QCOMPARE(QString::fromLatin1(request.host), host);
    QCOMPARE(request.query, QStringLiteral("c=1"));
  }
  // A page shows under the address it was sent to.
  if (kind == u"page") {
    // With the port kept, the expected address is the search host followed by ":8080/a/b?c=1"; for
    // "homes" it is the URL as loaded.
    const QString address = QStringLiteral("http://%1/a/b?c=1").arg(host);
    QVERIFY2(RunUntil([&] { return FForm->edAddress->text() == address && !FForm->Loading(); },
                             kTimeoutMs),
             qPrintable(FLog->describe()));
    QCOMPARE(MainView()->title(), QStringLiteral("Searched"));
  }
}

void TestEvents::certificateErrorsAreRefusedSilently_data() {
  QTest::addColumn<QString>("kind");  // page, pop-up, iframe, image
  FTls.route("/secure.html", FixtureRoute::html("<!DOCTYPE html><title>Secure</title>"));
  // The embedding page has another origin and cannot look into the frame, so the frame reports by
  // message that its script ran.
  FTls.route("/frame.html", FixtureRoute::html("<!DOCTYPE html><title>Secure frame</title>"
                                               "<script>parent.postMessage('frame-loaded', '*')</script>"));
  FTls.route("/pixel.png", FixtureRoute::withType("image/png", pixelPng()));
  QTest::newRow("page") << "page";
  QTest::newRow("pop-up") << "pop-up";
  QTest::newRow("iframe") << "iframe";
  QTest::newRow("image") << "image";
}
// Loads a TLS address directly, in a pop-up or embedded in a plain page, and checks that nothing
// of it was shown, no answer was sent in full and no dialog came up.
void TestEvents::certificateErrorsAreRefusedSilently() {
  QFETCH(QString, kind);
  const QByteArray frame = TlsUrl("/frame.html").toUtf8();
  const QByteArray pixel = TlsUrl("/pixel.png").toUtf8();
  // A frame fires onload for an error page too, so the message decides between ":loaded" and
  // ":blocked", with 500 ms for it to arrive. An image tells the two apart by onload and onerror.
  FServer.route("/secure-embedding.html", FixtureRoute::html(
      "<!DOCTYPE html><title>Embedding</title><script>"
      "let got = false; addEventListener('message', e => got = got || e.data === 'frame-loaded');"
      "function ended(what) { setTimeout(() => document.title = what + (got ? ':loaded' : ':blocked'), 500); }"
      "</script>" +
      (kind == u"iframe" ? "<iframe src='" + frame + "' onload=\"ended('frame')\"></iframe>"
                         : "<img src='" + pixel + "' onload=\"document.title = 'image:loaded'\" "
                           "onerror=\"document.title = 'image:blocked'\">")));
  // Declared before the timer, whose handler writes to it, so that it outlives the timer.
  QStringList dialogs;
  QTimer watch;
  connect(&watch, &QTimer::timeout, this, [&] {
    for (QWidget* w : VisibleDialogs()) dialogs << QString::fromLatin1(w->metaObject()->className());
  });
  // Samples while the waits below run the event loop; a dialog that closes again before the end is
  // still recorded if a tick sees it.
  watch.start(50);
  // The page before may still be loading; its end would count among this row's.
  QVERIFY2(RunUntil([&] { return !FForm->Loading(); }, kTimeoutMs), qPrintable(FLog->describe()));
  FTls.clearLog();
  FLog->clear();

  // Events with any other browser id count as the pop-up's in the helpers below.
  const int mainId = FForm->crm->BrowserId();
  auto title = [&](const QString& text, bool popup) {
    return FLog->contains([&](const WindowEvent& e) {
      return e.kind == u"title" && e.text == text && (e.browserId != mainId) == popup;
    });
  };
  auto loadEnded = [&](bool popup) {
    return FLog->contains([&](const WindowEvent& e) {
      return e.kind == u"loadend" && (e.browserId != mainId) == popup;
    });
  };
  // A navigation that failed ends without an HTTP status.
  auto failed = [&](bool popup) {
    // Events from the other side are skipped: with popup false, a pop-up's "200" passes, but the
    // window's own "200" fails. No events at all would pass as well, so callers wait for loadEnded
    // first.
    const QList<WindowEvent> ends = FLog->eventsOf("loadend");
    return std::all_of(ends.begin(), ends.end(), [&](const WindowEvent& e) {
      return (e.browserId != mainId) != popup || e.text == u"0";
    });
  };
  if (kind == u"page") {
    FForm->crm->Load(TlsUrl("/secure.html"));
    QVERIFY2(RunUntil([&] { return loadEnded(false); }, kTimeoutMs), qPrintable(FLog->describe()));
    QVERIFY2(failed(false), qPrintable(FLog->describe()));
    QVERIFY(!FForm->Loading());
  } else if (kind == u"pop-up") {
    QWebEngineView* popup = OpenPopup(TlsUrl("/secure.html"));
    QVERIFY(popup);
    QVERIFY2(RunUntil([&] { return loadEnded(true); }, kTimeoutMs), qPrintable(FLog->describe()));
    QVERIFY2(failed(true), qPrintable(FLog->describe()));
  } else {
    const QString prefix = kind == u"iframe" ? QStringLiteral("frame") : QStringLiteral("image");
    FForm->crm->Load(Url("/secure-embedding.html"));
    // Waiting for either outcome lets a wrongly loaded resource fail at once on the next check
    // instead of running into the timeout.
    QVERIFY2(RunUntil([&] { return title(prefix + ":loaded", false) || title(prefix + ":blocked", false); },
                             kTimeoutMs),
             qPrintable(FLog->describe()));
    QVERIFY2(title(prefix + ":blocked", false), qPrintable(FLog->describe()));
  }
  // Leaves time for a late dialog, title or request to appear before the final checks.
  RunFor(300);
  watch.stop();

  QVERIFY2(!title("Secure", kind == u"pop-up"), qPrintable(FLog->describe()));
  // A request may have been logged, but none may have been answered in full; an empty log passes
  // too.
  for (const FixtureRequest& request : FTls.requests())
    QVERIFY2(!request.completed, qPrintable(request.path));
  QVERIFY2(dialogs.isEmpty(), qPrintable(dialogs.join(u' ')));
  // The window was asked (navigations always reach it) and did not allow the request.
  const QList<WindowEvent> asked = FLog->eventsOf("certificate");
  // For the frame and the image the log may stay empty; there the ":blocked" title is the
  // evidence.
  if (kind == u"page" || kind == u"pop-up") QVERIFY2(!asked.isEmpty(), qPrintable(FLog->describe()));
  for (const WindowEvent& e : asked) QVERIFY2(!e.text.endsWith(u" allowed"), qPrintable(e.text));
}
