// A form sent while the portal cannot be reached, on the real engine in the test process, open
// and locked down: the page comes back as the candidate left it (text, choices, scroll
// position), a notice says it was not sent (or may have arrived, when the connection broke
// after the request went out), says so again once the portal answers, and nothing is sent
// again by itself. A plain page that cannot be reached still gets the retry page.
#include <functional>
#include <memory>

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "E2eEnvironment.h"
#include "FixtureServer.h"
#include "MappedEngineTestMain.h"
#include "RunUntil.h"
#include "components/TChromium.h"
#include "kiosk/TNetworkRetry.h"
#include "kiosk/TUnsentForms.h"
#include "ui/TMainForm.h"

namespace {

constexpr int kTimeoutMs = 20000;
// Long enough for a send that gets no answer to be given up on.
constexpr int kNoAnswerWaitMs = TNetworkRetry::kNoAnswerMs + kTimeoutMs;
const QString kGone = QStringLiteral("gone.invalid");  // no mapping, no name server: never resolves
const QString kTyped = QStringLiteral("My answer, typed");
const QString kLine = QStringLiteral("one line");

// A form below the fold: it is scrolled to before it is filled. %1: method, %2: action.
const char kFormPage[] =
    "<!DOCTYPE html><title>Form</title><style>body { margin: 0 } .pad { height: 1500px }</style>"
    "<div class=pad></div><form id=f method=%1 action='%2'>"
    "<textarea id=essay name=essay></textarea><input id=line name=line>"
    "<select id=pick name=pick><option>a<option>b<option>c</select>"
    "<input id=sure type=checkbox name=sure><button id=send>Send</button></form><div class=pad></div>";
const QByteArray kAnswerPage = "<!DOCTYPE html><title>Answer</title><p>Thank you.";
const QByteArray kPlainPage = "<!DOCTYPE html><title>Plain</title><p>A page.";

// What the page shows of the form, as one line.
const QString kState = QStringLiteral(
    "(() => { const f = document.getElementById('f'); if (!f || document.readyState !== 'complete') return '';"
    " return JSON.stringify({ essay: f.essay.value, line: f.line.value, pick: f.pick.value,"
    " sure: f.sure.checked, y: Math.round(window.scrollY) }); })()");

// Every answer tells Chromium to use a new connection for the next request: a request on a
// kept connection that the server drops unanswered is sent once more by Chromium itself.
FixtureRoute Fresh(FixtureRoute route) {
  route.headers << std::pair<QByteArray, QByteArray>("Connection", "close");
  return route;
}

}  // namespace

class TestUnsentForms : public QObject {
  Q_OBJECT

 public:
  explicit TestUnsentForms(quint16 port) : FPort(port) {}

 private:
  quint16 FPort;
  FixtureServer FServer;
  std::unique_ptr<TMainForm> FForm;
  bool FLocked = false;

  QString Url(const QString& path) const { return QStringLiteral("http://%1%2").arg(E2e::portalHost(), path); }
  QWebEngineView* MainView() const { return qobject_cast<QWebEngineView*>(FForm->crm->HostedWindow()); }
  QString MainUrl() const { return MainView()->url().toString(); }
  QWidget* Input() const { return MainView()->focusProxy() ? MainView()->focusProxy() : MainView(); }
  int Requests(const QString& path, const QByteArray& method) const {
    int n = 0;
    for (const FixtureRequest& r : FServer.requestsFor(path)) n += r.method == method;
    return n;
  }
  QVariant RunScript(const QString& script) {
    auto answer = std::make_shared<std::pair<QVariant, bool>>();
    MainView()->page()->runJavaScript(script, [answer](const QVariant& v) { *answer = {v, true}; });
    if (!RunUntil([&] { return answer->second; }, kTimeoutMs)) qWarning() << "no answer to" << script;
    return answer->first;
  }
  QJsonObject FormState() { return QJsonDocument::fromJson(RunScript(kState).toString().toUtf8()).object(); }

