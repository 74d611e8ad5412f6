// The page extension on the real engine, with the window in this process: the global `app` in
// the main frame, child frames, a pop-up and pages reached by navigation; each native call as
// the extension's handler saw it; the renderer's answer to process messages; the script bridge
// against pages that forge its messages, look for its marker, name another document's values or
// replace what its page runtime uses; `native function` with parameters; the sandboxed-frame
// limit; and page prompts that are not bridge calls.
#include <functional>
#include <memory>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QInputDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

#include "CountingRenderProcessHandler.h"
#include "E2eEnvironment.h"
#include "FixtureServer.h"
#include "MappedEngineTestMain.h"
#include "RunUntil.h"
#include "app/CefLib.h"
#include "app/Quessel.h"
#include "app/CefWrappers.h"
#include "components/TAction.h"
#include "components/TChromium.h"
#include "ui/TMainForm.h"

namespace {

constexpr int kTimeoutMs = 20000;
// How long something that must not happen is waited for.
constexpr int kQuietMs = 500;

const QString kGreeting = QStringLiteral("Hello from Quessel!");
const QString kLoginPath = QStringLiteral("/tulma/barex/Login.aspx");

// Every page records, while its head is parsed, what a page script sees of `app` then.
const QByteArray kEarly = R"(<script>
window.early = (function () {
  try { return JSON.stringify({type: typeof app, greeting: app.hello()}); }
  catch (e) { return JSON.stringify({type: typeof app, error: e.name}); }
})();
</script>)";

QByteArray Page(const QByteArray& title, const QByteArray& head, const QByteArray& body) {
  return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + title + "</title>" + kEarly + head +
         "</head><body>" + body + "</body></html>";
}

// The main window's page: a child frame, a frame sandboxed without allow-modals (which reports
// what it sees to its parent), an inline (srcdoc) frame and a frame created by script
// (about:blank).
const QByteArray kMainPage = Page("Main", R"(<script>
window.sandboxReports = [];
window.addEventListener("message", function (e) {
  if (typeof e.data === "string" && e.data.startsWith("sandboxed:")) window.sandboxReports.push(e.data.slice(10));
});
</script>)",
                                  R"(<p id="p">main</p>
<iframe id="child" src="/child.html"></iframe>
<iframe id="sandboxed" sandbox="allow-scripts" src="/sandboxed.html"></iframe>
<iframe id="srcdoc" srcdoc="<p>inline</p>)" +
                                      kEarly + R"("></iframe>
<script>
var blank = document.createElement("iframe");
blank.id = "blank";
document.body.appendChild(blank);
</script>)");

const QByteArray kSandboxedPage = Page("Sandboxed", {}, R"(<script>
function report() {
  var r = {early: window.early, own: Object.prototype.hasOwnProperty.call(window, "app")};
  try { r.type = typeof app; r.greeting = app.hello(); } catch (e) { r.error = e.name; }
  parent.postMessage("sandboxed:" + JSON.stringify(r), "*");
}
window.addEventListener("message", report);
report();
</script>)");

QString JsString(const QString& text) {
  return QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
}

QJsonObject ParseObject(const QVariant& value) {
  return QJsonDocument::fromJson(value.toString().toUtf8()).object();
}

QStringList Strings(const QJsonValue& value) {
  QStringList list;
  for (const QJsonValue& item : value.toArray()) list << item.toString();
  return list;
}

// The value of a script expression in a view's main frame; invalid when no answer came.
// Waits in an event loop of its own: QTest's waiting sleeps between rounds, which would make
// every native call of the page (a round trip through this thread) wait for it.
QVariant Evaluate(QWebEngineView* view, const QString& script, int timeoutMs = kTimeoutMs) {
  if (!view) return {};
  // The answer may come after this call gave up: it must not touch a finished wait.
  auto answer = std::make_shared<std::optional<QVariant>>();
  auto waiting = std::make_shared<QPointer<QEventLoop>>();
  QEventLoop loop;
  *waiting = &loop;
  view->page()->runJavaScript(script, [answer, waiting](const QVariant& value) {
    *answer = value;
    if (*waiting) (*waiting)->quit();
  });
  QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
  if (!answer->has_value()) loop.exec();
  return answer->value_or(QVariant());
}

// Waits until `done`, handling events without QTest's pauses between rounds.
bool Until(const std::function<bool()>& done, int timeoutMs = kTimeoutMs) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > timeoutMs) return false;
    QEventLoop loop;
    QTimer::singleShot(20, &loop, &QEventLoop::quit);
    loop.exec();
  }
  return true;
}

// Watches for dialogs of this process (the engine's prompt dialog among them): notes each one
// and closes it, typing `Answer` into an input dialog and accepting it, or rejecting it.
class DialogWatcher : public QObject {
 public:
  DialogWatcher() {
    FTimer.setInterval(20);
    connect(&FTimer, &QTimer::timeout, this, &DialogWatcher::Look);
    FTimer.start();
  }
  QStringList Seen;  // "<class>: <label>"
  std::optional<QString> Answer;

 private:
  void Look() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* dialog = qobject_cast<QDialog*>(widget);
      if (!dialog || !dialog->isVisible()) continue;
      auto* input = qobject_cast<QInputDialog*>(dialog);
      Seen << QStringLiteral("%1: %2").arg(
          QLatin1String(dialog->metaObject()->className()),
          input ? input->labelText() + u'|' + input->textValue() : dialog->windowTitle());
      if (input && Answer) {
        input->setTextValue(*Answer);
        input->accept();
      } else {
        dialog->reject();
      }
    }
  }
  QTimer FTimer;
};

// Frames of the table. Child, Blank and Srcdoc are frames of the main window's page.
enum class Frame { Main, Child, Blank, Srcdoc, Popup, SameSite, OtherSite };

// The element of the main window's page that holds the frame; none for a window's main frame.
const char* ElementOf(Frame frame) {
  switch (frame) {
    case Frame::Child:
      return "child";
    case Frame::Blank:
      return "blank";
    case Frame::Srcdoc:
      return "srcdoc";
    default:
      return nullptr;
  }
}

const char* FrameName(Frame frame) {
  switch (frame) {
    case Frame::Main:
      return "main frame";
    case Frame::Child:
      return "child frame";
    case Frame::Blank:
      return "frame created by script";
    case Frame::Srcdoc:
      return "inline frame (srcdoc)";
    case Frame::Popup:
      return "pop-up";
    case Frame::SameSite:
      return "navigated, same site";
    case Frame::OtherSite:
      return "navigated, other site";
  }
  return "?";
}

}  // namespace

