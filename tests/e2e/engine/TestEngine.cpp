// The engine library on the real Qt WebEngine, inside the test process: loads and their events,
// the engine's processes, pop-ups, requests, context menus, downloads, certificate errors,
// generated pages, resource handlers and closing. (DevTools and the cache are the devtools
// test's, the local scheme's isolation the localscheme test's, zoom the commands test's.)
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPointer>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "E2eEnvironment.h"
#include "quessel_config.h"
#include "EngineTestClient.h"
#include "EngineString.h"
#include "EngineTestMain.h"
#include "FixtureCertificate.h"
#include "FixtureServer.h"
#include "ProcessInfo.h"
#include "ScriptedResourceHandler.h"
#include "app/CefWrappers.h"

namespace {

constexpr int kTimeoutMs = 20000;



// Shows `pane` at a docked DevTools pane's size; the window info of a child filling it.
CefWindowInfo showPane(QWidget& pane) {
  pane.resize(600, 200);
  const CefWindowInfo info = InfoFilling(pane);
  pane.show();
  return info;
}

QWebEngineView* viewOf(CefRefPtr<CefBrowser> browser) {
  return static_cast<QWebEngineView*>(
      static_cast<QWidget*>(browser->GetHost()->GetWindowHandle()));
}

QVariant runScript(CefRefPtr<CefBrowser> browser, const QString& script) {
  QVariant result;
  bool done = false;
  viewOf(browser)->page()->runJavaScript(script, [&](const QVariant& v) {
    result = v;
    done = true;
  });
  pumpUntil([&] { return done; });
  return result;
}

}  // namespace

class TestEngine : public QObject {
  Q_OBJECT

 private:
  FixtureServer FServer;
  QTemporaryDir FFiles;
  QWidget FWindow;  // the program's view widget: the browsers' parent
  CefRefPtr<EngineTestClient> FClient;
  CefRefPtr<CefBrowser> FBrowser;

  QString Url(const QString& path) const { return FServer.origin() + path; }
  // The local file's address under the local scheme (host "c" names the root folder).
  QString LocalUrl(const QString& name) const { return QStringLiteral("local://c") + FFiles.filePath(name); }

  CefRefPtr<CefBrowser> NewBrowser(CefRefPtr<EngineTestClient> client, const QString& url = {}) {
    return CreateBrowserIn(FWindow, client, url);
  }

  QString TitleEvent(CefRefPtr<CefBrowser> browser, const QString& title) const {
    return QStringLiteral("title %1 %2").arg(browser->GetIdentifier()).arg(title);
  }

