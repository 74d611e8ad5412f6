// The window's commands and its address box on the real engine, with the window in this
// process: history, reload and stop, the address box, zoom, the source and text views, the
// script alert, the DevTools pane, printing, the fixed addresses and local files.
// The portal and search hosts lead to a loopback fixture, the documentation and group hosts to
// a TLS fixture; what the engine shows is read back from the engine and the DevTools protocol.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWebEngineView>

#include "CdpClient.h"
#include "E2eEnvironment.h"
#include "EngineTestMain.h"
#include "FixtureCertificate.h"
#include "FixtureServer.h"
#include "ListeningSockets.h"
#include "MappedEngineTestMain.h"
#include "PageProbe.h"
#include "RunUntil.h"
#include "components/TAction.h"
#include "components/TChromium.h"
#include "components/TChromiumDevTools.h"
#include "components/TSplitter.h"
#include "quessel_config.h"
#include "ui/TMainForm.h"

namespace {

constexpr int kTimeoutMs = PageProbe::kTimeoutMs;
// How long a command that must load nothing is watched.
constexpr int kQuietMs = 600;

const QString kLoginPath = QStringLiteral("/tulma/barex/Login.aspx");
const QString kSourceHead = QStringLiteral("<html><body>Source:<pre>");
const QString kTextHead = QStringLiteral("<html><body>Text:<pre>");
const QString kTail = QStringLiteral("</pre></body></html>");

// Chosen before the engine starts, which reads the host mapping once.
quint16 GPortalPort = 0;
quint16 GTlsPort = 0;

QString PortalUrl(const QString& pathAndQuery) {
  return QStringLiteral("http://") + E2e::portalHost() + pathAndQuery;
}

QString Escaped(QString content) {
  content.replace(u'<', QStringLiteral("&lt;"));
  content.replace(u'>', QStringLiteral("&gt;"));
  return content;
}

QByteArray Page(const QByteArray& title, const QByteArray& body = {}) {
  return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + title + "</title></head><body>" +
         body + "</body></html>";
}

// Brackets, ampersands and quotes in text, in an attribute, in a script and in the title.
const QByteArray kMarkupPage = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>A & B</title>
<script>var compared = (1 < 2 && 3 > 2) ? "yes" : 'no';</script></head>
<body><p class="x">1 < 2 &amp; 3 > 2, "quoted" &lt;b&gt;</p><p>naïve café 5 € 😀</p></body></html>)";

// Rejects every dialog shown: no dialog left unanswered may hang the run.
void CloseDialogs() {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible()) dialog->reject();
}

}  // namespace

class TestCommands : public QObject {
  Q_OBJECT

 private:
  FixtureServer FPortal;
  FixtureServer FTls;
  FixtureCertificate FCertificate;
  QTemporaryDir FFiles;
  std::unique_ptr<TMainForm> FForm;
  CdpClient FCdp;
  int FLoadStarts = 0;
  int FLoadEnds = 0;
  QStringList FAddresses;

  CefRefPtr<CefBrowser> Browser() const { return FForm->crm->Browser(); }
  QString CurrentUrl() const {
    return QString::fromStdU16String(Browser()->GetMainFrame()->GetURL());
  }
  QVariant Evaluate(const QString& script) const { return PageProbe::Evaluate(Browser(), script); }

  // A load of the main frame that ended after `endsBefore` loads had ended, showing url.
  bool WaitLoaded(int endsBefore, const QString& url, int timeoutMs = kTimeoutMs) {
    const bool loaded = RunUntil(
        [&] { return FLoadEnds > endsBefore && !FForm->Loading() && CurrentUrl() == url; }, timeoutMs);
    if (!loaded)
      qWarning().noquote() << "no end of a load of" << url << "; shown:" << CurrentUrl()
                           << "loading:" << FForm->Loading() << "addresses:" << FAddresses.join(u' ');
    return loaded;
  }
  bool Show(const QString& url, int timeoutMs = kTimeoutMs) {
    const int ends = FLoadEnds;
    Browser()->GetMainFrame()->LoadURL(url.toStdU16String());
    return WaitLoaded(ends, url, timeoutMs);
  }
  bool Run(TAction* action, const QString& url, int timeoutMs = kTimeoutMs) {
    const int ends = FLoadEnds;
    if (!action->Execute()) return false;
    return WaitLoaded(ends, url, timeoutMs);
  }
  bool Click(QToolButton* button, const QString& url) {
    const int ends = FLoadEnds;
    QTest::mouseClick(button, Qt::LeftButton);
    return WaitLoaded(ends, url);
  }
  // The requests the fixture logged after the first `skip`, as "path?query".
  static QStringList Requested(const FixtureServer& server, qsizetype skip) {
    QStringList seen;
    const QList<FixtureRequest> log = server.requests();
    for (qsizetype i = skip; i < log.size(); ++i)
      seen << (log[i].query.isEmpty() ? log[i].path : log[i].path + u'?' + log[i].query);
    return seen;
  }
  // The DevTools port is this process's: another program on it would answer for its own pages.
  static bool ServesDevTools() {
    return RunUntil([] {
      return ListeningSockets::owners(CdpClient::kPort) == QList<qint64>{QCoreApplication::applicationPid()};
    }, kTimeoutMs);
  }
  static QString DevToolsOwners() {
    QStringList owners;
    for (const qint64 pid : ListeningSockets::owners(CdpClient::kPort)) owners << QString::number(pid);
    if (owners.isEmpty())
      return QStringLiteral("nobody listens on port %1: the engine could not take it when it started "
                            "(another program held it then)").arg(CdpClient::kPort);
    return QStringLiteral("port %1 is held by %2, not by this process (%3)")
        .arg(CdpClient::kPort).arg(owners.join(u' ')).arg(QCoreApplication::applicationPid());
  }
  // The document the shown page was served with. The DevTools session may have been dropped
  // by a change of renderer, and the body may not be at hand in the first moment after a
  // load: then attach again and ask again.
  std::optional<QString> Served(QString* error) {
    for (int attempt = 0; attempt < 5; ++attempt) {
      const std::optional<QString> document = PageProbe::ServedDocument(FCdp, error);
      if (document && !document->isEmpty()) return document;
      qWarning().noquote() << "DevTools: no served document yet (" << (document ? "empty" : *error)
                           << "), asking again";
      RunFor(200);
      if (!document) {
        if (!ServesDevTools()) {
          *error = DevToolsOwners();
          return std::nullopt;
        }
        const QString shown = CurrentUrl();
        if (!FCdp.attachToPage([&](const QString& url) { return url == shown; }, kTimeoutMs)) *error = FCdp.errorString();
      }
    }
    return std::nullopt;
  }
  FixtureServer& ServerFor(const QUrl& url) { return url.scheme() == u"https" ? FTls : FPortal; }