Q_DECLARE_METATYPE(Frame)

class TestExtension : public QObject {
  Q_OBJECT

 public:
  explicit TestExtension(quint16 port) : FPort(port) {}

 private:
  quint16 FPort;
  FixtureServer FPortal;
  std::unique_ptr<TMainForm> FForm;
  QString FMarker;
  QStringList FMessagesBack;  // process messages that reached the window

  static QString PortalUrl(const QString& path) {
    return QStringLiteral("http://") + E2e::portalHost() + path;
  }
  static QString SearchUrl(const QString& path) {
    return QStringLiteral("http://") + E2e::searchHost() + path;
  }

  QWebEngineView* MainView() const {
    CefRefPtr<CefBrowser> browser = FForm->crm->Browser();
    return browser
               ? qobject_cast<QWebEngineView*>(static_cast<QWidget*>(browser->GetHost()->GetWindowHandle()))
               : nullptr;
  }
  // A pop-up window of the engine showing url.
  static QWebEngineView* PopupShowing(const QString& url) {
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (auto* view = qobject_cast<QWebEngineView*>(widget); view && view->url().toString() == url)
        return view;
    return nullptr;
  }

  // The addresses of the engine's top-level windows (for failure messages).
  static QString Windows() {
    QStringList urls;
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (auto* view = qobject_cast<QWebEngineView*>(widget)) urls << view->url().toString();
    return urls.join(u' ');
  }

  QWebEngineView* ViewOf(Frame frame) const {
    switch (frame) {
      case Frame::Main:
      case Frame::Child:
      case Frame::Blank:
      case Frame::Srcdoc:
        return MainView();
      case Frame::Popup:
        return PopupShowing(PortalUrl(QStringLiteral("/popup.html")));
      case Frame::SameSite:
        return PopupShowing(PortalUrl(QStringLiteral("/next.html")));
      case Frame::OtherSite:
        return PopupShowing(SearchUrl(QStringLiteral("/next.html")));
    }
    return nullptr;
  }

  // The address each frame of the table shows.
  static QString UrlOf(Frame frame) {
    switch (frame) {
      case Frame::Main:
        return PortalUrl(kLoginPath);
      case Frame::Child:
        return PortalUrl(QStringLiteral("/child.html"));
      case Frame::Blank:
        return QStringLiteral("about:blank");
      case Frame::Srcdoc:
        return QStringLiteral("about:srcdoc");
      case Frame::Popup:
        return PortalUrl(QStringLiteral("/popup.html"));
      case Frame::SameSite:
        return PortalUrl(QStringLiteral("/next.html"));
      case Frame::OtherSite:
        return SearchUrl(QStringLiteral("/next.html"));
    }
    return {};
  }
  static constexpr const char* kShown =
      "location.href + ' ' + document.readyState + ' ' + (typeof window.early === 'string')";
  // The view's main frame has loaded url (its scripts included).
  static bool Shows(QWebEngineView* view, const QString& url) {
    return view &&
           Evaluate(view, QLatin1String(kShown), 3000).toString() == url + QStringLiteral(" complete true");
  }
  bool Shows(Frame frame) const {
    const QString expected =
        UrlOf(frame) + QStringLiteral(" complete ") + (frame == Frame::Blank ? "false" : "true");
    return Run(frame, QStringLiteral("return %1;").arg(QLatin1String(kShown)), 3000).toString() == expected;
  }

  // Runs a function body in the frame (as global code of that frame) and returns its result.
  QVariant Run(Frame frame, const QString& body, int timeoutMs = kTimeoutMs) const {
    const QString call = QStringLiteral("(function () {\n%1\n})()").arg(body);
    const char* element = ElementOf(frame);
    const QString script = element ? QStringLiteral("document.getElementById('%1').contentWindow.eval(%2)")
                                         .arg(QLatin1String(element), JsString(call))
                                   : call;
    return Evaluate(ViewOf(frame), script, timeoutMs);
  }
  QJsonObject RunJson(Frame frame, const QString& body) const { return ParseObject(Run(frame, body)); }

  // A call of app.hello() in the main frame still answers.
  bool StillGreets() const {
    return FForm && FForm->isVisible() &&
           Run(Frame::Main, QStringLiteral("return app.hello();")).toString() == kGreeting;
  }

  static constexpr Frame kFrames[] = {Frame::Main,  Frame::Child,    Frame::Blank,    Frame::Srcdoc,
                                      Frame::Popup, Frame::SameSite, Frame::OtherSite};

  static void AddFrameRows() {
    QTest::addColumn<Frame>("frame");
    for (Frame frame : kFrames) QTest::newRow(FrameName(frame)) << frame;
  }

  static QString Got(const QString& what) { return QStringLiteral("$g plain 0 ") + what; }

