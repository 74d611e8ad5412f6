/*
 * Starts two loopback fixture servers, one plain and one with TLS, then one main window that all
 * test cases share, and supplies the helpers those cases use to drive it. A case triggers a load,
 * script or pop-up, then pumps events through RunUntil until the window's event log or the widget
 * list shows the result. Because window, servers and log outlive a case, cleanup closes leftovers
 * and empties the log before the next one. The helpers need the window and log that initTestCase
 * creates.
 */
#include "TestEvents.h"

#include <algorithm>
#include <memory>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "E2eEnvironment.h"
#include "MappedEngineTestMain.h"
#include "RunUntil.h"
#include "WindowEventLog.h"
#include "components/TChromium.h"
#include "ui/TMainForm.h"

namespace {

constexpr int kTimeoutMs = 20000;

const QByteArray kLoginPage =
    "<!DOCTYPE html><title>Login</title><p>Sign in, please.</p>";

}  // namespace

TestEvents::TestEvents(quint16 port) : FPort(port) {}

TestEvents::~TestEvents() = default;

QString TestEvents::Url(const QString& path) const {
  // The URL carries no port of its own, and path must bring its leading slash, as in
  // "/report.pdf".
  return QStringLiteral("http://%1%2").arg(E2e::portalHost(), path);
}

QString TestEvents::TlsUrl(const QString& path) const { return FTls.origin() + path; }

QString TestEvents::LoginUrl() const { return Url(QStringLiteral("/tulma/barex/Login.aspx")); }

QWebEngineView* TestEvents::MainView() const {
  // Null when the hosted window is missing or is not an engine view; initTestCase checks this once
  // for the cases that follow.
  return qobject_cast<QWebEngineView*>(FForm->crm->HostedWindow());
}

bool TestEvents::LoadAndWait(const QString& url) {
  const int id = FForm->crm->BrowserId();
  // Cleared before the load starts, so that an earlier load end for the same url cannot satisfy
  // the wait.
  FLog->clear();
  FForm->crm->Load(url);
  const bool ended = RunUntil(
      [&] {
        return FLog->contains([&](const WindowEvent& e) {
          // The browser id keeps a pop-up's load end from counting. The address must match url
          // exactly; a load that ends elsewhere runs into the timeout and returns false.
          return e.kind == u"loadend" && e.browserId == id && e.address == url;
        });
      },
      kTimeoutMs);
  if (!ended) qWarning().noquote() << "no load end for" << url << '\n' << FLog->describe();
  return ended;
}

QVariant TestEvents::RunScript(QWebEngineView* view, const QString& script) {
  // The answer may come after we stopped waiting (or when the page goes): it must find its
  // place still there.
  struct Answer {
    QVariant value;
    bool done = false;
  };
  auto answer = std::make_shared<Answer>();
  view->page()->runJavaScript(script, [answer](const QVariant& value) {
    answer->value = value;
    answer->done = true;
  });
  if (!RunUntil([&] { return answer->done; }, kTimeoutMs)) qWarning() << "no answer to" << script;
  // After a timeout this is still an invalid QVariant, so callers that need to tell an answer from
  // none let their script end in a value such as true.
  return answer->value;
}

QList<QWebEngineView*> TestEvents::PopupViews() const {
  QList<QWebEngineView*> views;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* view = qobject_cast<QWebEngineView*>(widget);
    if (view && view->isVisible() && view != MainView()) views << view;
  }
  return views;
}

QWebEngineView* TestEvents::OpenPopup(const std::function<void()>& trigger) {
  // Pop-ups already open are remembered first, so only a view that becomes visible after the
  // trigger counts as new.
  const QList<QWebEngineView*> before = PopupViews();
  trigger();
  QWebEngineView* popup = nullptr;
  (void)RunUntil(
      [&] {
        for (QWebEngineView* view : PopupViews())
          if (!before.contains(view)) popup = view;
        return popup != nullptr;
      },
      kTimeoutMs);
  return popup;
}

QWebEngineView* TestEvents::OpenPopup(const QString& url) {
  return OpenPopup([&] {
    // The url lands inside a single-quoted script string, so it must not contain a single quote.
    RunScript(MainView(), QStringLiteral("window.open('%1'); true").arg(url));
  });
}

QList<QWidget*> TestEvents::VisibleDialogs() const {
  QList<QWidget*> dialogs;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (!widget->isVisible() || widget == FForm.get()) continue;
    if (qobject_cast<QWebEngineView*>(widget)) continue;
    dialogs << widget;
  }
  return dialogs;
}

void TestEvents::RemoveProgramFolderDownloads() {
  const QDir folder(QCoreApplication::applicationDirPath());
  // The wildcards also catch renamed copies: "report (1).pdf" matches the first, a name with a
  // prefix before "x.sh" the second.
  for (const QString& name : folder.entryList({QStringLiteral("report*.pdf"), QStringLiteral("*x.sh*")},
                                              QDir::Files))
    QFile::remove(folder.filePath(name));
}

void TestEvents::initTestCase() {
  QVERIFY2(E2e::displayProblem().isEmpty(), qPrintable(E2e::displayProblem()));
  QVERIFY2(FServer.listen(FPort), qPrintable(FServer.errorString()));
  QVERIFY2(FCertificate.generate({QStringLiteral("127.0.0.1")}), qPrintable(FCertificate.errorString()));
  QVERIFY2(FTls.listenTls(FCertificate), qPrintable(FTls.errorString()));
  // Must be in place before the window is built, since the window loads this page by itself at
  // start.
  FServer.route(QStringLiteral("/tulma/barex/Login.aspx"), FixtureRoute::html(kLoginPage));
  RemoveProgramFolderDownloads();

  FForm = std::make_unique<TMainForm>();
  // The log reads the address box from the first event on.
  FForm->EnsureLateParts();
  // Connected after the window's handlers, before the first event is pumped.
  FLog = new WindowEventLog(FForm.get());
  FForm->show();
  QVERIFY(QTest::qWaitForWindowExposed(FForm.get()));
  QVERIFY(FForm->crm->BrowserId() != 0);
  QVERIFY(MainView());
  // No load was requested here: this waits for the window's own first load, whose address is
  // checked below.
  QVERIFY2(RunUntil([&] { return !FLog->eventsOf("loadend").isEmpty(); }, kTimeoutMs),
           qPrintable(FLog->describe()));
  QVERIFY(!FForm->Loading());
  QCOMPARE(FForm->edAddress->text(), LoginUrl());
}

void TestEvents::cleanupTestCase() {
  RemoveProgramFolderDownloads();
  // The log is destroyed along with the window, so FLog must not be used after this.
  FForm.reset();
  // Lets the closing browser go before the engine shuts down.
  RunFor(200);
}

// Nothing a case opened outlives it: menus, dialogs, pop-ups.
void TestEvents::cleanup() {
  while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
  for (QWidget* dialog : VisibleDialogs()) dialog->close();
  for (QWebEngineView* view : PopupViews()) view->close();
  (void)RunUntil([&] { return PopupViews().isEmpty(); }, 5000);
  // Emptied last, so events caused by the closing above don't reach the next case.
  FLog->clear();
}

QUESSEL_MAPPED_ENGINE_TEST_MAIN(TestEvents, QStringLiteral("home"), QStringLiteral("homes"),
                                QStringLiteral("home.example"))
