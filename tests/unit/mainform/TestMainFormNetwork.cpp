// The window when a page cannot be reached: its own page and tries on a schedule, never a form
// sent twice, also when a render process ends on a form's answer or a reload is asked for; and
// a page that closes itself.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include "TestMainForm.h"
#include "components/TAction.h"
#include "components/TChromium.h"
#include "quessel_config.h"
#include "ui/TMainForm.h"
#include "app/TLockdownOptions.h"
#include "kiosk/TNetworkRetry.h"
#include "kiosk/TRetryPage.h"
#include "kiosk/TRetrySchedule.h"

namespace {

const QString kLogin = QStringLiteral("http://" QUESSEL_PORTAL_HOST "/tulma/barex/Login.aspx");
const QString kResults = QStringLiteral("http://" QUESSEL_PORTAL_HOST "/tulma/barex/Results.aspx");
const QString kRetryPage = QString::fromLatin1(TRetryPage::kUrl);

// The window with its browser (id 1) and a pop-up (id 2) reporting through the same client.
struct NetScene {
  std::unique_ptr<TMainForm> form;
  CefRefPtr<CefClient> client;
  CefRefPtr<FakeBrowser> own;
  CefRefPtr<FakeBrowser> popup;

  NetScene() {
    form = TestMainForm::MakeForm(FakeBrowserSetup{.id = 1});
    client = form->crm->Handler();
    own = FakeEngine::CreatedBrowser();
    popup = FakeEngine::MakeBrowser({.id = 2, .isPopup = true}, client);
    FakeEngine::ClearCalls();
  }
  CefRefPtr<FakeBrowser> Browser(const QString& which) const { return which == u"popup" ? popup : own; }
  // A main-frame request of the browser goes out.
  void Request(CefRefPtr<FakeBrowser> browser, const QString& url, const QString& method,
               cef_resource_type_t type = RT_MAIN_FRAME) {
    CefRefPtr<FakeRequest> request = new FakeRequest(url, method, type);
    FakeEngine::BeforeResourceLoad(client, browser.get(), browser->MainFrame.get(), request);
    FakeEngine::ClearCalls();
  }
  void Fail(CefRefPtr<FakeBrowser> browser, cef_errorcode_t code, const QString& url) {
    FakeEngine::LoadError(client, browser.get(), browser->MainFrame.get(), code, url);
  }
  TNetworkRetry& Retry() const { return *form->findChild<TNetworkRetry*>(); }
};

}  // namespace

// Network errors of either browser bring the retry page, whose first try comes after a second
// and loads what the user was going to, or the login page after a form; anything else is left
// to the engine's page.
void TestMainForm::unreachablePageIsRetried_data() {
  QTest::addColumn<QString>("browser");
  QTest::addColumn<int>("error");
  QTest::addColumn<QString>("method");
  QTest::addColumn<QString>("target");  // empty: no retry page
  const struct {
    const char* name;
    int error;
  } network[] = {{"name not resolved", ERR_NAME_NOT_RESOLVED},
                 {"connection refused", ERR_CONNECTION_REFUSED},
                 {"connection reset", ERR_CONNECTION_RESET},
                 {"connection timed out", ERR_CONNECTION_TIMED_OUT},
                 {"address unreachable", ERR_ADDRESS_UNREACHABLE},
                 {"network access denied", ERR_NETWORK_ACCESS_DENIED},
                 {"network disconnected", ERR_INTERNET_DISCONNECTED},
                 {"empty answer", ERR_EMPTY_RESPONSE},
                 {"garbage answer", ERR_INVALID_HTTP_RESPONSE},
                 {"answer with two lengths", ERR_RESPONSE_HEADERS_MULTIPLE_CONTENT_LENGTH},
                 {"answer cut off", ERR_CONTENT_LENGTH_MISMATCH}};
  for (const auto& row : network)
    QTest::newRow(row.name) << "own" << row.error << "GET" << kResults;
  QTest::newRow("a form's POST goes to the login page") << "own" << int(ERR_CONNECTION_REFUSED) << "POST" << kLogin;
  QTest::newRow("pop-up") << "popup" << int(ERR_CONNECTION_REFUSED) << "GET" << kResults;
  QTest::newRow("pop-up's POST") << "popup" << int(ERR_CONNECTION_RESET) << "POST" << kLogin;
  QTest::newRow("certificate error") << "own" << int(ERR_CERT_AUTHORITY_INVALID) << "GET" << "";
  QTest::newRow("aborted load") << "own" << int(ERR_ABORTED) << "GET" << "";
  QTest::newRow("blocked by the client") << "own" << -20 << "GET" << "";
  QTest::newRow("generic failure") << "own" << -2 << "POST" << "";
}
void TestMainForm::unreachablePageIsRetried() {
  QFETCH(QString, browser);
  QFETCH(int, error);
  QFETCH(QString, method);
  QFETCH(QString, target);
  NetScene s;
  CefRefPtr<FakeBrowser> b = s.Browser(browser);
  s.Request(b, kResults, method);
  s.Fail(b, error, kResults);
  if (target.isEmpty()) {
    QCOMPARE(Calls(), QStringList());
    QVERIFY(!s.Retry().InOutage(b->GetIdentifier()));
    return;
  }
  QCOMPARE(Calls(), QStringList{"LoadString(" + kRetryPage + ")"});
  QVERIFY(b->MainFrame->Content.contains(QStringLiteral("Try now")));
  QVERIFY(b->MainFrame->Content.contains(QStringLiteral("cannot be reached right now")));
  QCOMPARE(s.Retry().NextTryMs(b->GetIdentifier()), 1000);
  QCOMPARE(s.Retry().NextTryMs(b == s.own ? 2 : 1), -1);  // the other browser is left alone
  FakeEngine::ClearCalls();
  s.Retry().TryNow(b->GetIdentifier());
  QCOMPARE(Calls(), (QStringList{"GetMainFrame", "LoadURL(" + target + ")"}));
  // The pop-up stays open.
  QVERIFY(!Calls().contains(QStringLiteral("CloseBrowser(1)")));
}