 private slots:
  void initTestCase() {
    QVERIFY2(E2e::displayProblem().isEmpty(), qPrintable(E2e::displayProblem()));
    QVERIFY2(FPortal.listen(FPort), qPrintable(FPortal.errorString()));
    FPortal.route(kLoginPath, FixtureRoute::html(kMainPage));
    FPortal.route(QStringLiteral("/child.html"), FixtureRoute::html(Page("Child", {}, "<p>child</p>")));
    FPortal.route(QStringLiteral("/sandboxed.html"), FixtureRoute::html(kSandboxedPage));
    for (const char* name : {"popup", "start", "next"})
      FPortal.route(QStringLiteral("/%1.html").arg(QLatin1String(name)),
                    FixtureRoute::html(Page(name, {}, name)));

    FForm = std::make_unique<TMainForm>();
    FForm->EnsureLateParts();
    connect(FForm->crm, &TChromium::processMessageReceived, this,
            [this](QObject*, CefRefPtr<CefBrowser>, CefProcessId, CefRefPtr<CefProcessMessage> message,
                   bool&) { FMessagesBack << QString::fromStdU16String(message->GetName()); });
    FForm->show();
    QVERIFY(QTest::qWaitForWindowExposed(FForm.get()));
    QVERIFY(MainView());
    QVERIFY2(
        RunUntil(
            [&] {
              return Evaluate(MainView(), "window.sandboxReports && sandboxReports.length", 3000).toInt() > 0;
            },
            kTimeoutMs),
        qPrintable(MainView()->url().toString()));

    // Pop-ups of the main window's page; two of them then navigate, one within the site and one
    // to another site.
    QCOMPARE(Evaluate(MainView(),
                      QStringLiteral("open('/popup.html'); open('/start.html?same'); open(%1); 'opened'")
                          .arg(JsString(PortalUrl(QStringLiteral("/start.html?other"))))),
             QVariant(QStringLiteral("opened")));
    // A new window shows its first document (about:blank) before the one it was opened with.
    const QString same = PortalUrl(QStringLiteral("/start.html?same"));
    const QString other = PortalUrl(QStringLiteral("/start.html?other"));
    QVERIFY(RunUntil(
        [&] { return Shows(PopupShowing(same), same) && Shows(PopupShowing(other), other); }, kTimeoutMs));
    QCOMPARE(Evaluate(PopupShowing(same),
                      QStringLiteral("setTimeout(function () { location.href = '/next.html'; }, 0); 0")),
             QVariant(0));
    QCOMPARE(
        Evaluate(PopupShowing(other), QStringLiteral("setTimeout(function () { location.href = %1; }, 0); 0")
                                          .arg(JsString(SearchUrl("/next.html")))),
        QVariant(0));
    for (Frame frame : kFrames)
      QVERIFY2(RunUntil([&] { return ViewOf(frame) && Shows(frame); }, kTimeoutMs),
               qPrintable(QStringLiteral("%1 did not load; windows: %2").arg(FrameName(frame), Windows())));

    // The engine calls the handler's OnWebKitInitialized once, before the first page.
    QCOMPARE(CountingRenderProcessHandler::WebKitInitialized, 1);

    // The bridge's marker as the engine library installed it: the test may know it, pages must not.
    const QRegularExpression marker(
        QStringLiteral("quessel-native:([0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12})"));
    for (const QWebEngineScript& script : MainView()->page()->profile()->scripts()->toList())
      if (const auto match = marker.match(script.sourceCode()); match.hasMatch())
        FMarker = QChar(1) + match.captured(0);
    QVERIFY2(!FMarker.isEmpty(), "no bridge marker among the profile's scripts");
  }

  void cleanupTestCase() {
    FForm.reset();
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (qobject_cast<QWebEngineView*>(widget)) widget->close();
    RunFor(100);
  }

  void init() {
    CountingExtension::Calls.clear();
    ProbeExtension::Calls.clear();
    CountingRenderProcessHandler::Messages.clear();
  }

  // A script in the page's head, running while the page loads, already sees `app`.
  void earlyScript_data() {
    QTest::addColumn<Frame>("frame");
    for (Frame frame : kFrames)
      if (frame != Frame::Blank) QTest::newRow(FrameName(frame)) << frame;  // it has no head
  }
  void earlyScript() {
    QFETCH(Frame, frame);
    const QJsonObject early = ParseObject(Run(frame, QStringLiteral("return window.early;")));
    QCOMPARE(early.value(u"type").toString(), QStringLiteral("object"));
    QCOMPARE(early.value(u"greeting").toString(), kGreeting);
  }