  // Keys for the field `id` once it has the focus, until the form shows `value` under `key`.
  bool TypeInto(const QString& id, const std::function<void()>& keys, QStringView key, const QJsonValue& value) {
    for (int attempt = 0; attempt < 3; ++attempt) {
      RunScript(QStringLiteral("document.getElementById('%1').focus()").arg(id));
      if (!RunUntil([&] { return RunScript(QStringLiteral("document.activeElement.id")).toString() == id; }, kTimeoutMs))
        continue;
      if (value.isString() && id != u"pick") RunScript(QStringLiteral("document.getElementById('%1').value = ''").arg(id));
      keys();
      if (RunUntil([&] { return FormState().value(key) == value; }, 2000)) return true;
    }
    qWarning().noquote() << "typing into" << id << "gave" << RunScript(kState).toString();
    return false;
  }

  void Use(bool locked) {
    if (FForm && FLocked == locked) return;
    FForm.reset();
    RunFor(200);
    TLockdownOptions options;
    options.Enabled = locked;
    options.AllowedHosts = QStringList{kGone};
    FForm = std::make_unique<TMainForm>(nullptr, options);
    FLocked = locked;
    FForm->show();
    QVERIFY(QTest::qWaitForWindowExposed(FForm.get()));
    QVERIFY(RunUntil([&] { return MainUrl().endsWith(u"Login.aspx") && !FForm->Loading(); }, kTimeoutMs));
  }
  bool Load(const QString& url) {
    FForm->crm->Load(url);
    return RunUntil([&] { return MainUrl() == url && !FForm->Loading(); }, kTimeoutMs);
  }
  void BringUp() {
    if (!FServer.port()) QVERIFY2(FServer.listen(FPort), qPrintable(FServer.errorString()));
    FServer.route(QStringLiteral("/answer"), Fresh(FixtureRoute::html(kAnswerPage)));
    FServer.route(QStringLiteral("/plain.html"), Fresh(FixtureRoute::html(kPlainPage)));
  }

 private slots:
  void initTestCase() {
    QVERIFY2(E2e::displayProblem().isEmpty(), qPrintable(E2e::displayProblem()));
    QVERIFY2(FServer.listen(FPort), qPrintable(FServer.errorString()));
    FServer.setFallback(Fresh(FixtureRoute::notFound()));
    FServer.route(QStringLiteral("/tulma/barex/Login.aspx"), Fresh(FixtureRoute::html("<!DOCTYPE html><title>Login</title>")));
    // Kept by the cache, as a portal's pages usually are: a move back to one needs no network.
    const auto form = [](const char* method, const QString& action) {
      FixtureRoute route = Fresh(FixtureRoute::html(QString::fromLatin1(kFormPage).arg(QLatin1String(method), action).toUtf8()));
      route.headers << std::pair<QByteArray, QByteArray>("Cache-Control", "private, max-age=0");
      return route;
    };
    FServer.route(QStringLiteral("/post.html"), form("post", QStringLiteral("/answer")));
    FServer.route(QStringLiteral("/get.html"), form("get", QStringLiteral("/answer")));
    FServer.route(QStringLiteral("/gone.html"), form("post", QStringLiteral("http://%1/answer").arg(kGone)));
    // A page no cache may keep: coming back to it needs the portal.
    FServer.route(QStringLiteral("/nostore.html"),
                  Fresh(FixtureRoute::html(QString::fromLatin1(kFormPage).arg(QStringLiteral("post"), QStringLiteral("/answer")).toUtf8())));
    BringUp();
  }

  void cleanup() {
    BringUp();
    FServer.clearLog();
  }

  void cleanupTestCase() {
    FForm.reset();
    RunFor(200);
  }