// Each failed try waits longer, up to 30 s; the outage ends with the first answer of a server
// (an error status included), not with the retry page's own load or a load without answer.
void TestMainForm::retriesBackOffUntilAnAnswer() {
  NetScene s;
  s.Request(s.own, kLogin, QStringLiteral("GET"));
  QList<int> delays;
  for (int i = 0; i < 8; ++i) {
    s.Fail(s.own, ERR_CONNECTION_REFUSED, kLogin);
    FakeEngine::LoadEnd(s.client, s.own.get(), s.own->MainFrame.get(), 0);
    FakeEngine::LoadEnd(s.client, s.own.get(), s.own->MainFrame.get(), 200);  // the retry page
    delays << s.Retry().NextTryMs(1);
    s.Retry().TryNow(1);
  }
  QCOMPARE(delays, (QList<int>{1000, 2000, 4000, 8000, 16000, 30000, 30000, 30000}));
  QVERIFY(s.Retry().InOutage(1));
  FakeEngine::LoadEnd(s.client, s.own.get(), s.own->MainFrame.get(), 503);
  QVERIFY(!s.Retry().InOutage(1));
  QCOMPARE(s.Retry().NextTryMs(1), -1);
  // A new outage starts the schedule again.
  s.Fail(s.own, ERR_CONNECTION_REFUSED, kLogin);
  QCOMPARE(s.Retry().NextTryMs(1), 1000);
  // A try cancelled by another load keeps its place: with no try planned the page would stay.
  s.Retry().TryNow(1);
  FakeEngine::ClearCalls();
  s.Fail(s.own, ERR_ABORTED, kLogin);
  QCOMPARE(Calls(), QStringList());
  QCOMPARE(s.Retry().NextTryMs(1), 2000);
}

// A navigation elsewhere during an outage takes the place of the planned try: the try would
// otherwise load the old address over the new page. The retry page and the try itself keep it.
void TestMainForm::navigationElsewhereDropsThePlannedTry() {
  NetScene s;
  s.Fail(s.own, ERR_CONNECTION_REFUSED, kResults);
  s.Request(s.own, kRetryPage, QStringLiteral("GET"));
  s.Request(s.own, kResults, QStringLiteral("GET"));
  QCOMPARE(s.Retry().NextTryMs(1), 1000);
  s.Request(s.own, kLogin, QStringLiteral("GET"));
  QCOMPARE(s.Retry().NextTryMs(1), -1);
  QVERIFY(s.Retry().InOutage(1));
  // The try it cancelled plans nothing.
  s.Fail(s.own, ERR_ABORTED, kResults);
  QCOMPARE(s.Retry().NextTryMs(1), -1);
  s.own->MainFrame->Url = kLogin;
  FakeEngine::LoadEnd(s.client, s.own.get(), s.own->MainFrame.get(), 200);
  QVERIFY(!s.Retry().InOutage(1));
  // Had it failed too, the next try would be planned for the new address.
  s.Fail(s.own, ERR_CONNECTION_REFUSED, kResults);
  s.Request(s.own, kLogin, QStringLiteral("GET"));
  s.Fail(s.own, ERR_CONNECTION_REFUSED, kLogin);
  QVERIFY(s.Retry().NextTryMs(1) > 0);
  FakeEngine::ClearCalls();
  s.Retry().TryNow(1);
  QCOMPARE(Calls(), (QStringList{"GetMainFrame", "LoadURL(" + kLogin + ")"}));
  // A load the program asks for drops the planned try before its request is even made.
  s.Fail(s.own, ERR_CONNECTION_REFUSED, kLogin);
  QVERIFY(s.Retry().NextTryMs(1) > 0);
  s.form->crm->Load(kResults);
  QCOMPARE(s.Retry().NextTryMs(1), -1);
  s.Fail(s.own, ERR_ABORTED, kLogin);
  QCOMPARE(s.Retry().NextTryMs(1), -1);
}