 private slots:
  void initTestCase() {
    QVERIFY2(E2e::displayProblem().isEmpty(), qPrintable(E2e::displayProblem()));
    QVERIFY(FFiles.isValid());
    QVERIFY2(FPortal.listen(GPortalPort), qPrintable(FPortal.errorString()));
    FPortal.route(kLoginPath, FixtureRoute::html(Page("Login")));
    for (const char* name : {"one", "two", "start", "typed", "keypad", "noscheme", "a%20b", "zoom"})
      FPortal.route(QStringLiteral("/%1.html").arg(QLatin1String(name)), FixtureRoute::html(Page(name)));
    FPortal.route(QStringLiteral("/markup.html"), FixtureRoute::html(kMarkupPage));
    FPortal.route(QStringLiteral("/empty.html"), FixtureRoute::html("<!DOCTYPE html><title></title>"));
    FixtureRoute noScript = FixtureRoute::html(Page("No script"));
    noScript.headers << std::pair<QByteArray, QByteArray>("Content-Security-Policy", "script-src 'none'");
    FPortal.route(QStringLiteral("/noscript.html"), noScript);
    FixtureRoute nothing;
    nothing.status = 204;
    nothing.reason = "No Content";
    FPortal.route(QStringLiteral("/nocontent"), nothing);
    FixtureRoute never = FixtureRoute::html(Page("Never"));
    never.delayMs = -1;
    FPortal.route(QStringLiteral("/never.html"), never);

    const QUrl doc(QStringLiteral(QUESSEL_DOC_URL));
    const QUrl group(QStringLiteral(QUESSEL_GROUP_URL));
    QVERIFY2(FCertificate.generate({doc.host(), group.host()}), qPrintable(FCertificate.errorString()));
    QVERIFY2(FTls.listenTls(FCertificate, GTlsPort), qPrintable(FTls.errorString()));
    ServerFor(doc).route(doc.path(), FixtureRoute::html(Page("actDoc")));
    ServerFor(group).route(group.path(), FixtureRoute::html(Page("actGroup")));

    FForm = std::make_unique<TMainForm>();
    FForm->EnsureLateParts();
    TChromium* crm = FForm->crm;
    auto own = [crm](CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame) {
      return browser && browser->GetIdentifier() == crm->BrowserId() && (!frame || frame->IsMain());
    };
    connect(crm, &TChromium::loadStart, this, [this, own](QObject*, CefRefPtr<CefBrowser> b, CefRefPtr<CefFrame> f) {
      if (own(b, f)) ++FLoadStarts;
    });
    connect(crm, &TChromium::loadEnd, this, [this, own](QObject*, CefRefPtr<CefBrowser> b, CefRefPtr<CefFrame> f, int) {
      if (own(b, f)) ++FLoadEnds;
    });
    connect(crm, &TChromium::addressChange, this,
            [this, own](QObject*, CefRefPtr<CefBrowser> b, CefRefPtr<CefFrame> f, const CefString& url) {
              if (own(b, f)) FAddresses << QString::fromStdU16String(url);
            });
    FForm->show();
    QVERIFY(QTest::qWaitForWindowExposed(FForm.get()));
    QVERIFY(Browser());
    QVERIFY(WaitLoaded(0, PortalUrl(kLoginPath)));
    QVERIFY2(ServesDevTools(), qPrintable(DevToolsOwners()));
    QVERIFY2(FCdp.attachToPage([](const QString& url) { return QUrl(url).path() == kLoginPath; }, kTimeoutMs),
             qPrintable(FCdp.errorString()));
  }

  void cleanupTestCase() {
    FForm.reset();
    RunFor(200);
  }