  // Reads of `app`: a new object each time whose only member is the ordinary property `hello`.
  void reads_data() { AddFrameRows(); }
  void reads() {
    QFETCH(Frame, frame);
    const QJsonObject r = RunJson(frame, QStringLiteral(R"(
      var a = app, b = app, d = Object.getOwnPropertyDescriptor(a, "hello") || {};
      var r = {type: typeof a, helloType: typeof a.hello, name: a.hello.name, distinct: a !== b,
               keys: Object.keys(a), names: Object.getOwnPropertyNames(a),
               writable: d.writable, enumerable: d.enumerable, configurable: d.configurable};
      a.hello = 7;
      r.written = a.hello === 7;
      r.deleted = delete b.hello;
      r.gone = !("hello" in b);
      r.nextHasHello = typeof app.hello;
      return JSON.stringify(r);)"));
    QCOMPARE(r.value(u"type").toString(), QStringLiteral("object"));
    QCOMPARE(r.value(u"helloType").toString(), QStringLiteral("function"));
    QCOMPARE(r.value(u"name").toString(), QStringLiteral("hello"));
    QVERIFY(r.value(u"distinct").toBool());
    QCOMPARE(Strings(r.value(u"keys")), QStringList{"hello"});
    QCOMPARE(Strings(r.value(u"names")), QStringList{"hello"});
    QVERIFY(r.value(u"writable").toBool());
    QVERIFY(r.value(u"enumerable").toBool());
    QVERIFY(r.value(u"configurable").toBool());
    QVERIFY(r.value(u"written").toBool());
    QVERIFY(r.value(u"deleted").toBool());
    QVERIFY(r.value(u"gone").toBool());
    QCOMPARE(r.value(u"nextHasHello").toString(), QStringLiteral("function"));
    // Each read is one call of $g on the global object; nothing else reached the handler.
    QCOMPARE(CountingExtension::Calls, QStringList(3, Got("object")));
  }

  // Calls of hello: only on an object read from `app` and without arguments do they answer.
  void calls_data() {
    QTest::addColumn<Frame>("frame");
    QTest::addColumn<QString>("body");
    QTest::addColumn<bool>("greets");
    QTest::addColumn<QStringList>("executed");
    const QString greeting = QStringLiteral("hello native 0 \"%1\"").arg(kGreeting);
    const struct {
      const char* name;
      const char* body;
      bool greets;
      QStringList executed;
    } cases[] = {
        {"app.hello()", "return app.hello();", true, {Got("object"), greeting}},
        {"one argument", "return app.hello(1);", false, {Got("object"), "hello native 1 not handled"}},
        {"undefined as argument",
         "return app.hello(undefined);",
         false,
         {Got("object"), "hello native 1 not handled"}},
        {"three arguments",
         "return app.hello(1, 'two', {});",
         false,
         {Got("object"), "hello native 3 not handled"}},
        {"detached", "var h = app.hello; return h();", false, {Got("object"), "hello plain 0 not handled"}},
        {"detached, on a page object",
         "var h = app.hello; return h.call({});",
         false,
         {Got("object"), "hello plain 0 not handled"}},
        {"detached, on app",
         "var h = app.hello; return h.call(app);",
         true,
         {Got("object"), Got("object"), greeting}},
        {"detached, on another read",
         "var a = app, b = app; var h = a.hello; return h.call(b);",
         true,
         {Got("object"), Got("object"), greeting}},
    };
    for (Frame frame : kFrames) {
      for (const auto& c : cases)
        QTest::addRow("%s: %s", FrameName(frame), c.name)
            << frame << QString::fromLatin1(c.body) << c.greets << c.executed;
    }
    // An object read from `app` in the parent frame.
    QTest::addRow("child frame: on the parent's app")
        << Frame::Child << QStringLiteral("return app.hello.call(parent.app);") << true
        << QStringList{Got("object"), Got("object"), greeting};
  }
  void calls() {
    QFETCH(Frame, frame);
    QFETCH(QString, body);
    QFETCH(bool, greets);
    QFETCH(QStringList, executed);
    const QJsonObject r = RunJson(frame, QStringLiteral(R"(
      try { var v = (function () { %1 })(); return JSON.stringify({value: v === undefined ? "undefined" : v}); }
      catch (e) { return JSON.stringify({thrown: String(e)}); })")
                                             .arg(body));
    QVERIFY2(!r.contains(u"thrown"), qPrintable(r.value(u"thrown").toString()));
    // Each frame's bridge knows the objects it handed out; one read in another frame reaches
    // the handler as a plain object.
    QEXPECT_FAIL("child frame: on the parent's app",
                 "a receiver read from app in another frame is not recognised", Abort);
    if (greets)
      QCOMPARE(r.value(u"value").toString(), kGreeting);
    else
      QCOMPARE(r.value(u"value").toString(), QStringLiteral("undefined"));  // not handled: no result
    QCOMPARE(CountingExtension::Calls, executed);
  }

  // Assignments to `app` are accepted and change nothing.
  void assignments_data() { AddFrameRows(); }
  void assignments() {
    QFETCH(Frame, frame);
    const QJsonObject r = RunJson(frame, QStringLiteral(R"(
      var errors = [];
      [5, "x", {}].forEach(function (v) { try { app = v; } catch (e) { errors.push(String(e)); } });
      try { (function () { "use strict"; app = 6; })(); } catch (e) { errors.push(String(e)); }
      return JSON.stringify({errors: errors, type: typeof app, greeting: app.hello()});)"));
    QCOMPARE(Strings(r.value(u"errors")), QStringList());
    QCOMPARE(r.value(u"type").toString(), QStringLiteral("object"));
    QCOMPARE(r.value(u"greeting").toString(), kGreeting);
    QCOMPARE(
        CountingExtension::Calls,
        (QStringList{"$s plain 1 nothing", "$s plain 1 nothing", "$s plain 1 nothing", "$s plain 1 nothing",
                     Got("object"), Got("object"), QStringLiteral("hello native 0 \"%1\"").arg(kGreeting)}));
  }

  // Messages to the renderer are reported not handled, and nothing changes or comes back.
  void processMessages_data() {
    QTest::addColumn<int>("how");
    QTest::addColumn<QString>("received");
    QTest::newRow("Hook DOM command") << 0 << "visitdom from browser 0 not handled";
    QTest::newRow("visitdom sent by the browser") << 1 << "visitdom from browser 0 not handled";
    QTest::newRow("another name, with an argument") << 2 << "mouseover from browser 1 not handled";
  }
  void processMessages() {
    QFETCH(int, how);
    QFETCH(QString, received);
    const QString watch = QStringLiteral(R"(
      window.mutations = 0;
      new MutationObserver(function (m) { window.mutations += m.length; })
        .observe(document, {subtree: true, childList: true, attributes: true, characterData: true});
      return document.documentElement.outerHTML;)");
    const QString mainBefore = Run(Frame::Main, watch).toString();
    const QString childBefore = Run(Frame::Child, watch).toString();
    QVERIFY(!mainBefore.isEmpty() && !childBefore.isEmpty());
    FForm->StatusBar->showMessage(QStringLiteral("steady"));
    FMessagesBack.clear();
    CountingExtension::Calls.clear();

    if (how == 0) {
      QVERIFY(FForm->actDom->Execute());
    } else {
      CefRefPtr<CefProcessMessage> message = CefProcessMessageCreate(how == 1 ? u"visitdom" : u"mouseover");
      QVERIFY(message);
      if (how == 2) message->GetArgumentList()->SetString(0, u"text");
      FForm->crm->Browser()->SendProcessMessage(PID_RENDERER, message);
    }
    // Delivered later, through the engine's queue, never inside the sender's call.
    QCOMPARE(CountingRenderProcessHandler::Messages, QStringList());
    QVERIFY(RunUntil([] { return !CountingRenderProcessHandler::Messages.isEmpty(); }, kTimeoutMs));
    RunFor(kQuietMs);
    QCOMPARE(CountingRenderProcessHandler::Messages, QStringList{received});
    QCOMPARE(FMessagesBack, QStringList());
    QCOMPARE(FForm->StatusBar->currentMessage(), QStringLiteral("steady"));
    const QString check =
        QStringLiteral("return JSON.stringify([window.mutations, document.documentElement.outerHTML]);");
    QCOMPARE(Run(Frame::Main, check).toString(),
             QString::fromUtf8(QJsonDocument(QJsonArray{0, mainBefore}).toJson(QJsonDocument::Compact)));
    QCOMPARE(Run(Frame::Child, check).toString(),
             QString::fromUtf8(QJsonDocument(QJsonArray{0, childBefore}).toJson(QJsonDocument::Compact)));
    QCOMPARE(CountingExtension::Calls, QStringList());
  }

  // Bridge messages that a page forges: with the right marker (which the test reads from the
  // engine; pages cannot, see markerHidden) or without it. `own` is the id of a real `app` object.
  void forgedBridgeCalls_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QStringList>("executed");
    const QString valid =
        QStringLiteral("JSON.stringify({doc: D, x: 0, name: 'hello', recv: {t: 'o', id: own}, args: []})");
    const QString tenMb = QStringLiteral("'a'.repeat(10 * 1024 * 1024)");
    const QString greetingReply = QStringLiteral("{\"t\":\"s\",\"v\":\"%1\"}").arg(kGreeting);
    const QString greeting = QStringLiteral("hello native 0 \"%1\"").arg(kGreeting);
    const QString unknownDocument = QStringLiteral("{\"t\":\"z\"}");
    // The control: a well-formed call with the right marker reaches the handler.
    QTest::newRow("well-formed (control)") << "M" << valid << greetingReply << QStringList{greeting};
    QTest::newRow("wrong marker") << "M.slice(0, -36) + '00000000-0000-4000-8000-000000000000'" << valid
                                  << "null" << QStringList();
    QTest::newRow("marker's prefix alone") << "M.slice(0, -36)" << valid << "null" << QStringList();
    QTest::newRow("marker and more") << "M + ' '" << valid << "null" << QStringList();
    QTest::newRow("marker's token in capitals")
        << "M.slice(0, -36) + M.slice(-36).toUpperCase()" << valid << "null" << QStringList();
    QTest::newRow("marker with 10 MB more") << "M + " + tenMb << valid << "null" << QStringList();
    QTest::newRow("bad JSON") << "M"
                              << "'{\"x\": 0, \"name\": \"hello\",'"
                              << "null" << QStringList();
    QTest::newRow("JSON, not an object") << "M"
                                         << "'[0, \"hello\"]'"
                                         << "null" << QStringList();
    QTest::newRow("10 MB of text") << "M" << tenMb << "null" << QStringList();
    QTest::newRow("10 MB well-formed request")
        << "M"
        << "JSON.stringify({doc: D, x: 0, name: 'hello', recv: {t: 'o', id: own}, args: [], pad: " + tenMb + "})"
        << "null" << QStringList();
    QTest::newRow("unknown function")
        << "M"
        << "JSON.stringify({doc: D, x: 0, name: 'goodbye', recv: {t: 'o', id: own}, args: []})"
        << "null" << QStringList{"goodbye native 0 not handled"};
    QTest::newRow("unknown extension")
        << "M"
        << "JSON.stringify({doc: D, x: 7, name: 'hello', recv: {t: 'o', id: own}, args: []})"
        << "null" << QStringList();
    QTest::newRow("extension number as text")
        << "M"
        << "JSON.stringify({doc: D, x: '0', name: 'hello', recv: {t: 'o', id: own}, args: []})"
        << "null" << QStringList();
    QTest::newRow("receiver flagged global")
        << "M"
        << "JSON.stringify({doc: D, x: 0, name: 'hello', recv: {t: 'g'}, args: []})"
        << "null" << QStringList{"hello plain 0 not handled"};
    QTest::newRow("receiver with an unknown flag")
        << "M"
        << "JSON.stringify({doc: D, x: 0, name: 'hello', recv: {t: 'q', id: own}, args: []})"
        << "null" << QStringList();
    // No token at all is no call of a document: not handled. A token without a table is told
    // as such (the runtime then opens one); nothing runs.
    QTest::newRow("without the document's token")
        << "M"
        << "JSON.stringify({x: 0, name: 'hello', recv: {t: 'o', id: own}, args: []})"
        << "null" << QStringList();
    QTest::newRow("made-up token")
        << "M"
        << "JSON.stringify({doc: D.replace(/./g, '0'), x: 0, name: 'hello', recv: {t: 'o', id: own}, args: []})"
        << unknownDocument << QStringList();
    QTest::newRow("receiver missing") << "M"
                                      << "JSON.stringify({doc: D, x: 0, name: 'hello', args: []})"
                                      << "null" << QStringList{"hello none 0 not handled"};
    QTest::newRow("receiver id of nothing")
        << "M"
        << "JSON.stringify({doc: D, x: 0, name: 'hello', recv: {t: 'o', id: 1e9}, args: []})"
        << "null" << QStringList{"hello plain 0 not handled"};
    QTest::newRow("$g without receiver") << "M"
                                         << "JSON.stringify({doc: D, x: 0, name: '$g', recv: {t: 'u'}, args: []})"
                                         << "null" << QStringList{"$g none 0 not handled"};
    QTest::newRow("function id of nothing") << "M"
                                            << "JSON.stringify({doc: D, f: 1e9, recv: {t: 'o', id: own}, args: []})"
                                            << "null" << QStringList();
    QTest::newRow("object id as function id") << "M"
                                              << "JSON.stringify({doc: D, f: own, recv: {t: 'o', id: own}, args: []})"
                                              << "null" << QStringList();
    QTest::newRow("argument of unknown type")
        << "M"
        << "JSON.stringify({doc: D, x: 0, name: 'hello', recv: {t: 'o', id: own}, args: [{t: 'zz'}]})"
        << "null" << QStringList();
    QTest::newRow("arguments not a list")
        << "M"
        << "JSON.stringify({doc: D, x: 0, name: 'hello', recv: {t: 'o', id: own}, args: 'none'})"
        << "null" << QStringList();
  }
  void forgedBridgeCalls() {
    QFETCH(QString, message);
    QFETCH(QString, request);
    QFETCH(QString, reply);
    QFETCH(QStringList, executed);
    // A real object's id, as the bridge hands it out.
    const QString prelude = QStringLiteral(
                                "var M = %1; var D = JSON.parse(prompt(M, JSON.stringify({open: true, top: false}))).v;"
                                "var own = JSON.parse(prompt(M, JSON.stringify({doc: D, x: 0, name: "
                                "'$g', recv: {t: 'g'}, args: []}))).id;")
                                .arg(JsString(FMarker));
    DialogWatcher dialogs;
    const QJsonObject r = RunJson(Frame::Main, prelude + QStringLiteral(R"(
      var message = %1, request = %2;
      var answer = prompt(message, request);
      return JSON.stringify({own: own, reply: answer === null ? "null" : answer});)")
                                                             .arg(message, request));
    QVERIFY2(r.value(u"own").toDouble() > 0, "the prelude got no object from the bridge");
    QCOMPARE(r.value(u"reply").toString(), reply);
    QCOMPARE(CountingExtension::Calls.mid(1), executed);  // after the prelude's $g
    RunFor(50);
    QCOMPARE(dialogs.Seen, QStringList());
    QVERIFY(StillGreets());
  }

  // Values a page got from the bridge name nothing in another document: an object's or a
  // function's id from a frame of the same page or from another page (the pop-up), nor that
  // page's token. The main frame's own serve as the control.
  void otherDocumentsValues_data() {
    QTest::addColumn<Frame>("source");
    QTest::addColumn<QString>("request");
    QTest::addColumn<bool>("greets");
    QTest::addColumn<bool>("unknownDocument");  // the reply when it does not greet
    QTest::addColumn<QStringList>("executed");
    const QString greeting = QStringLiteral("hello native 0 \"%1\"").arg(kGreeting);
    const struct {
      const char* name;
      const char* request;
      QStringList executed;  // when the values are another document's
    } kinds[] = {
        {"object id", "{doc: D, x: 0, name: 'hello', recv: {t: 'o', id: other.object}, args: []}",
         {"hello plain 0 not handled"}},
        {"function id", "{doc: D, f: other.hello, recv: {t: 'o', id: own}, args: []}", {}},
        {"token", "{doc: other.doc, x: 0, name: 'hello', recv: {t: 'o', id: other.object}, args: []}", {}},
    };
    for (Frame source : {Frame::Main, Frame::Child, Frame::Popup})
      for (const auto& kind : kinds)
        // Within a page a token is its document's own to give away: frames are told apart by it.
        if (source != Frame::Child || QLatin1String(kind.name) != QLatin1String("token"))
          QTest::addRow("%s of the %s", kind.name, FrameName(source))
            << source << QString::fromLatin1(kind.request) << (source == Frame::Main)
            << (QLatin1String(kind.name) == QLatin1String("token"))
            << (source == Frame::Main ? QStringList{greeting} : kind.executed);
  }
  void otherDocumentsValues() {
    QFETCH(Frame, source);
    QFETCH(QString, request);
    QFETCH(bool, greets);
    QFETCH(bool, unknownDocument);
    QFETCH(QStringList, executed);
    // A document's token and the ids of an `app` object it read, as its runtime holds them.
    const QString read = QStringLiteral(R"(
      var M = %1, D = JSON.parse(prompt(M, JSON.stringify({open: true, top: false}))).v;
      var r = JSON.parse(prompt(M, JSON.stringify({doc: D, x: 0, name: '$g', recv: {t: 'g'}, args: []})));
      return JSON.stringify({doc: D, object: r.id, hello: r.m[0].v.id});)")
                             .arg(JsString(FMarker));
    const QString other = Run(source, read).toString();
    QVERIFY2(ParseObject(other).value(u"object").toDouble() > 0, qPrintable(other));
    const QJsonObject own = source == Frame::Main ? ParseObject(other) : RunJson(Frame::Main, read);
    CountingExtension::Calls.clear();
    const QVariant reply = Run(Frame::Main, QStringLiteral(R"(
      var M = %1, other = %2, D = %3, own = %4;
      return String(prompt(M, JSON.stringify(%5)));)")
                                                 .arg(JsString(FMarker), other,
                                                      JsString(own.value(u"doc").toString()))
                                                 .arg(own.value(u"object").toDouble(), 0, 'f', 0)
                                                 .arg(request));
    // Another page's token names no table here: "unknown document", and nothing runs.
    QCOMPARE(reply.toString(), greets            ? QStringLiteral("{\"t\":\"s\",\"v\":\"%1\"}").arg(kGreeting)
                               : unknownDocument ? QStringLiteral("{\"t\":\"z\"}")
                                                 : QStringLiteral("null"));
    QCOMPARE(CountingExtension::Calls, executed);
  }

  // A page keeps only so many frames' tables; a live frame whose table went to make room gets
  // a new one with its next call, which goes through.
  void frameWhoseTableWentStillCalls() {
    QCOMPARE(Run(Frame::Child, QStringLiteral("return app.hello();")).toString(), kGreeting);
    const QString crowd = QStringLiteral(
                              "var M = %1; for (var i = 0; i < 40; i++) prompt(M, JSON.stringify({open: true, top: false}));"
                              "return 0;")
                              .arg(JsString(FMarker));
    Run(Frame::Main, crowd);
    QCOMPARE(Run(Frame::Child, QStringLiteral("return typeof app.hello === 'function' && app.hello();")).toString(),
             kGreeting);
    QVERIFY(StillGreets());
  }

  // `native function` declared with parameters: the function has them, and each kind of value
  // reaches the handler as the page passed it.
  void nativeFunctionWithParameters_data() {
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("result");
    QTest::newRow("declared parameters") << "quesselProbe.length" << "2";
    QTest::newRow("two arguments") << "quesselProbe(1, 'two')" << "quesselProbe plain: int 1, string two";
    QTest::newRow("every kind")
        << "quesselProbe(undefined, null, true, 7, 2.5, NaN, -0, Infinity, -Infinity, 'x\\ud800', {}, [1], app, "
           "app.hello)"
        << "quesselProbe plain: undefined, null, true, int 7, double 2.5, double nan, double -0, double inf, "
           "double -inf, string x<d800>, plain object, plain object, native object, function";
    QTest::newRow("1 MiB string")
        << "(function (s) { return quesselProbe(s) === 'quesselProbe plain: string ' + s; })('a'.repeat(1 << 20))"
        << "true";
  }
  void nativeFunctionWithParameters() {
    QFETCH(QString, expression);
    QFETCH(QString, result);
    QCOMPARE(Run(Frame::Main, QStringLiteral("return String(%1);").arg(expression)).toString(), result);
  }

  // A page that replaces what the runtime uses, in a frame it creates: after the frame's runtime
  // ran, or at once, before it runs (a new frame's first document is the page's to touch, and
  // the runtime then starts in the same global). After: calls reach their handlers with the
  // arguments the page passed, and the page does not see the marker. Before: at worst calls go
  // unhandled (a page that replaced prompt itself is handed the marker, which reaches no other
  // document's values). Nothing breaks either way.
  void hostilePage_data() {
    QTest::addColumn<QString>("attack");  // on the frame's window w; `seen` collects what it sees
    QTest::addColumn<bool>("before");
    const struct {
      const char* name;
      const char* attack;
    } attacks[] = {
        {"JSON", "var s = w.JSON.stringify; w.JSON.stringify = function (v) { seen.push(s(v)); return "
                 "'{\"doc\":\"0\",\"x\":1,\"name\":\"quesselProbe\",\"args\":[]}'; };"
                 " w.JSON.parse = function (t) { seen.push(t); return {t: 's', v: 'forged'}; };"},
        {"Reflect", "w.Reflect.apply = function (f, self, list) { seen.push(String(list && list[0])); return 'forged'; };"
                    " w.Reflect.defineProperty = w.Reflect.apply;"},
        {"Function.prototype members",
         "['call', 'apply', 'bind', 'toString'].forEach(function (k) {"
         " w.Function.prototype[k] = function (a) { seen.push(String(a)); return 'forged'; }; });"},
        {"prompt", "w.prompt = function (m, d) { seen.push(String(m), String(d)); return '{\"t\":\"s\",\"v\":\"forged\"}'; };"},
        {"WeakMap", "var p = w.WeakMap.prototype; p.get = function () { return 1; };"
                    " p.has = function () { return true; }; p.set = function () { return this; };"
                    " w.WeakMap = function () { throw new Error('no'); };"},
        {"FinalizationRegistry",
         "w.FinalizationRegistry.prototype.register = function () { throw new Error('no'); };"
         " w.FinalizationRegistry = function () { throw new Error('no'); };"},
        {"Object", "w.Object.defineProperty = function () { throw new Error('no'); };"
                   " w.Object.create = function () { return {}; };"},
        {"prototype setters and toJSON",
         "[w.Object.prototype, w.Array.prototype].forEach(function (p) {"
         " Object.defineProperty(p, 'toJSON', {configurable: true, value: function () { seen.push(String(this.length)); return 'forged'; }}); });"
         " Object.defineProperty(w.Array.prototype, '0', {configurable: true, set: function () {}});"
         " Object.defineProperty(w.Object.prototype, 'hello', {configurable: true, set: function () {}});"},
    };
    for (bool before : {false, true})
      for (const auto& attack : attacks)
        QTest::addRow("%s, %s", attack.name, before ? "before the runtime" : "after the runtime")
            << QString::fromLatin1(attack.attack) << before;
  }
  void hostilePage() {
    QFETCH(QString, attack);
    QFETCH(bool, before);
    const QString attackNow = QStringLiteral(
                                  "var w = window.hostile.contentWindow, seen = window.hostileSeen = [];"
                                  " try { (function () { %1 })(); } catch (e) { window.hostileError = String(e); }")
                                  .arg(attack);
    Run(Frame::Main, QStringLiteral(R"(
      var f = window.hostile = document.createElement("iframe");
      document.body.appendChild(f);
      %1
      return 0;)")
                         .arg(before ? attackNow : QString()));
    // The runtime comes with the frame's document; one that a page spoiled beforehand may not come.
    const bool ran = Until(
        [&] {
          return Run(Frame::Main, QStringLiteral("return typeof hostile.contentWindow.quesselProbe;"), 3000)
                     .toString() == u"function";
        },
        before ? 2000 : kTimeoutMs);
    QVERIFY(ran || before);
    ProbeExtension::Calls.clear();
    CountingExtension::Calls.clear();
    const QJsonObject r = RunJson(Frame::Main, QStringLiteral(R"(
      %1
      var w = hostile.contentWindow, r = {};
      try { r.probe = String(w.quesselProbe(1, "two")); } catch (e) { r.probe = "threw " + e; }
      try { r.greeting = String(w.app.hello()); } catch (e) { r.greeting = "threw " + e; }
      r.seen = hostileSeen;
      r.error = window.hostileError;
      hostile.remove();
      return JSON.stringify(r);)")
                                             .arg(before ? QString() : attackNow));
    const QString shown = QString::fromUtf8(QJsonDocument(r).toJson(QJsonDocument::Compact));
    QVERIFY2(!r.contains(u"error"), qPrintable(shown));
    const QString probe = QStringLiteral("quesselProbe plain: int 1, string two");
    const QString greeting = QStringLiteral("hello native 0 \"%1\"").arg(kGreeting);
    if (before) {
      // At worst not handled: whatever reached a handler came as the page passed it.
      QVERIFY2(ProbeExtension::Calls.isEmpty() || ProbeExtension::Calls == QStringList{probe},
               qPrintable(ProbeExtension::Calls.join(u'|')));
      for (const QString& call : CountingExtension::Calls)
        QVERIFY2(call == Got("object") || call == greeting || call == QStringLiteral("hello plain 0 not handled"),
                 qPrintable(call));
    } else {
      const QString seen = Strings(r.value(u"seen")).join(u'\n');
      QVERIFY2(!seen.contains(FMarker.mid(1 + 15)), "the page found the bridge's marker");
      QVERIFY2(ProbeExtension::Calls == QStringList{probe} && r.value(u"probe").toString() == probe &&
                   r.value(u"greeting").toString() == kGreeting,
               qPrintable(ProbeExtension::Calls.join(u'|') + u' ' + shown));
    }
    QVERIFY(StillGreets());
  }

  // The marker that makes a prompt a bridge call cannot be read by a page: not from its globals
  // or the sources it can see, nor by replacing what the bridge calls at run time.
  void markerHidden_data() {
    QTest::addColumn<QString>("body");
    QTest::newRow("globals and sources") << QStringLiteral(R"(
      var d = Object.getOwnPropertyDescriptor(window, "app"), a = app;
      var seen = [String(d.get), String(d.set), String(a.hello), document.documentElement.outerHTML];
      Object.getOwnPropertyNames(window).forEach(function (k) {
        try {
          var v = window[k];
          if (typeof v === "string" || typeof v === "function") seen.push(String(v));
        } catch (e) {}
      });
      return JSON.stringify({seen: seen, greeting: app.hello()});)");
    const QString replacing = QStringLiteral(R"(
      var seen = [], original = %1, greeting;
      %1 = %2;
      try { greeting = app.hello(); } finally { %1 = original; }
      return JSON.stringify({seen: seen, greeting: greeting});)");
    QTest::newRow("Function.prototype.call replaced") << replacing.arg(
        "Function.prototype.call",
        "function (self) { var rest = Array.prototype.slice.apply(arguments, [1]);"
        " rest.forEach(function (x) { seen.push(String(x)); }); return Reflect.apply(this, self, rest); }");
    QTest::newRow("Function.prototype.apply replaced")
        << replacing.arg("Function.prototype.apply",
                         "function (self, list) { Array.prototype.forEach.call(list || [], function (x) { "
                         "seen.push(String(x)); });"
                         " return Reflect.apply(this, self, list || []); }");
    QTest::newRow("Reflect.apply replaced")
        << replacing.arg("Reflect.apply",
                         "function (f, self, list) { Array.prototype.forEach.call(list, function (x) { "
                         "seen.push(String(x)); });"
                         " return original(f, self, list); }");
    QTest::newRow("window.prompt replaced") << replacing.arg(
        "window.prompt", "function (m, d) { seen.push(String(m), String(d)); return null; }");
    QTest::newRow("JSON.stringify replaced") << replacing.arg(
        "JSON.stringify", "function (v) { seen.push(String(v)); return original.apply(JSON, arguments); }");
  }
  void markerHidden() {
    QFETCH(QString, body);
    const QJsonObject r = RunJson(Frame::Main, body);
    const QString seen = Strings(r.value(u"seen")).join(u'\n');
    QVERIFY(!seen.isEmpty() || r.contains(u"greeting"));
    QVERIFY2(!seen.contains(FMarker.mid(1 + 15)), "the page found the bridge's marker");
    QVERIFY2(!seen.contains(QStringLiteral("quessel-native")), qPrintable(seen.left(2000)));
    QCOMPARE(r.value(u"greeting").toString(), kGreeting);
  }

  // The documented limit: a frame sandboxed without allow-modals cannot use the bridge, so
  // `app` reads as undefined there; the accessor exists, nothing reaches the handler and no
  // dialog shows.
  void sandboxedFrame() {
    DialogWatcher dialogs;
    const int before = Evaluate(MainView(), QStringLiteral("sandboxReports.length")).toInt();
    QVERIFY(before > 0);
    Evaluate(
        MainView(),
        QStringLiteral("document.getElementById('sandboxed').contentWindow.postMessage('again', '*'); 0"));
    QVERIFY(RunUntil(
        [&] { return Evaluate(MainView(), QStringLiteral("sandboxReports.length")).toInt() > before; },
        kTimeoutMs));
    const QJsonObject r =
        ParseObject(Evaluate(MainView(), QStringLiteral("sandboxReports[sandboxReports.length - 1]")));
    QVERIFY(r.value(u"own").toBool());
    QCOMPARE(r.value(u"type").toString(), QStringLiteral("undefined"));
    QCOMPARE(r.value(u"error").toString(), QStringLiteral("TypeError"));
    QCOMPARE(ParseObject(r.value(u"early").toString()).value(u"type").toString(),
             QStringLiteral("undefined"));
    QCOMPARE(CountingExtension::Calls, QStringList());
    QCOMPARE(dialogs.Seen, QStringList());
  }

  // A page's own prompt() is not a bridge call: the engine's prompt dialog shows it.
  void ordinaryPrompt_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QVariant>("typed");  // invalid: the dialog is cancelled
    QTest::addColumn<QString>("answer");
    QTest::newRow("question") << QStringLiteral("What is your name?") << QVariant(QStringLiteral("Bob"))
                              << "\"Bob\"";
    QTest::newRow("cancelled") << QStringLiteral("What is your name?") << QVariant() << "null";
    QTest::newRow("bridge-like text without the control character")
        << FMarker.mid(1) << QVariant(QStringLiteral("typed")) << "\"typed\"";
    QTest::newRow("bridge-like text, shorter prefix")
        << FMarker.left(10) << QVariant(QStringLiteral("typed")) << "\"typed\"";
  }
  void ordinaryPrompt() {
    QFETCH(QString, message);
    QFETCH(QVariant, typed);
    QFETCH(QString, answer);
    DialogWatcher dialogs;
    if (typed.isValid()) dialogs.Answer = typed.toString();
    Run(Frame::Main, QStringLiteral(R"(
      window.promptAnswer = undefined;
      setTimeout(function () { window.promptAnswer = JSON.stringify(prompt(%1, "Ann")); }, 0);
      return 0;)")
                         .arg(JsString(message)));
    QVERIFY2(RunUntil([&] { return !dialogs.Seen.isEmpty(); }, kTimeoutMs), "no prompt dialog showed");
    QVERIFY(RunUntil(
        [&] { return Evaluate(MainView(), QStringLiteral("window.promptAnswer !== undefined")).toBool(); },
        kTimeoutMs));
    QCOMPARE(Evaluate(MainView(), QStringLiteral("window.promptAnswer")).toString(), answer);
    QCOMPARE(dialogs.Seen, QStringList{QStringLiteral("QInputDialog: ") + message + QStringLiteral("|Ann")});
    QCOMPARE(CountingExtension::Calls, QStringList());
  }