// The system's network back: every waiting page is tried at once.
void TestMainForm::networkBackTriesAtOnce() {
  NetScene s;
  s.Fail(s.own, ERR_INTERNET_DISCONNECTED, kResults);
  s.Fail(s.popup, ERR_NAME_NOT_RESOLVED, kLogin);
  FakeEngine::ClearCalls();
  s.Retry().TryAllNow();
  QCOMPARE(Calls(), (QStringList{"GetMainFrame", "LoadURL(" + kResults + ")", "GetMainFrame",
                                 "LoadURL(" + kLogin + ")"}));
}

// "Try now" goes to an address of the program's own, which the program cancels and turns into
// the planned try: the page itself may not go to the portal from under its local scheme.
void TestMainForm::tryNowIsTheProgramsOwnLoad_data() {
  QTest::addColumn<QString>("browser");
  QTest::addColumn<bool>("outage");
  QTest::addColumn<QString>("url");
  QTest::addColumn<bool>("cancelled");
  QTest::addColumn<QStringList>("calls");
  const QString tryNow = QString::fromLatin1(TRetryPage::kTryNowUrl);
  const QStringList tried{"GetMainFrame", "LoadURL(" + kResults + ")"};
  QTest::newRow("window") << "own" << true << tryNow << true << tried;
  QTest::newRow("pop-up") << "popup" << true << tryNow << true << tried;
  QTest::newRow("outage over meanwhile") << "own" << false << tryNow << true << QStringList();
  QTest::newRow("any other address") << "own" << true << kLogin << false << QStringList();
  QTest::newRow("the retry page itself") << "own" << true << kRetryPage << false << QStringList();
}
void TestMainForm::tryNowIsTheProgramsOwnLoad() {
  QFETCH(QString, browser);
  QFETCH(bool, outage);
  QFETCH(QString, url);
  QFETCH(bool, cancelled);
  QFETCH(QStringList, calls);
  NetScene s;
  CefRefPtr<FakeBrowser> b = s.Browser(browser);
  if (outage) s.Fail(b, ERR_CONNECTION_REFUSED, kResults);
  FakeEngine::ClearCalls();
  QCOMPARE(FakeEngine::BeforeBrowse(s.client, b.get(), b->MainFrame.get(), url), cancelled);
  QVERIFY(Calls().filter(QStringLiteral("Load")).isEmpty());  // not from within the engine's question
  FakeEngine::ClearCalls();
  QCoreApplication::processEvents();
  QCOMPARE(Calls(), calls);
  if (!calls.isEmpty()) QCOMPARE(s.Retry().NextTryMs(b->GetIdentifier()), -1);
}

// The page says what happened and when the next try comes, under the window's caption; it
// names no address but the failed page's host.
void TestMainForm::retryPage() {
  const QString html = TRetryPage::Html(ERR_CONNECTION_REFUSED, kLogin, 16);
  QVERIFY(html.contains(QStringLiteral("Trying again in <span id=\"seconds\">16</span> s.")));
  QVERIFY(html.contains(QStringLiteral("portal.example cannot be reached right now: it refused the connection.")));
  QVERIFY(html.contains(QStringLiteral("<title>Quessel</title>")));
  QVERIFY(html.contains(QStringLiteral("location.replace(\"%1\")").arg(QLatin1String(TRetryPage::kTryNowUrl))));
  QVERIFY(!html.contains(QStringLiteral("/tulma/")));
}

void TestMainForm::retrySchedule() {
  TRetrySchedule schedule;
  QList<qint64> delays;
  for (int i = 0; i < 9; ++i) delays << schedule.Next();
  QCOMPARE(delays, (QList<qint64>{1000, 2000, 4000, 8000, 16000, 30000, 30000, 30000, 30000}));
  QCOMPARE(schedule.Tries(), 9);
}