  // A fresh window's history holds the login page alone; the toolbar's buttons walk it, and
  // the buttons' states follow the engine's history when the application goes idle.
  void historyFromTheToolbar_data() {
    QTest::addColumn<QString>("step");
    QTest::addColumn<QString>("path");  // shown after the step
    QTest::addColumn<bool>("back");     // SpeedButton1 enabled
    QTest::addColumn<bool>("forward");  // SpeedButton2 enabled
    // In this order: each row starts where the previous one left.
    QTest::newRow("fresh window") << "" << kLoginPath << false << false;
    QTest::newRow("go to one") << "goto /one.html" << "/one.html" << true << false;
    QTest::newRow("go to two") << "goto /two.html" << "/two.html" << true << false;
    QTest::newRow("back") << "back" << "/one.html" << true << true;
    QTest::newRow("back to the start") << "back" << kLoginPath << false << true;
    QTest::newRow("forward") << "forward" << "/one.html" << true << true;
    QTest::newRow("home drops the forward history") << "home" << kLoginPath << true << false;
    QTest::newRow("reload") << "reload" << kLoginPath << true << false;
  }
  void historyFromTheToolbar() {
    QFETCH(QString, step);
    QFETCH(QString, path);
    QFETCH(bool, back);
    QFETCH(bool, forward);
    FForm->Panel1->show();
    const QString url = PortalUrl(path);
    const qsizetype requested = FPortal.requestsFor(path).size();
    if (step.startsWith(u"goto ")) {
      FForm->edAddress->setText(PortalUrl(step.mid(5)));
      QVERIFY(Click(FForm->SpeedButton5, url));
    } else if (step == u"back") {
      QVERIFY(Click(FForm->SpeedButton1, url));
    } else if (step == u"forward") {
      QVERIFY(Click(FForm->SpeedButton2, url));
    } else if (step == u"home") {
      QVERIFY(Click(FForm->SpeedButton3, url));
      QCOMPARE(FPortal.requestsFor(path).size(), requested + 1);
    } else if (step == u"reload") {
      QVERIFY(Click(FForm->SpeedButton4, url));
      QCOMPARE(FPortal.requestsFor(path).size(), requested + 1);
    }
    QCOMPARE(CurrentUrl(), url);
    QCOMPARE(Evaluate(QStringLiteral("location.pathname")).toString(), path);
    QVERIFY2(RunUntil([&] { return FForm->SpeedButton1->isEnabled() == back &&
                                          FForm->SpeedButton2->isEnabled() == forward; }, kTimeoutMs),
             qPrintable(QStringLiteral("back %1, forward %2").arg(FForm->SpeedButton1->isEnabled())
                            .arg(FForm->SpeedButton2->isEnabled())));
    QCOMPARE(FForm->SpeedButton4->text(), QStringLiteral("R"));
    // A disabled button runs nothing.
    const int starts = FLoadStarts;
    if (!back) QTest::mouseClick(FForm->SpeedButton1, Qt::LeftButton);
    if (!forward) QTest::mouseClick(FForm->SpeedButton2, Qt::LeftButton);
    RunFor(back && forward ? 0 : kQuietMs);
    QCOMPARE(FLoadStarts, starts);
    QCOMPARE(CurrentUrl(), url);
  }

  // While a page loads the reload button reads "X" and stops the load: the request goes away
  // unanswered, is not made again, and the page before stays.
  void reloadButtonStopsALoad() {
    FForm->Panel1->show();
    QVERIFY(Show(PortalUrl("/one.html")));
    QVERIFY(RunUntil([&] { return FForm->SpeedButton4->text() == u"R"; }, kTimeoutMs));
    FForm->edAddress->setText(PortalUrl("/never.html"));
    QTest::mouseClick(FForm->SpeedButton5, Qt::LeftButton);
    QVERIFY(RunUntil([&] { return !FPortal.requestsFor("/never.html").isEmpty() && FForm->Loading(); },
                            kTimeoutMs));
    QVERIFY(RunUntil([&] { return FForm->SpeedButton4->text() == u"X"; }, kTimeoutMs));
    QCOMPARE(FForm->actReload->text(), QStringLiteral("X"));

    const int ends = FLoadEnds;
    QTest::mouseClick(FForm->SpeedButton4, Qt::LeftButton);
    QVERIFY(RunUntil([&] { return FLoadEnds > ends && !FForm->Loading(); }, kTimeoutMs));
    QVERIFY(RunUntil([&] { return FForm->SpeedButton4->text() == u"R"; }, kTimeoutMs));
    QVERIFY(RunUntil([&] { return FPortal.requestsFor("/never.html").first().finished; }, kTimeoutMs));
    QVERIFY(!FPortal.requestsFor("/never.html").first().completed);
    RunFor(kQuietMs);
    QCOMPARE(FPortal.requestsFor("/never.html").size(), 1);
    QCOMPARE(Evaluate(QStringLiteral("location.pathname")).toString(), QStringLiteral("/one.html"));

    // Now idle, the same button reloads the page shown, not the one stopped.
    const qsizetype shown = FPortal.requestsFor("/one.html").size();
    QVERIFY(Click(FForm->SpeedButton4, PortalUrl("/one.html")));
    QCOMPARE(FPortal.requestsFor("/one.html").size(), shown + 1);
    QCOMPARE(FPortal.requestsFor("/never.html").size(), 1);
  }