  // Right-clicks the shared browser at point until a menu opens (the page's input may not be
  // ready right after a load) and closes it again.
  bool OpenAndCloseMenuAt(const QPoint& point, int attempts) {
    QWebEngineView* view = viewOf(FBrowser);
    QWidget* target = view->focusProxy() ? view->focusProxy() : view;
    for (int attempt = 0; attempt < attempts; ++attempt) {
      QTest::mouseClick(target, Qt::RightButton, {}, point);
      if (pumpUntil([&] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }, 3000)) {
        QApplication::activePopupWidget()->close();
        return pumpUntil([&] { return !QApplication::activePopupWidget(); }, 3000);
      }
    }
    return false;
  }

  // Loads url in the shared browser and waits for the end of its load.
  bool Load(const QString& url) {
    FClient->Events.clear();
    FBrowser->GetMainFrame()->LoadURL(toCef(url));
    const QString end = QStringLiteral("loadend %1 ").arg(FBrowser->GetIdentifier());
    const bool ended = pumpUntil([&] {
      return std::any_of(FClient->Events.begin(), FClient->Events.end(),
                         [&](const QString& e) { return e.startsWith(end); });
    });
    if (!ended) qWarning().noquote() << "no load end for" << url << "\n" << FClient->Events.join('\n');
    return ended;
  }

 private slots:
  void initTestCase() {
    QVERIFY2(E2e::displayProblem().isEmpty(), qPrintable(E2e::displayProblem()));
    QVERIFY(FFiles.isValid());
    QVERIFY(FServer.listen());
    FServer.route("/page.html", FixtureRoute::html("<!DOCTYPE html><title>First</title><p>hello"));
    FServer.route("/second.html", FixtureRoute::html("<!DOCTYPE html><title>Second</title>"));
    FServer.route("/agent.html", FixtureRoute::html("<!DOCTYPE html><title>Agent</title>"));
    FServer.route("/popup.html",
                  FixtureRoute::html("<!DOCTYPE html><title>Opener</title>"
                                     "<script>window.open('/second.html')</script>"));
    FServer.route("/rewrite.html",
                  FixtureRoute::html("<!DOCTYPE html><title>Rewrite</title>"
                                     "<img src='http://home/a/b?c=1'><img src='/blocked.png'>"
                                     "<img src='http://homes/x.png'>"));
    FServer.route("/menu.html", FixtureRoute::html("<!DOCTYPE html><title>Menu</title>"
                                                   "<body style='height:100vh'>text"));
    // The top left corner keeps its context menu to itself.
    FServer.route("/quiet.html",
                  FixtureRoute::html("<!DOCTYPE html><title>Quiet</title><body style='height:100vh'>"
                                     "<div style='position:absolute;left:0;top:0;width:300px;"
                                     "height:300px' oncontextmenu='event.preventDefault()'>quiet"
                                     "</div>text"));
    FixtureRoute report = FixtureRoute::withType("application/pdf", "%PDF-1.4 report body");
    report.headers << std::pair<QByteArray, QByteArray>("Content-Disposition",
                                                        "attachment; filename=\"report.pdf\"");
    FServer.route("/report.pdf", report);

    // A local page, served by the local scheme's files.
    QFile frame(FFiles.filePath("leak.html"));
    QVERIFY(frame.open(QIODevice::WriteOnly));
    frame.write("<!DOCTYPE html><title>Local page</title><script>parent.postMessage('leaked-frame', '*')</script>");
    frame.close();

    // Requests to this host go to handlers scripted by path; other local addresses are files.
    QVERIFY(CefRegisterSchemeHandlerFactory(u"local", u"scripted.test",
                                            ScriptedResourceHandler::Factory()));

    FWindow.resize(900, 700);
    FWindow.show();
    QVERIFY(QTest::qWaitForWindowExposed(&FWindow));
    FClient = new EngineTestClient;
    FBrowser = NewBrowser(FClient);
    QVERIFY(FBrowser);
  }

  void cleanupTestCase() {
    if (FBrowser) FBrowser->GetHost()->CloseBrowser(true);
    pumpUntil([&] { return !FClient->EventsOf("closed").isEmpty(); }, 5000);
    FBrowser = nullptr;
  }

  void browserIsAChildViewCoveringTheRect() {
    QWebEngineView* view = viewOf(FBrowser);
    QVERIFY(view);
    QCOMPARE(view->parentWidget(), &FWindow);
    QCOMPARE(view->geometry(), QRect(0, 0, 900, 700));
    QVERIFY(view->isVisible());
    QVERIFY(FBrowser->GetIdentifier() > 0);
    QVERIFY(!FBrowser->IsPopup());
    QVERIFY(FBrowser->GetMainFrame()->IsMain());
  }

  // Notifications wait for the work pump: nothing reaches the client from Qt's events alone.
  void loadEventsArriveOnlyThroughThePump() {
    FClient->Events.clear();
    QSignalSpy finished(viewOf(FBrowser)->page(), &QWebEnginePage::loadFinished);
    FBrowser->GetMainFrame()->LoadURL(toCef(Url("/page.html")));
    QVERIFY(finished.wait(kTimeoutMs));
    QTest::qWait(200);
    // Resource requests are answered at once; everything else waits for the pump.
    const QStringList early = FClient->Events.filter(QRegularExpression("^(?!request )"));
    QVERIFY2(early.isEmpty(), qPrintable(early.join('\n')));

    CefDoMessageLoopWork();
    const QString id = QString::number(FBrowser->GetIdentifier());
    const QStringList events = FClient->Events;
    const int start = events.indexOf("loadstart " + id + " main");
    const int address = events.indexOf("address " + id + " " + Url("/page.html"));
    const int title = events.indexOf("title " + id + " First");
    const int end = events.indexOf("loadend " + id + " 200");
    QVERIFY2(start >= 0 && address >= 0 && title >= 0 && end >= 0, qPrintable(events.join('\n')));
    QVERIFY(start < end);
    QCOMPARE(toQt(FBrowser->GetMainFrame()->GetURL()), Url("/page.html"));
    QVERIFY(!FBrowser->IsLoading());
  }

  // Under Xvfb OpenGL is Mesa's llvmpipe: the engine's start has chosen Qt Quick's software
  // renderer for the pages, which holds tens of MiB less than copying frames through it.
  void pagesAreDrawnInSoftwareWhereOpenGLIsSoftware() {
    QOpenGLContext* shared = QOpenGLContext::globalShareContext();
    QVERIFY(shared);
    QOffscreenSurface surface;
    surface.setFormat(shared->format());
    surface.create();
    QVERIFY(shared->makeCurrent(&surface));
    const QByteArray renderer(reinterpret_cast<const char*>(shared->functions()->glGetString(GL_RENDERER)));
    shared->doneCurrent();
    if (!renderer.contains("llvmpipe")) QSKIP(qPrintable("OpenGL here is " + renderer));
    // The scene the view draws its page with (its focus proxy), once it shows a page.
    QWebEngineView* view = viewOf(FBrowser);
    QSignalSpy finished(view->page(), &QWebEnginePage::loadFinished);
    FBrowser->GetMainFrame()->LoadURL(toCef(Url("/page.html")));
    QVERIFY(finished.wait(kTimeoutMs));
    auto* scene = qobject_cast<QQuickWidget*>(view->focusProxy());
    QVERIFY(scene && scene->quickWindow()->rendererInterface());
    QCOMPARE(scene->quickWindow()->rendererInterface()->graphicsApi(), QSGRendererInterface::Software);
  }

  void loadEndCarriesTheHttpStatus_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::newRow("found") << "/second.html" << 200;
    QTest::newRow("not found, with a page") << "/missing.html" << 404;
  }
  void loadEndCarriesTheHttpStatus() {
    QFETCH(QString, path);
    QFETCH(int, status);
    QVERIFY(Load(Url(path)));
    QVERIFY2(FClient->Events.contains(QStringLiteral("loadend %1 %2").arg(FBrowser->GetIdentifier()).arg(status)),
             qPrintable(FClient->Events.join('\n')));
  }

  // Every engine process is this test executable, started with a role switch; renderers are
  // forked from its zygote and keep the zygote's command line.
  void engineProcessesRunThisExecutable() {
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    const QList<ProcessInfo> run = ProcessInfo::runOf(QCoreApplication::applicationPid());
    QList<qint64> zygotes;
    int forked = 0;
    for (const ProcessInfo& p : run) {
      if (p.pid == QCoreApplication::applicationPid()) continue;
      QCOMPARE(p.executable, self);
      if (p.arguments.join(u' ').contains(QLatin1String("--type=zygote"))) zygotes << p.pid;
    }
    for (const ProcessInfo& p : run)
      if (zygotes.contains(p.parent)) ++forked;
    QVERIFY2(!zygotes.isEmpty() && forked > 0, qPrintable(QString::number(run.size())));
  }

  // The command line reaches Chromium unchanged, an argument with blanks in one piece.
  void commandLineReachesChromium() {
    QFile commandLine("/proc/self/cmdline");
    QVERIFY(commandLine.open(QIODevice::ReadOnly));
    if (!commandLine.readAll().contains("--host-resolver-rules=MAP engine.test 127.0.0.1"))
      QSKIP("run without the switch --host-resolver-rules=\"MAP engine.test 127.0.0.1\"");
    QVERIFY(Load(QStringLiteral("http://engine.test:%1/page.html").arg(FServer.port())));
    QVERIFY2(FClient->Events.contains(QStringLiteral("title %1 First").arg(FBrowser->GetIdentifier())),
             qPrintable(FClient->Events.join('\n')));
  }

  // A shown string is served again while its page may ask for it, and no longer after that;
  // under a factory's scheme it stands in for the resource once only.
  void stringsLastWhileTheirPageCanAskForThem_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("then");
    QTest::addColumn<QString>("title");  // after then; empty: the string must not show
    QTest::newRow("factory's scheme, reloaded") << LocalUrl("leak.html") << "reload" << "Local page";
    QTest::newRow("own scheme, back again") << "source://kept" << "back" << "Shown string";
    QTest::newRow("own scheme, its browser gone") << "source://gone" << "close" << "";
  }
  void stringsLastWhileTheirPageCanAskForThem() {
    QFETCH(QString, url);
    QFETCH(QString, then);
    QFETCH(QString, title);
    const QString string = QStringLiteral("<!DOCTYPE html><title>Shown string</title>");
    CefRefPtr<EngineTestClient> client = then == u"close" ? new EngineTestClient : FClient.get();
    CefRefPtr<CefBrowser> browser = then == u"close" ? NewBrowser(client) : FBrowser;
    client->Events.clear();
    browser->GetMainFrame()->LoadString(toCef(string), toCef(url));
    // The load has ended too: a navigation that starts while it still runs may take its place in
    // the history (Qt 6.8 does), and then there is nothing to go back to.
    QVERIFY(pumpUntil([&] {
      return client->Events.contains(TitleEvent(browser, "Shown string")) &&
             !client->EventsOf("loadend").isEmpty();
    }));

    if (then == u"close") {
      const QString closed = QStringLiteral("closed %1").arg(browser->GetIdentifier());
      browser->GetHost()->CloseBrowser(true);
      QVERIFY(pumpUntil([&] { return client->Events.contains(closed); }));
      FClient->Events.clear();
      FBrowser->GetMainFrame()->LoadURL(toCef(url));
      QVERIFY(pumpUntil([&] {
        return !FClient->EventsOf("loadend").isEmpty() || !FClient->EventsOf("loaderror").isEmpty();
      }));
      QTest::qWait(300);
      CefDoMessageLoopWork();
      QVERIFY2(!FClient->Events.contains(TitleEvent(FBrowser, "Shown string")),
               qPrintable(FClient->Events.join('\n')));
      return;
    }
    if (then == u"back") {
      QVERIFY(Load(Url("/page.html")));
      FClient->Events.clear();
      FBrowser->GoBack();
    } else {
      FClient->Events.clear();
      FBrowser->Reload();
    }
    QVERIFY2(pumpUntil([&] { return FClient->Events.contains(TitleEvent(FBrowser, title)); }),
             qPrintable(FClient->Events.join('\n')));
  }

  // Resource handlers that answer at once, later (on the main thread or from another one), by
  // a redirect, never (ended by stopping or by navigating away) or failing in the body (the load
  // fails, it does not hang): the page shows what they
  // answer, a request left behind is cancelled, and every handler call is made on the main
  // thread.
  void resourceHandlerAnswers_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("then");   // "wait", "fail", "stop" or "leave" (load another page)
    QTest::addColumn<QString>("title");  // shown in the end; empty: none expected
    QTest::newRow("at once") << "/now" << "wait" << "now";
    QTest::newRow("later, on the main thread") << "/late" << "wait" << "late";
    QTest::newRow("later, from another thread") << "/thread" << "wait" << "thread";
    QTest::newRow("redirect") << "/redirect" << "wait" << "now";
    QTest::newRow("no headers, stopped") << "/pending" << "stop" << "";
    QTest::newRow("no headers, left") << "/pending" << "leave" << "";
    QTest::newRow("no body, left") << "/stalled" << "leave" << "";
    QTest::newRow("failing body") << "/failing" << "fail" << "";
  }
  void resourceHandlerAnswers() {
    QFETCH(QString, path);
    QFETCH(QString, then);
    QFETCH(QString, title);
    ScriptedResourceHandler::ClearCalls();
    FClient->Events.clear();
    FBrowser->GetMainFrame()->LoadURL(toCef("local://scripted.test" + path));
    if (then == u"fail") {
      // The load fails instead of waiting for a body that never comes.
      const QString failed = QStringLiteral("loaderror %1 ").arg(FBrowser->GetIdentifier());
      QVERIFY2(pumpUntil([&] { return !FClient->Events.filter(failed).isEmpty(); }),
               qPrintable((FClient->Events + ScriptedResourceHandler::Calls()).join('\n')));
    } else if (then == u"wait") {
      QVERIFY2(pumpUntil([&] { return FClient->Events.contains(TitleEvent(FBrowser, title)); }),
               qPrintable((FClient->Events + ScriptedResourceHandler::Calls()).join('\n')));
    } else {
      // Cancelled once the handler has been asked and has not answered.
      const QString waiting = path + (path == u"/pending" ? " request main" : " read main");
      QVERIFY(pumpUntil([&] { return ScriptedResourceHandler::Calls().contains(waiting); }));
      QTest::qWait(200);
      if (then == u"stop")
        FBrowser->StopLoad();
      else
        QVERIFY(Load(Url("/page.html")));
      QVERIFY2(pumpUntil([&] { return ScriptedResourceHandler::Calls().contains(path + " cancel main"); }),
               qPrintable(ScriptedResourceHandler::Calls().join('\n')));
    }
    const QStringList calls = ScriptedResourceHandler::Calls();
    QVERIFY2(calls.filter(QRegularExpression(" other$")).isEmpty(), qPrintable(calls.join('\n')));
  }

  void popupOpensABrowserOfItsOwn() {
    FClient->Created.clear();
    QVERIFY(Load(Url("/popup.html")));
    QVERIFY(pumpUntil([&] { return !FClient->Created.empty(); }));
    CefRefPtr<CefBrowser> popup = FClient->Created.front();
    QVERIFY(popup->IsPopup());
    QVERIFY(popup->GetIdentifier() != FBrowser->GetIdentifier());
    QVERIFY(FClient->Events.contains(QStringLiteral("popup %1 %2").arg(FBrowser->GetIdentifier()).arg(Url("/second.html"))));
    const QString id = QString::number(popup->GetIdentifier());
    QVERIFY(pumpUntil([&] { return FClient->Events.contains("title " + id + " Second"); }));
    QVERIFY(viewOf(popup)->isWindow());
    popup->GetHost()->CloseBrowser(true);
    QVERIFY(pumpUntil([&] { return FClient->Events.contains("closed " + id); }));
  }

  void refusedPopupOpensNothing() {
    FClient->RefusePopups = true;
    FClient->Created.clear();
    QVERIFY(Load(Url("/popup.html")));
    QVERIFY(pumpUntil([&] { return !FClient->EventsOf("popup").isEmpty(); }));
    QTest::qWait(500);
    CefDoMessageLoopWork();
    FClient->RefusePopups = false;
    QVERIFY(FClient->Created.empty());
  }

  void requestsCanBeRewrittenOrBlocked() {
    FServer.clearLog();
    FClient->RewriteHost = "home";
    FClient->RewriteTarget = QStringLiteral("127.0.0.1:%1").arg(FServer.port());
    QVERIFY(Load(Url("/rewrite.html")));
    QVERIFY(pumpUntil([&] { return !FServer.requestsFor("/a/b").isEmpty(); }));
    FClient->RewriteHost.clear();
    QCOMPARE(FServer.requestsFor("/a/b").first().query, QString("c=1"));
    QVERIFY(FServer.requestsFor("/blocked.png").isEmpty());
    QVERIFY(FClient->Events.filter(QRegularExpression("^request \\d+ 4 http://home/a/b\\?c=1$")).size() == 1);
    QVERIFY(FClient->Events.filter(QRegularExpression("^request \\d+ 0 .*/rewrite.html$")).size() == 1);
  }

  void contextMenuIsEditedBeforeItIsShown() {
    QVERIFY(Load(Url("/menu.html")));
    FClient->MenuIndexToRemove = 4;
    QWebEngineView* view = viewOf(FBrowser);
    QWidget* target = view->focusProxy() ? view->focusProxy() : view;
    // The page's input may not be ready right after the load: click again until a menu opens.
    bool opened = false;
    for (int attempt = 0; attempt < 5 && !opened; ++attempt) {
      QTest::mouseClick(target, Qt::RightButton, {}, QPoint(50, 50));
      opened = pumpUntil([&] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }, 3000);
    }
    QVERIFY(opened);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QVERIFY2(FClient->MenuCountSeen >= 5, qPrintable(FClient->MenuLabelsSeen.join('|')));
    QCOMPARE(menu->actions().size(), FClient->MenuCountSeen - 1);
    QVERIFY(FClient->Events.contains("menu 50 50"));
    // The first enabled command goes to the client, which handles it.
    QAction* first = nullptr;
    for (QAction* a : menu->actions())
      if (!a->isSeparator() && a->isEnabled() && !first) first = a;
    QVERIFY(first);
    const int commandId = first->data().toInt();
    first->trigger();
    menu->close();
    // The command reaches the client once the menu is done with the click.
    QVERIFY(pumpUntil([&] { return FClient->Events.contains(QStringLiteral("command %1").arg(commandId)); }));
    FClient->MenuIndexToRemove = -1;
  }

  // Inspecting an element right-clicks it for the engine; where the page keeps that menu to
  // itself, the user's next right-click still opens the menu.
  void inspectLeavesTheNextMenuToTheUser() {
    QVERIFY(Load(Url("/quiet.html")));
    QVERIFY(OpenAndCloseMenuAt(QPoint(600, 50), 5));
    QWidget pane;
    const CefWindowInfo info = showPane(pane);
    const CefPoint quiet{50, 50};
    FBrowser->GetHost()->ShowDevTools(info, new EngineTestClient, CefBrowserSettings(), &quiet);
    QTest::qWait(500);
    FClient->Events.clear();
    const bool opened = OpenAndCloseMenuAt(QPoint(600, 60), 1);
    FBrowser->GetHost()->CloseDevTools();
    QVERIFY2(opened, qPrintable(FClient->Events.join('\n')));
    QVERIFY(FClient->Events.contains("menu 600 60"));
  }

  void downloadGoesToTheChosenPath() {
    const QString path = FFiles.filePath("report.pdf");
    FClient->DownloadPath = path;
    FClient->DownloadDialog = false;
    FClient->Events.clear();
    FBrowser->GetMainFrame()->LoadURL(toCef(Url("/report.pdf")));
    QVERIFY(pumpUntil([&] { return !FClient->EventsOf("progress").filter(" complete").isEmpty(); }));
    QVERIFY(FClient->Events.contains(QStringLiteral("download %1 report.pdf").arg(FBrowser->GetIdentifier())));
    QCOMPARE(FClient->EventsOf("progress").last(),
             QStringLiteral("progress %1 stopped 100 complete -").arg(FBrowser->GetIdentifier()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("%PDF-1.4 report body"));
  }

  void downloadDialogCancelSavesNothing() {
    const QString path = FFiles.filePath("cancelled.pdf");
    FClient->DownloadPath = path;
    FClient->DownloadDialog = true;
    QString proposed;
    // The save dialog runs inside the engine's call: answer it from a timer.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
      if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
        proposed = dialog->selectedFiles().value(0);
        dialog->reject();
      }
    });
    answer.start(50);
    FBrowser->GetMainFrame()->LoadURL(toCef(Url("/report.pdf")));
    QVERIFY(pumpUntil([&] { return !proposed.isEmpty(); }));
    answer.stop();
    QCOMPARE(proposed, path);
    QTest::qWait(300);
    QVERIFY(!QFile::exists(path));
    FClient->DownloadPath.clear();
    FClient->DownloadDialog = false;
  }

  void certificateErrorCancelsTheRequest() {
    FixtureCertificate certificate;
    QVERIFY2(certificate.generate(), qPrintable(certificate.errorString()));
    FixtureServer tls;
    QVERIFY(tls.listenTls(certificate));
    tls.route("/secure.html", FixtureRoute::html("<!DOCTYPE html><title>Secure</title>"));
    QVERIFY(Load(tls.origin() + "/secure.html"));
    QVERIFY2(!FClient->EventsOf("certificate").isEmpty(), qPrintable(FClient->Events.join('\n')));
    QVERIFY(!FClient->Events.contains(QStringLiteral("title %1 Secure").arg(FBrowser->GetIdentifier())));
    const auto requests = tls.requestsFor("/secure.html");
    QVERIFY(std::none_of(requests.begin(), requests.end(), [](const FixtureRequest& r) { return r.completed; }));
  }

  void devToolsOpenInTheGivenPane() {
    QWidget pane;
    CefWindowInfo info = showPane(pane);
    info.window_name = u"DevTools";
    CefRefPtr<EngineTestClient> toolsClient = new EngineTestClient;
    FBrowser->GetHost()->ShowDevTools(info, toolsClient, CefBrowserSettings(), nullptr);
    auto* tools = pane.findChild<QWebEngineView*>("DevTools");
    QVERIFY(tools);
    QCOMPARE(tools->geometry(), QRect(0, 0, 600, 200));
    QVERIFY(pumpUntil([&] { return tools->url().scheme() == "devtools"; }));
    FBrowser->GetHost()->CloseDevTools();
    QVERIFY(!pane.findChild<QWebEngineView*>("DevTools"));
  }

  void closedBrowserSendsNoMoreEvents() {
    CefRefPtr<EngineTestClient> client = new EngineTestClient;
    CefRefPtr<CefBrowser> browser = NewBrowser(client, Url("/page.html"));
    QVERIFY(browser);
    const QString id = QString::number(browser->GetIdentifier());
    QVERIFY(pumpUntil([&] { return client->Events.contains("loadend " + id + " 200"); }));
    QPointer<QWebEngineView> view = viewOf(browser);
    browser->GetHost()->CloseBrowser(false);
    QVERIFY(pumpUntil([&] { return view.isNull(); }));
    QVERIFY(pumpUntil([&] { return client->Events.contains("closed " + id); }));
    client->Events.clear();
    browser->Reload();
    browser->GetMainFrame();
    QTest::qWait(300);
    CefDoMessageLoopWork();
    QVERIFY2(client->Events.isEmpty(), qPrintable(client->Events.join('\n')));
  }

  void urlParts_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QStringList>("parts");  // scheme user password host port path query
    QTest::newRow("home with path and query")
        << "http://home/a/b?c=1" << true << QStringList{"http", "", "", "home", "", "/a/b", "c=1"};
    QTest::newRow("everything")
        << "https://u:p@Example.COM:8443/x%20y?q=a%26b" << true
        << QStringList{"https", "u", "p", "example.com", "8443", "/x%20y", "q=a%26b"};
    QTest::newRow("no path") << "http://home" << true << QStringList{"http", "", "", "home", "", "/", ""};
    QTest::newRow("local file") << "local://c/dir/name.txt" << true
                                << QStringList{"local", "", "", "c", "", "/dir/name.txt", ""};
    QTest::newRow("relative") << "a/b.html" << false << QStringList{};
    QTest::newRow("empty") << "" << false << QStringList{};
    QTest::newRow("blank in host") << "http://exa mple.com/" << false << QStringList{};
  }
  void urlParts() {
    QFETCH(QString, url);
    QFETCH(bool, valid);
    QFETCH(QStringList, parts);
    CefURLParts p;
    QCOMPARE(CefParseURL(toCef(url), p), valid);
    if (!valid) return;
    QCOMPARE((QStringList{toQt(p.scheme), toQt(p.username), toQt(p.password), toQt(p.host), toQt(p.port),
                          toQt(p.path), toQt(p.query)}),
             parts);
    // Built again from its parts (without the whole), then with another host.
    p.spec.clear();
    CefString built;
    QVERIFY(CefCreateURL(p, built));
    CefURLParts again;
    QVERIFY(CefParseURL(built, again));
    QCOMPARE(toQt(again.path), parts[5]);
    QCOMPARE(toQt(again.query), parts[6]);
    p.host = u"search.example";
    QVERIFY(CefCreateURL(p, built));
    QVERIFY(CefParseURL(built, again));
    QCOMPARE(toQt(again.host), QString("search.example"));
    QCOMPARE(toQt(again.port), parts[4]);
  }

  void createUrlNeedsAScheme() {
    CefURLParts p;
    p.host = u"home";
    CefString built;
    QVERIFY(!CefCreateURL(p, built));
  }
};

QUESSEL_ENGINE_TEST_MAIN(TestEngine)
#include "TestEngine.moc"