  void sendThatFailsKeepsTheAnswer_data() {
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("down");    // refuse, close (after the request is in), silent, none
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<int>("arrived");     // sends the portal saw
    QTest::addColumn<bool>("mayHaveArrived");
    QTest::addColumn<bool>("comesBack");  // the portal answers again during the row
    QTest::addColumn<bool>("locked");
    for (const bool locked : {false, true}) {
      const char* way = locked ? "locked" : "open";
      QTest::addRow("connection refused, %s", way) << "/post.html" << "refuse" << QByteArray("POST") << 0 << false << true << locked;
      QTest::addRow("a GET form, connection refused, %s", way)
          << "/get.html" << "refuse" << QByteArray("GET") << 0 << false << true << locked;
      QTest::addRow("name not resolved, %s", way) << "/gone.html" << "none" << QByteArray("POST") << 0 << false << false << locked;
      QTest::addRow("closed after the request went out, %s", way)
          << "/post.html" << "close" << QByteArray("POST") << 1 << true << true << locked;
      QTest::addRow("reset after the request went out, %s", way)
          << "/post.html" << "reset" << QByteArray("POST") << 1 << true << true << locked;
      QTest::addRow("no answer, %s", way) << "/post.html" << "silent" << QByteArray("POST") << 1 << true << true << locked;
    }
  }
  void sendThatFailsKeepsTheAnswer() {
    QFETCH(QString, page);
    QFETCH(QString, down);
    QFETCH(QByteArray, method);
    QFETCH(int, arrived);
    QFETCH(bool, mayHaveArrived);
    QFETCH(bool, comesBack);
    QFETCH(bool, locked);
    Use(locked);
    if (QTest::currentTestFailed()) return;
    QVERIFY(Load(Url(page)));
    // Typed as a candidate types, into the fields scrolled to.
    RunScript(QStringLiteral("document.getElementById('f').scrollIntoView(); window.scrollBy(0, -100)"));
    QVERIFY(TypeInto(QStringLiteral("essay"), [&] { QTest::keyClicks(Input(), kTyped); }, u"essay", kTyped));
    QVERIFY(TypeInto(QStringLiteral("line"), [&] { QTest::keyClicks(Input(), kLine); }, u"line", kLine));
    QVERIFY(TypeInto(QStringLiteral("pick"), [&] { QTest::keyClick(Input(), Qt::Key_End); }, u"pick", QStringLiteral("c")));
    QVERIFY(TypeInto(QStringLiteral("sure"), [&] { QTest::keyClick(Input(), Qt::Key_Space); }, u"sure", true));
    const QJsonObject typed = FormState();
    QCOMPARE(typed.value(u"essay").toString(), kTyped);
    QCOMPARE(typed.value(u"line").toString(), kLine);
    QCOMPARE(typed.value(u"pick").toString(), QStringLiteral("c"));
    QVERIFY2(typed.value(u"y").toInt() > 1000, qPrintable(RunScript(kState).toString()));

    if (down == u"refuse") {
      FServer.close();
    } else if (down == u"close" || down == u"reset") {
      FixtureRoute hang;
      hang.hangUp = down == u"close" ? FixtureRoute::Hang::Close : FixtureRoute::Hang::Reset;
      FServer.route(QStringLiteral("/answer"), hang);
    } else if (down == u"silent") {
      FixtureRoute never = FixtureRoute::html(kAnswerPage);
      never.delayMs = -1;
      FServer.route(QStringLiteral("/answer"), never);
    }
    RunScript(QStringLiteral("document.getElementById('send').click()"));

    const QString notSent = TUnsentForms::NoticeText(mayHaveArrived ? TUnsentForms::TState::MayHaveArrived
                                                                    : TUnsentForms::TState::NotSent);
    QVERIFY2(RunUntil([&] { return FForm->NoticeText() == notSent; }, down == u"silent" ? kNoAnswerWaitMs : kTimeoutMs),
             qPrintable(FForm->NoticeText() + u' ' + MainUrl()));
    // The form's page as it was left, no retry page.
    QVERIFY2(RunUntil([&] { return FormState() == typed; }, kTimeoutMs),
             qPrintable(RunScript(kState).toString() + u' ' + MainUrl()));
    QCOMPARE(MainUrl(), Url(page));
    QCOMPARE(Requests(QStringLiteral("/answer"), method), arrived);

    // It says so for as long as it holds, and the portal is asked without a send.
    RunFor(3000);
    if (comesBack) {
      BringUp();
      const QString back = TUnsentForms::NoticeText(TUnsentForms::TState::PortalBack);
      QVERIFY2(RunUntil([&] { return FForm->NoticeText() == back; }, kTimeoutMs), qPrintable(FForm->NoticeText()));
    } else {
      QCOMPARE(FForm->NoticeText(), notSent);
    }
    // Nothing is sent again by itself.
    RunFor(4000);
    QCOMPARE(Requests(QStringLiteral("/answer"), method), arrived);
    QCOMPARE(Requests(QStringLiteral("/answer"), method == "POST" ? "GET" : "POST"), 0);
    QCOMPARE(FormState(), typed);
    QCOMPARE(MainUrl(), Url(page));

    if (!comesBack) return;
    // The candidate sends it: it arrives, and the notice goes.
    RunScript(QStringLiteral("document.getElementById('send').click()"));
    QVERIFY(RunUntil([&] { return QUrl(MainUrl()).path() == u"/answer" && !FForm->Loading(); }, kTimeoutMs));
    QCOMPARE(Requests(QStringLiteral("/answer"), method), arrived + 1);
    const QList<FixtureRequest> sends = FServer.requestsFor(QStringLiteral("/answer"));
    const QByteArray sent = method == "POST" ? sends.last().body : sends.last().query.toUtf8();
    QVERIFY2(sent.contains("essay=My+answer%2C+typed") && sent.contains("pick=c") && sent.contains("sure=on"), sent.constData());
    QVERIFY(RunUntil([&] { return FForm->NoticeText().isEmpty(); }, kTimeoutMs));
  }