  // Enter in the shown box loads what was typed (the engine, like Chromium, drops the blanks
  // around an address and takes one without a scheme for http) and goes no further; other keys
  // load nothing and reach the box.
  void addressBoxKeys_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("requested");  // path and query the fixture sees; empty: no load
    QTest::addColumn<bool>("consumed");
    const QString host = E2e::portalHost();
    QTest::newRow("Enter, blanks around") << "  http://" + host + "/typed.html?q=1  " << int(Qt::Key_Return)
                                          << "/typed.html?q=1" << true;
    QTest::newRow("keypad Enter") << "http://" + host + "/keypad.html" << int(Qt::Key_Enter) << "/keypad.html"
                                  << true;
    QTest::newRow("Enter, no scheme") << host + "/noscheme.html" << int(Qt::Key_Return) << "/noscheme.html" << true;
    QTest::newRow("Enter, blank inside") << "http://" + host + "/a b.html" << int(Qt::Key_Return) << "/a%20b.html"
                                         << true;
    QTest::newRow("Enter, empty box") << "" << int(Qt::Key_Return) << "" << true;
    QTest::newRow("a letter") << "http://" + host + "/typed.html" << int(Qt::Key_X) << "" << false;
    QTest::newRow("Escape") << "http://" + host + "/typed.html" << int(Qt::Key_Escape) << "" << false;
  }
  void addressBoxKeys() {
    QFETCH(QString, typed);
    QFETCH(int, key);
    QFETCH(QString, requested);
    QFETCH(bool, consumed);
    QVERIFY(Show(PortalUrl("/start.html")));
    FForm->Panel1->show();
    FForm->edAddress->setText(typed);
    FForm->edAddress->setFocus();
    QSignalSpy returned(FForm->edAddress, &QLineEdit::returnPressed);
    const qsizetype logged = FPortal.requests().size();
    const int starts = FLoadStarts;
    const int ends = FLoadEnds;

    QTest::keyClick(FForm->edAddress, Qt::Key(key));
    if (requested.isEmpty()) {
      RunFor(kQuietMs);
      QCOMPARE(FLoadStarts, starts);
      QCOMPARE(Requested(FPortal, logged), QStringList());
      QCOMPARE(CurrentUrl(), PortalUrl("/start.html"));
    } else {
      QVERIFY2(RunUntil([&] { return Requested(FPortal, logged).contains(requested); }, kTimeoutMs),
               qPrintable(Requested(FPortal, logged).join(u' ')));
      QVERIFY(WaitLoaded(ends, PortalUrl(requested)));
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) QCOMPARE(returned.isEmpty(), consumed);
    if (key == Qt::Key_X) QCOMPARE(FForm->edAddress->text(), typed + u'x');
  }

  // Addresses that bring no new document still end their load: the reload button goes back
  // to "R" and reloads.
  void loadsWithoutANewDocumentEnd_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");         // the address afterwards
    QTest::addColumn<bool>("sameDocument");     // the document before stays
    QTest::newRow("fragment of the page shown") << PortalUrl("/one.html#part") << PortalUrl("/one.html#part") << true;
    QTest::newRow("no content") << PortalUrl("/nocontent") << PortalUrl("/one.html") << true;
    QTest::newRow("same address again") << PortalUrl("/one.html") << PortalUrl("/one.html") << false;
  }
  void loadsWithoutANewDocumentEnd() {
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(bool, sameDocument);
    QVERIFY(Show(PortalUrl("/one.html")));
    Evaluate(QStringLiteral("window.marker = 'still here'"));
    FForm->Panel1->show();
    FForm->edAddress->setText(typed);
    const qsizetype requested = FPortal.requestsFor(QUrl(typed).path()).size();
    QTest::keyClick(FForm->edAddress, Qt::Key_Return);
    QVERIFY2(RunUntil([&] { return FPortal.requestsFor(QUrl(typed).path()).size() > requested || sameDocument; },
                      kTimeoutMs), "no request");
    QVERIFY2(RunUntil([&] {
               return CurrentUrl() == shown && !FForm->Loading() &&
                      Evaluate(QStringLiteral("String(window.marker)")).toString() ==
                          (sameDocument ? u"still here" : u"undefined");
             }, kTimeoutMs),
             qPrintable(QStringLiteral("%1, loading %2").arg(CurrentUrl()).arg(FForm->Loading())));
    RunFor(kQuietMs);
    QVERIFY(!FForm->Loading());
    QVERIFY(RunUntil([&] { return FForm->SpeedButton4->text() == u"R"; }, kTimeoutMs));
    const qsizetype reloaded = FPortal.requestsFor(QStringLiteral("/one.html")).size();
    QVERIFY(Click(FForm->SpeedButton4, shown));
    QCOMPARE(FPortal.requestsFor(QStringLiteral("/one.html")).size(), reloaded + 1);
  }

  // Zoom steps of 0.5 from the level the engine reports; the page is drawn at 1.2^level, within
  // the range of factors Qt allows, while the level reads back as set.
  void zoomReadBackFromTheEngine_data() {
    QTest::addColumn<double>("start");   // set through the engine before the steps
    QTest::addColumn<QString>("steps");  // + zoom in, - zoom out, 0 reset
    QTest::addColumn<double>("level");
    QTest::newRow("two zoom-ins") << 0.0 << "++" << 1.0;
    QTest::newRow("one zoom-out") << 0.0 << "-" << -0.5;
    QTest::newRow("ten zoom-outs") << 0.0 << "----------" << -5.0;
    QTest::newRow("reset") << 0.0 << "+++0" << 0.0;
    QTest::newRow("from a level between steps, no rounding") << 0.3 << "+" << 0.8;
    QTest::newRow("past the largest factor") << 0.0 << QString(20, u'+') << 10.0;
    QTest::newRow("back from past the largest factor") << 0.0 << QString(20, u'+') + u'-' << 9.5;
    QTest::newRow("past the smallest factor") << 0.0 << QString(20, u'-') << -10.0;
    QTest::newRow("back from past the smallest factor") << 0.0 << QString(20, u'-') + u'+' << -9.5;
  }
  void zoomReadBackFromTheEngine() {
    QFETCH(double, start);
    QFETCH(QString, steps);
    QFETCH(double, level);
    if (CurrentUrl() != PortalUrl("/zoom.html")) QVERIFY(Show(PortalUrl("/zoom.html")));
    FForm->actZoomReset->Execute();
    QCOMPARE(Browser()->GetHost()->GetZoomLevel(), 0.0);
    if (start != 0.0) Browser()->GetHost()->SetZoomLevel(start);
    for (const QChar step : steps)
      (step == u'+' ? FForm->actZoomIn : step == u'-' ? FForm->actZoomOut : FForm->actZoomReset)->Execute();
    QCOMPARE(Browser()->GetHost()->GetZoomLevel(), level);
    const double factor = std::clamp(std::pow(1.2, level), 0.25, 5.0);
    double ratio = 0;
    QVERIFY2(RunUntil([&] {
               ratio = Evaluate(QStringLiteral("devicePixelRatio")).toDouble();
               return std::abs(ratio - factor) < 1e-3 * factor;
             }, kTimeoutMs),
             qPrintable(QStringLiteral("devicePixelRatio %1, expected %2").arg(ratio).arg(factor)));
    FForm->actZoomReset->Execute();
  }

  // Whatever a navigation does to the zoom, the level read back is the one the page is drawn
  // at, and the next step goes from there.
  void zoomLevelMatchesThePageAfterANavigation_data() {
    QTest::addColumn<QString>("next");  // the page shown after zooming
    QTest::newRow("same host") << PortalUrl("/one.html");
    QTest::newRow("another host") << FPortal.origin() + "/two.html";
    QTest::newRow("generated page") << "source://text";
    QTest::newRow("local folder") << "local://c/";
  }
  void zoomLevelMatchesThePageAfterANavigation() {
    QFETCH(QString, next);
    QVERIFY(Show(PortalUrl("/zoom.html")));
    FForm->actZoomReset->Execute();
    FForm->actZoomIn->Execute();
    FForm->actZoomIn->Execute();
    QCOMPARE(Browser()->GetHost()->GetZoomLevel(), 1.0);
    if (next.startsWith(u"source:"))
      QVERIFY(Run(FForm->actGetText, next));
    else if (next.startsWith(u"local:"))
      QVERIFY(Run(FForm->actFileScheme, next));
    else
      QVERIFY(Show(next));
    double level = 0;
    double ratio = 0;
    auto drawnAtLevel = [&] {
      level = Browser()->GetHost()->GetZoomLevel();
      ratio = Evaluate(QStringLiteral("devicePixelRatio")).toDouble();
      return std::abs(ratio - std::pow(1.2, level)) < 1e-3;
    };
    QVERIFY2(RunUntil(drawnAtLevel, kTimeoutMs),
             qPrintable(QStringLiteral("level %1, devicePixelRatio %2").arg(level).arg(ratio)));
    const double before = level;
    FForm->actZoomIn->Execute();
    QCOMPARE(Browser()->GetHost()->GetZoomLevel(), before + 0.5);
    QVERIFY2(RunUntil(drawnAtLevel, kTimeoutMs),
             qPrintable(QStringLiteral("level %1, devicePixelRatio %2").arg(level).arg(ratio)));
    FForm->actZoomReset->Execute();
  }

  // The view's page is served under its address exactly as built from the content the engine
  // hands out: "<" and ">" escaped, nothing else; the page shows the content itself.
  void sourceAndTextViews_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("source");
    QTest::addColumn<QStringList>("served");  // pieces of the served page
    QTest::addColumn<QString>("displayed");   // a piece of the text it shows
    QTest::newRow("source with markup")
        << "/markup.html" << true
        << QStringList{"A &amp; B", R"((1 &lt; 2 && 3 &gt; 2) ? "yes" : 'no')",
                       R"(&lt;p class="x"&gt;1 &lt; 2 &amp; 3 &gt; 2, "quoted" &lt;b&gt;&lt;/p&gt;)"}
        << R"(<p class="x">1 < 2 & 3 > 2, "quoted" <b></p><p>naïve café 5 € 😀</p>)";
    QTest::newRow("text with brackets and ampersand")
        << "/markup.html" << false
        << QStringList{R"(Text:<pre>1 &lt; 2 & 3 &gt; 2, "quoted" &lt;b&gt;)", "naïve café 5 € 😀"}
        << "naïve café 5 € 😀";
    QTest::newRow("empty text") << "/empty.html" << false << QStringList{kTextHead + kTail} << "";
  }
  void sourceAndTextViews() {
    QFETCH(QString, path);
    QFETCH(bool, source);
    QFETCH(QStringList, served);
    QFETCH(QString, displayed);
    QVERIFY(Show(PortalUrl(path)));
    const std::optional<QString> content = PageProbe::Content(Browser(), source);
    QVERIFY(content);
    if (displayed.isEmpty()) QCOMPARE(*content, QString());

    QVERIFY(Run(source ? FForm->actGetSource : FForm->actGetText,
                source ? QStringLiteral("source://html") : QStringLiteral("source://text")));
    QString error;
    const std::optional<QString> document = Served(&error);
    QVERIFY2(document, qPrintable(error));
    QCOMPARE(*document, (source ? kSourceHead : kTextHead) + Escaped(*content) + kTail);
    for (const QString& piece : served) QVERIFY2(document->contains(piece), qPrintable(piece));
    const QString shown = Evaluate(QStringLiteral("document.querySelector('pre').textContent")).toString();
    QVERIFY2(shown.contains(displayed), qPrintable(shown));
  }

  // A source far over the size of a data URL shows whole.
  void largeSourceShowsWhole() {
    const qsizetype size = 5 * 1024 * 1024;
    QByteArray letters(size, Qt::Uninitialized);
    // In lines, as sources come.
    for (qsizetype i = 0; i < size; ++i) letters[i] = i % 80 == 79 ? '\n' : FixtureServer::generatedByte(i);
    FPortal.route(QStringLiteral("/large.html"),
                  FixtureRoute::html(Page("Large", "<div id=\"big\">" + letters + "</div><p>last line</p>")));
    letters.clear();
    // Laying out megabytes of text takes a while on a software-rendered display.
    constexpr int kLargeMs = 90000;
    QElapsedTimer clock;
    clock.start();
    QVERIFY(Show(PortalUrl("/large.html"), kLargeMs));
    const std::optional<QString> content = PageProbe::Content(Browser(), true, kLargeMs);
    QVERIFY(content);
    QVERIFY(content->size() > size);

    QVERIFY(Run(FForm->actGetSource, QStringLiteral("source://html"), kLargeMs));
    qInfo("page and its source view shown in %lld ms", clock.elapsed());
    // The source holds no character reference, so the view shows it character for character.
    const QString shown =
        PageProbe::Evaluate(Browser(), QStringLiteral("document.querySelector('pre').textContent"), kLargeMs).toString();
    QVERIFY2(shown == *content, qPrintable(QStringLiteral("shown %1 of %2 characters; ends \"%3\"")
                                               .arg(shown.size()).arg(content->size()).arg(shown.right(40))));
    FPortal.route(QStringLiteral("/large.html"), FixtureRoute::html(Page("Large")));
  }

  // Requests pending together each show their page as it arrives (delivered back to back, a
  // later one replaces an earlier one before it is drawn); the last one delivered stays.
  void pendingRequestsLastOneStays_data() {
    QTest::addColumn<QString>("commands");  // s: source, t: text, in the order run
    QTest::newRow("source, then text") << "st";
    QTest::newRow("text, then source") << "ts";
    QTest::newRow("source, text, source") << "sts";
    QTest::newRow("text three times") << "ttt";
  }
  void pendingRequestsLastOneStays() {
    QFETCH(QString, commands);
    QVERIFY(Show(PortalUrl("/markup.html")));
    const std::optional<QString> source = PageProbe::Content(Browser(), true);
    const std::optional<QString> text = PageProbe::Content(Browser(), false);
    QVERIFY(source && text);
    const bool lastIsSource = commands.endsWith(u's');
    const int ends = FLoadEnds;
    for (const QChar command : commands) QVERIFY((command == u's' ? FForm->actGetSource : FForm->actGetText)->Execute());
    QVERIFY(WaitLoaded(ends, lastIsSource ? QStringLiteral("source://html") : QStringLiteral("source://text")));
    const int starts = FLoadStarts;
    RunFor(kQuietMs);
    QCOMPARE(FLoadStarts, starts);
    QString error;
    const std::optional<QString> document = Served(&error);
    QVERIFY2(document, qPrintable(error));
    QCOMPARE(*document, lastIsSource ? kSourceHead + Escaped(*source) + kTail : kTextHead + Escaped(*text) + kTail);
  }

  // The source of the source view replaces it under the same address.
  void sourceOfTheSourceView() {
    QVERIFY(Show(PortalUrl("/markup.html")));
    QVERIFY(Run(FForm->actGetSource, QStringLiteral("source://html")));
    QString error;
    const std::optional<QString> first = Served(&error);
    QVERIFY2(first, qPrintable(error));
    const std::optional<QString> content = PageProbe::Content(Browser(), true);
    QVERIFY(content);

    QVERIFY(Run(FForm->actGetSource, QStringLiteral("source://html")));
    const std::optional<QString> second = Served(&error);
    QVERIFY2(second, qPrintable(error));
    QVERIFY(*second != *first);
    QCOMPARE(*second, kSourceHead + Escaped(*content) + kTail);
    // The character references of the source view's source stay as they are.
    QVERIFY(second->contains(QStringLiteral("Source:&lt;pre&gt;&lt;")));
  }

  // The alert is the engine's own dialog, over whatever page is shown.
  void executeJavaScriptShowsTheAlert_data() {
    QTest::addColumn<QString>("page");
    QTest::newRow("portal page") << "/start.html";
    QTest::newRow("page whose policy forbids scripts") << "/noscript.html";
    QTest::newRow("text view") << "source://text";
  }
  void executeJavaScriptShowsTheAlert() {
    QFETCH(QString, page);
    QVERIFY(Show(PortalUrl(page.startsWith(u"source:") ? QStringLiteral("/start.html") : page)));
    if (page.startsWith(u"source:")) QVERIFY(Run(FForm->actGetText, page));
    QString text;
    QString kind;
    QTimer answer;
    connect(&answer, &QTimer::timeout, this, [&] {
      for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(widget);
        if (!dialog || !dialog->isVisible()) continue;
        kind = QString::fromLatin1(dialog->metaObject()->className());
        if (auto* box = qobject_cast<QMessageBox*>(dialog)) text = box->text();
        dialog->accept();
      }
    });
    answer.start(50);
    const int starts = FLoadStarts;
    QVERIFY(FForm->actExecuteJS->Execute());
    QVERIFY2(RunUntil([&] { return !kind.isEmpty(); }, kTimeoutMs), "no dialog");
    answer.stop();
    QCOMPARE(kind, QStringLiteral("QMessageBox"));
    QCOMPARE(text, QStringLiteral("JavaScript execute works!"));
    // Closed, the page goes on where it was.
    QCOMPARE(Evaluate(QStringLiteral("6 * 7")).toInt(), 42);
    QCOMPARE(FLoadStarts, starts);
    QCOMPARE(CurrentUrl(), page.startsWith(u"source:") ? page : PortalUrl(page));
  }

  // On: the pane and the splitter take 203 pixels from the page and the tools open in the
  // pane; off: the tools close and the page gets the space back. Twice, to reopen.
  void devToolsToggle_data() {
    QTest::addColumn<int>("round");
    QTest::newRow("first opening") << 1;
    QTest::newRow("opening again") << 2;
  }
  void devToolsToggle() {
    if (CurrentUrl() != PortalUrl("/start.html")) QVERIFY(Show(PortalUrl("/start.html")));
    FForm->Panel1->hide();
    QVERIFY(RunUntil([&] { return FForm->crm->height() == FForm->centralWidget()->height(); }, kTimeoutMs));
    const int full = FForm->crm->height();
    QVERIFY(!FForm->actDevTool->isChecked());

    QVERIFY(FForm->actDevTool->Execute());
    QVERIFY(FForm->actDevTool->isChecked());
    QVERIFY(FForm->DevTools->isVisible());
    QVERIFY(FForm->Splitter->isVisible());
    QVERIFY2(RunUntil([&] { return FForm->crm->height() == full - 203; }, kTimeoutMs),
             qPrintable(QString::number(FForm->crm->height())));
    QPointer<QWebEngineView> tools = qobject_cast<QWebEngineView*>(FForm->DevTools->HostedWindow());
    QVERIFY(tools);
    QCOMPARE(tools->objectName(), QStringLiteral("DevTools"));
    QVERIFY(RunUntil([&] { return tools->geometry() == FForm->DevTools->rect(); }, kTimeoutMs));
    // The front end has loaded, with its link to the inspected page.
    QVERIFY2(RunUntil([&] {
               return tools->url().scheme() == u"devtools" &&
                      PageProbe::Evaluate(tools, QStringLiteral("document.readyState + ' ' + typeof InspectorFrontendHost"),
                                          2000).toString() == u"complete object";
             }, kTimeoutMs),
             qPrintable(tools->url().toString()));
    // The page's own view keeps covering what is left of the window's browser area.
    QCOMPARE(PageProbe::ViewOf(Browser())->geometry(), FForm->crm->rect());

    // Dragging the splitter up by 50 pixels: the tools grow with the pane, the page shrinks.
    const QPoint grip(FForm->Splitter->width() / 2, 1);
    QTest::mousePress(FForm->Splitter, Qt::LeftButton, {}, grip);
    QTest::mouseMove(FForm->Splitter, grip - QPoint(0, 50));
    QTest::mouseRelease(FForm->Splitter, Qt::LeftButton, {}, grip - QPoint(0, 50));
    QVERIFY2(RunUntil([&] { return FForm->DevTools->height() == 250 && tools->geometry() == FForm->DevTools->rect() &&
                                   PageProbe::ViewOf(Browser())->height() == full - 253; }, kTimeoutMs),
             qPrintable(QStringLiteral("pane %1, tools %2, page %3").arg(FForm->DevTools->height())
                            .arg(tools->height()).arg(PageProbe::ViewOf(Browser())->height())));
    FForm->Splitter->MoveBy(50);
    QVERIFY(RunUntil([&] { return FForm->crm->height() == full - 203; }, kTimeoutMs));

    QVERIFY(FForm->actDevTool->Execute());
    QVERIFY(!FForm->actDevTool->isChecked());
    QVERIFY(!FForm->DevTools->isVisible());
    QVERIFY(!FForm->Splitter->isVisible());
    QVERIFY(RunUntil([&] { return tools.isNull(); }, kTimeoutMs));
    QVERIFY(!FForm->DevTools->HostedWindow());
    QVERIFY(RunUntil([&] { return FForm->crm->height() == full; }, kTimeoutMs));
    QCOMPARE(Evaluate(QStringLiteral("location.pathname")).toString(), QStringLiteral("/start.html"));
  }

  // Cancelled, the print dialog prints nothing, even with a file as the target; accepted,
  // the page goes to that file.
  void printDialog_data() {
    QTest::addColumn<bool>("accept");
    QTest::newRow("cancelled") << false;
    QTest::newRow("printed to a PDF file") << true;
  }
  void printDialog() {
    QFETCH(bool, accept);
    if (CurrentUrl() != PortalUrl("/start.html")) QVERIFY(Show(PortalUrl("/start.html")));
    const QString path = FFiles.filePath(QStringLiteral("printed-%1.pdf").arg(accept));
    const QStringList filesBefore = QDir::current().entryList(QDir::Files);
    bool seen = false;
    QElapsedTimer clock;
    clock.start();
    QTimer answer;
    connect(&answer, &QTimer::timeout, this, [&] {
      for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QPrintDialog*>(widget);
        if (!dialog || !dialog->isVisible()) continue;
        seen = true;
        dialog->printer()->setOutputFormat(QPrinter::PdfFormat);
        dialog->printer()->setOutputFileName(path);
        if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("filename"))) name->setText(path);
        accept ? dialog->accept() : dialog->reject();
      }
      // Never hang on a dialog nobody answers.
      if (clock.elapsed() > kTimeoutMs) CloseDialogs();
    });
    answer.start(100);
    FForm->actPrint->Execute();  // returns once the dialog has closed
    answer.stop();
    QVERIFY2(seen, "no print dialog");
    if (accept) {
      QVERIFY2(RunUntil([&] { return QFileInfo(path).size() > 0; }, kTimeoutMs), qPrintable(path));
      QFile file(path);
      QVERIFY(RunUntil([&] {
        return file.open(QIODevice::ReadOnly) && file.read(5) == "%PDF-" && (file.close(), true);
      }, kTimeoutMs));
    } else {
      RunFor(1500);
      QVERIFY(!QFile::exists(path));
      QCOMPARE(QDir::current().entryList(QDir::Files), filesBefore);
    }
    QCOMPARE(Evaluate(QStringLiteral("location.pathname")).toString(), QStringLiteral("/start.html"));
  }

  // The two fixed addresses load as configured: the request reaches their host.
  void fixedAddresses_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("url");
    QTest::newRow("Documentation") << "actDoc" << QUESSEL_DOC_URL;
    QTest::newRow("Google group") << "actGroup" << QUESSEL_GROUP_URL;
  }
  void fixedAddresses() {
    QFETCH(QString, command);
    QFETCH(QString, url);
    const QUrl address(url);
    FixtureServer& server = ServerFor(address);
    QVERIFY(Show(PortalUrl("/start.html")));
    const qsizetype before = server.requestsFor(address.path()).size();
    QVERIFY(Run(command == u"actDoc" ? FForm->actDoc : FForm->actGroup, url));
    const QList<FixtureRequest> requests = server.requestsFor(address.path());
    QCOMPARE(requests.size(), before + 1);
    QCOMPARE(QString::fromLatin1(requests.last().host), address.host());
    QCOMPARE(requests.last().query, address.query());
    QCOMPARE(Evaluate(QStringLiteral("document.title")).toString(), command);
  }

  // "local://c/" names the root folder: its listing names every entry there.
  void fileSchemeListsTheRootFolder() {
    QVERIFY(Show(PortalUrl("/start.html")));
    QVERIFY(FForm->actFileScheme->Execute());
    QVERIFY(RunUntil([&] { return CurrentUrl() == u"local://c/"; }, kTimeoutMs));
    QStringList expected = QDir(QStringLiteral("/")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot |
                                                               QDir::Hidden | QDir::System);
    expected.sort();
    QStringList links;
    const bool listed = RunUntil([&] {
      links = Evaluate(QStringLiteral("[...document.querySelectorAll('a')].map(a => a.textContent.replace(/\\/$/, ''))"))
                  .toStringList();
      links.sort();
      return links == expected;
    }, kTimeoutMs);
    QVERIFY2(listed, qPrintable(links.join(u' ') + u'\n' + expected.join(u' ')));
    // The load ends: the reload command goes back to "R".
    QVERIFY(RunUntil([&] { return !FForm->Loading(); }, kTimeoutMs));
  }

  // Last: the window goes while the tools are open and a source and a text request are still
  // on their way; the engine's views go with it and the late content finds no window.
  void windowGoesWithToolsOpenAndRequestsPending() {
    QVERIFY(Show(PortalUrl("/markup.html")));
    if (!FForm->actDevTool->isChecked()) QVERIFY(FForm->actDevTool->Execute());
    QPointer<QWidget> tools = FForm->DevTools->HostedWindow();
    QPointer<QWidget> view = PageProbe::ViewOf(Browser());
    QVERIFY(tools && view);
    QVERIFY(FForm->actGetSource->Execute());
    QVERIFY(FForm->actGetText->Execute());
    FForm.reset();
    QVERIFY(!MainForm());
    QVERIFY(RunUntil([&] { return tools.isNull() && view.isNull(); }, kTimeoutMs));
    RunFor(kQuietMs);
  }
};

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--type=", 7) == 0)
      return RunEngineTest(argc, argv, [](int, char**) { return 0; });

  // Another program's engine on the DevTools port would keep this one's off it.
  for (int waited = 0; !ListeningSockets::owners(CdpClient::kPort).isEmpty() && waited < 120; ++waited)
    std::this_thread::sleep_for(std::chrono::seconds(1));
  GPortalPort = E2e::freeLoopbackPort();
  GTlsPort = E2e::freeLoopbackPort();
  for (int tries = 0; GTlsPort == GPortalPort && tries < 10; ++tries) GTlsPort = E2e::freeLoopbackPort();
  if (GPortalPort == 0 || GTlsPort == 0 || GTlsPort == GPortalPort) {
    std::fprintf(stderr, "no free loopback ports for the fixtures\n");
    return 1;
  }
  QString rules = E2e::hostResolverRules(GPortalPort);
  for (const char* address : {QUESSEL_DOC_URL, QUESSEL_GROUP_URL}) {
    const QUrl url(QString::fromUtf8(address));
    rules += QStringLiteral(", MAP %1 127.0.0.1:%2")
                 .arg(url.host())
                 .arg(url.scheme() == u"https" ? GTlsPort : GPortalPort);
  }
  std::vector<std::string> arguments(argv, argv + argc);
  arguments.push_back(rules.toStdString());
  // The TLS fixture's certificate is made at test time; no authority vouches for it.
  arguments.emplace_back("--ignore-certificate-errors");
  std::vector<char*> pointers;
  for (std::string& argument : arguments) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  return RunEngineTest(int(pointers.size()) - 1, pointers.data(), [](int testArgc, char** testArgv) {
    TestCommands test;
    return QTest::qExec(&test, testArgc, testArgv);
  });
}

#include "TestCommands.moc"