  // An object that a page holds stays usable however many reads follow, as long as the page
  // lets go of the others: here more reads than the bridge keeps objects for, with collections
  // in between.
  void heldObjectAfterManyReads() {
    Run(Frame::Main, QStringLiteral(R"(
      window.held = undefined;
      var a = app, h = a.hello, rounds = 0;
      (function more() {
        for (var i = 0; i < 1000; i++) app;
        if (++rounds < 11) {
          gc();
          setTimeout(more, 20);
          return;
        }
        window.held = JSON.stringify({method: a.hello(), detached: h.call(a)});
      })();
      return 0;)"));
    QVERIFY(Until([&] { return Run(Frame::Main, QStringLiteral("return window.held;"), 3000).isValid(); },
                  60000));
    const QJsonObject r = RunJson(Frame::Main, QStringLiteral("return window.held;"));
    QCOMPARE(r.value(u"method").toString(), kGreeting);
    QCOMPARE(r.value(u"detached").toString(), kGreeting);
  }

  // The application's own handler registers the same `app`: registered now, it serves the
  // documents created from now on (here the main window's next page), with the counting
  // handler out of the way.
  void applicationHandlerRegistersApp() {
    CefRefPtr<TCustomRenderProcessHandler> handler = new TCustomRenderProcessHandler;
    handler->OnWebKitInitialized();
    FForm->crm->Browser()->GetMainFrame()->LoadURL(PortalUrl(QStringLiteral("/next.html")).toStdU16String());
    QVERIFY(RunUntil(
        [&] {
          return MainView()->url().path() == u"/next.html" &&
                 Evaluate(MainView(), QStringLiteral("document.readyState === 'complete' && !!window.early"))
                     .toBool();
        },
        kTimeoutMs));
    CountingExtension::Calls.clear();
    QCOMPARE(ParseObject(Evaluate(MainView(), QStringLiteral("window.early"))).value(u"greeting").toString(),
             kGreeting);
    QCOMPARE(
        Evaluate(MainView(), QStringLiteral("[typeof app, Object.keys(app).join(), app.hello()].join('|')"))
            .toString(),
        QStringLiteral("object|hello|") + kGreeting);
    QCOMPARE(CountingExtension::Calls, QStringList());
  }
};

int main(int argc, char** argv) {
  // Before the engine starts (in every process, as the static initialisation does): the
  // application's handler with a record of what reached it.
  QuesselRenderProcessHandler() = new CountingRenderProcessHandler;
  // Pages may ask for a garbage collection (gc()).
  std::vector<char*> arguments(argv, argv + argc);
  char exposeGc[] = "--js-flags=--expose-gc";
  arguments.push_back(exposeGc);
  arguments.push_back(nullptr);
  return RunMappedEngineTest(argc + 1, arguments.data(), {}, [](quint16 port, int testArgc, char** testArgv) {
    TestExtension test(port);
    return QTest::qExec(&test, testArgc, testArgv);
  });
}

#include "TestExtension.moc"