// A render process that ends on a form's answer brings the login page, not the form again;
// any other page is reloaded as before. The entry on screen decides, not the latest request:
// a form whose answer was a download or no page at all left the page as it was.
void TestMainForm::crashAfterAFormLoadsTheLoginPage_data() {
  QTest::addColumn<bool>("formAnswer");  // the entry on screen holds a form's answer
  QTest::addColumn<QString>("method");   // of the latest main-frame request
  QTest::addColumn<QStringList>("calls");
  const QStringList login{"GetMainFrame", "LoadURL(" + kLogin + ")"};
  QTest::newRow("form's answer") << true << "POST" << login;
  QTest::newRow("form's answer, then a request by GET that brought no page") << true << "GET" << login;
  QTest::newRow("page by GET") << false << "GET" << QStringList{"Reload"};
  QTest::newRow("a form that brought no page (download, empty answer)") << false << "POST" << QStringList{"Reload"};
}
void TestMainForm::crashAfterAFormLoadsTheLoginPage() {
  QFETCH(bool, formAnswer);
  QFETCH(QString, method);
  QFETCH(QStringList, calls);
  NetScene s;
  s.own->FormAnswer = formAnswer;
  s.Request(s.own, kResults, method);
  // A pop-up's form does not count for the window's page.
  s.popup->FormAnswer = !formAnswer;
  FakeEngine::RenderProcessTerminated(s.client, s.own.get(), TS_PROCESS_WAS_KILLED);
  QCoreApplication::processEvents();
  QCOMPARE(Calls(), calls);
}

// Reload never sends a form again unasked: the command and the menu's two reloads ask first on
// a form's answer (No is the default), and reload any other page at once.
void TestMainForm::reloadAsksBeforeSendingAgain_data() {
  QTest::addColumn<QString>("how");
  QTest::addColumn<bool>("formAnswer");
  QTest::addColumn<QString>("answer");  // the button pressed; empty: Enter, the default
  QTest::addColumn<bool>("reloaded");
  for (const char* how : {"command", "menu", "menu, ignoring the cache"}) {
    QTest::addRow("%s, a page", how) << how << false << "" << true;
    QTest::addRow("%s, a form's answer, yes", how) << how << true << "Send again" << true;
    QTest::addRow("%s, a form's answer, no", how) << how << true << "Do not send" << false;
    QTest::addRow("%s, a form's answer, the default", how) << how << true << "" << false;
  }
}
void TestMainForm::reloadAsksBeforeSendingAgain() {
  QFETCH(QString, how);
  QFETCH(bool, formAnswer);
  QFETCH(QString, answer);
  QFETCH(bool, reloaded);
  NetScene s;
  s.own->FormAnswer = formAnswer;
  int asked = 0;
  QString question;
  // The question runs a loop of its own: answered from inside it.
  QTimer answerer;
  connect(&answerer, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    ++asked;
    question = box->text();
    if (answer.isEmpty()) {
      QTest::keyClick(box, Qt::Key_Return);
      return;
    }
    for (QAbstractButton* button : box->buttons())
      if (button->text() == answer) button->click();
  });
  answerer.start(20);
  if (how == u"command") {
    s.form->actReload->trigger();
  } else {
    const int id = how == u"menu" ? MENU_ID_RELOAD : MENU_ID_RELOAD_NOCACHE;
    // Handled by the window when it asks; the engine's own reload is left alone otherwise.
    QCOMPARE(FakeEngine::ContextMenuCommand(s.client, s.own.get(), s.own->MainFrame.get(),
                                            new FakeContextMenuParams(10, 10), id),
             formAnswer);
    if (!formAnswer) {
      QCOMPARE(Calls(), QStringList());
      return;
    }
  }
  QVERIFY(QTest::qWaitFor([&] { return !formAnswer || asked > 0; }, 5000));
  QTest::qWait(50);
  QCOMPARE(asked, formAnswer ? 1 : 0);
  if (formAnswer) QCOMPARE(question, QStringLiteral("Send the form again?"));
  QCOMPARE(Calls().contains(QStringLiteral("Reload")), reloaded);
}