  // A form's page that no cache keeps cannot be shown while the portal is down: the retry page
  // stands in, and when the portal answers the page comes back with what was typed, unsent.
  void noStorePageComesBackWithTheAnswer_data() {
    QTest::addColumn<bool>("locked");
    QTest::newRow("open") << false;
    QTest::newRow("locked") << true;
  }
  void noStorePageComesBackWithTheAnswer() {
    QFETCH(bool, locked);
    Use(locked);
    if (QTest::currentTestFailed()) return;
    const QString page = Url(QStringLiteral("/nostore.html"));
    QVERIFY(Load(page));
    QVERIFY(TypeInto(QStringLiteral("essay"), [&] { QTest::keyClicks(Input(), kTyped); }, u"essay", kTyped));
    QVERIFY(TypeInto(QStringLiteral("line"), [&] { QTest::keyClicks(Input(), kLine); }, u"line", kLine));
    // The page tells Quessel what was typed at most once a second.
    RunFor(1500);
    FServer.close();
    RunScript(QStringLiteral("document.getElementById('send').click()"));
    QVERIFY2(RunUntil([&] { return MainUrl() == u"source://retry"; }, kTimeoutMs), qPrintable(MainUrl()));
    BringUp();
    QVERIFY2(RunUntil([&] { return MainUrl() == page && FormState().value(u"essay").toString() == kTyped; }, kTimeoutMs),
             qPrintable(MainUrl() + u' ' + RunScript(kState).toString()));
    QCOMPARE(FormState().value(u"line").toString(), kLine);
    RunFor(3000);
    QCOMPARE(Requests(QStringLiteral("/answer"), "POST"), 0);
  }

  // A page with nothing typed that cannot be reached: the retry page, no notice.
  void plainNavigationGetsTheRetryPage_data() {
    QTest::addColumn<bool>("locked");
    QTest::newRow("open") << false;
    QTest::newRow("locked") << true;
  }
  void plainNavigationGetsTheRetryPage() {
    QFETCH(bool, locked);
    Use(locked);
    if (QTest::currentTestFailed()) return;
    QVERIFY(Load(Url(QStringLiteral("/post.html"))));
    FServer.close();
    RunScript(QStringLiteral("location.href = '/plain.html'"));
    QVERIFY2(RunUntil([&] { return MainUrl() == u"source://retry"; }, kTimeoutMs), qPrintable(MainUrl()));
    QVERIFY(FForm->NoticeText().isEmpty());
    BringUp();
    QVERIFY2(RunUntil([&] { return MainUrl() == Url(QStringLiteral("/plain.html")) && !FForm->Loading(); }, kTimeoutMs),
             qPrintable(MainUrl()));
    QVERIFY(FForm->NoticeText().isEmpty());
  }
};

QUESSEL_MAPPED_ENGINE_TEST_MAIN(TestUnsentForms)
#include "TestUnsentForms.moc"