// A page that closes itself: the window's own closes the window as its close button would,
// unless locked down, where the window keeps its page; a pop-up's is the engine's to close.
void TestMainForm::pageClosingItself_data() {
  QTest::addColumn<bool>("popup");
  QTest::addColumn<bool>("locked");
  QTest::addColumn<bool>("handled");
  QTest::addColumn<bool>("windowShown");
  QTest::newRow("window's page") << false << false << true << false;
  QTest::newRow("window's page, locked down") << false << true << true << true;
  QTest::newRow("pop-up's page") << true << false << false << true;
  QTest::newRow("pop-up's page, locked down") << true << true << false << true;
}
void TestMainForm::pageClosingItself() {
  QFETCH(bool, popup);
  QFETCH(bool, locked);
  QFETCH(bool, handled);
  QFETCH(bool, windowShown);
  TLockdownOptions options;
  options.Enabled = locked;
  FakeEngine::SetNextBrowser(FakeBrowserSetup{.id = 1});
  TMainForm form(nullptr, options);
  form.show();
  CefRefPtr<CefClient> client = form.crm->Handler();
  CefRefPtr<FakeBrowser> other = FakeEngine::MakeBrowser({.id = 2, .isPopup = true}, client);
  CefRefPtr<CefBrowser> browser = popup ? CefRefPtr<CefBrowser>(other.get()) : form.crm->Browser();
  QCOMPARE(client->GetLifeSpanHandler()->DoClose(browser), handled);
  QTest::qWait(50);
  QCOMPARE(form.isVisible(), windowShown);
  QVERIFY(!FakeEngine::Calls().contains(QStringLiteral("CloseBrowser(true)")));
}

// A main-frame request without any sign of an answer is given up after a while and counts as
// timed out; its load ending, failing, or the page that came asking for more is an answer (not
// the icon the engine asks for on its own, often for the page being left, nor that page's own
// end when it comes after the next page's load began).
// Another browser's requests are not.
void TestMainForm::noAnswerCountsAsTimedOut_data() {
  QTest::addColumn<QString>("then");  // what follows the main-frame request
  QTest::addColumn<bool>("waiting");
  QTest::newRow("nothing") << "" << true;
  QTest::newRow("a pop-up asks for an image") << "popup" << true;
  QTest::newRow("the page asks for a style sheet") << "stylesheet" << false;
  QTest::newRow("the page left gets its icon") << "favicon" << true;
  QTest::newRow("the load ends") << "end" << false;
  QTest::newRow("the load fails otherwise") << "error" << false;
  QTest::newRow("the page left ends its load late") << "late end" << true;
  QTest::newRow("the page left is stopped late") << "late abort" << true;
}
void TestMainForm::noAnswerCountsAsTimedOut() {
  QFETCH(QString, then);
  QFETCH(bool, waiting);
  NetScene s;
  s.Request(s.own, kResults, QStringLiteral("GET"));
  QVERIFY(s.Retry().WaitingForAnswer(1));
  if (then == u"popup")
    s.Request(s.popup, QStringLiteral("http://portal.example/a.png"), QStringLiteral("GET"), RT_IMAGE);
  else if (then == u"favicon")
    s.Request(s.own, QStringLiteral("http://portal.example/favicon.ico"), QStringLiteral("GET"), RT_FAVICON);
  else if (then == u"stylesheet")
    s.Request(s.own, QStringLiteral("http://portal.example/a.css"), QStringLiteral("GET"), RT_STYLESHEET);
  else if (then == u"end")
    FakeEngine::LoadEnd(s.client, s.own.get(), s.own->MainFrame.get(), 200);
  else if (then == u"error")
    s.Fail(s.own, ERR_CERT_AUTHORITY_INVALID, kResults);
  // The end of the page being left, delivered after the next page's load began.
  s.own->Loading = then.startsWith(u"late");
  if (then == u"late end")
    FakeEngine::LoadEnd(s.client, s.own.get(), s.own->MainFrame.get(), 200);
  else if (then == u"late abort")
    s.Fail(s.own, ERR_ABORTED, QStringLiteral("http://portal.example/tulma/barex/Login.aspx"));
  s.own->Loading = false;
  QCOMPARE(s.Retry().WaitingForAnswer(1), waiting);
  FakeEngine::ClearCalls();
  s.Retry().NoAnswer(1);
  if (!waiting) {
    QCOMPARE(Calls(), QStringList());
    return;
  }
  QCOMPARE(Calls(), (QStringList{"GetURL", "StopLoad", "GetMainFrame", "LoadString(" + kRetryPage + ")"}));
  QVERIFY(s.own->MainFrame->Content.contains(QStringLiteral("it did not answer in time")));
  QCOMPARE(s.Retry().NextTryMs(1), 1000);
  FakeEngine::ClearCalls();
  s.Retry().TryNow(1);
  QCOMPARE(Calls(), (QStringList{"GetMainFrame", "LoadURL(" + kResults + ")"}));
}
