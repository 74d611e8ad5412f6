// The supervisor's panel on the real engine in the test process, locked down and open: the chord
// from the page opens it, the password typed into it (right or wrong, hashed by mkpasswd at test
// time with two methods) never reaches the page, nor a click while it shows, and the page keeps
// what the candidate typed. Over a pop-up in front the panel covers the pop-up. The hand-over
// brings the login page back without the candidate's work, and the end closes the window with
// the exit code the kiosk session ends on. The pages count every key event but the modifiers'
// own, which reach a page before anyone can tell they start the chord.
#include <memory>

#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "E2eEnvironment.h"
#include "FixtureServer.h"
#include "MappedEngineTestMain.h"
#include "RunUntil.h"
#include "app/TSupervisorOptions.h"
#include "components/TChromium.h"
#include "kiosk/TSupervisor.h"
#include "ui/TMainForm.h"

namespace {

constexpr int kTimeoutMs = 20000;
const QString kPassword = QStringLiteral("hall 3 supervisor");
const QString kLoginPath = QStringLiteral("/tulma/barex/Login.aspx");
// Counts keys and clicks from the start; the field holds the candidate's answer.
const QByteArray kCounting =
    "<script>window.keys = 0; window.clicks = 0;"
    "const count = e => { if (!['Control', 'Alt', 'Shift', 'Meta'].includes(e.key)) ++window.keys; };"
    "addEventListener('keydown', count, true); addEventListener('keyup', count, true);"
    "addEventListener('mousedown', () => ++window.clicks, true);</script>"
    "<input id=answer style='position:absolute; left:10px; top:10px; width:300px'>";
const QByteArray kLoginPage = "<!DOCTYPE html><title>Login</title>" + kCounting;
const QByteArray kPopupPage = "<!DOCTYPE html><title>Pop-up</title>" + kCounting;

QByteArray MakeHash(const QString& method) {
  QProcess mkpasswd;
  mkpasswd.start(QStringLiteral("mkpasswd"), {QStringLiteral("-m"), method, QStringLiteral("--stdin")});
  mkpasswd.write(kPassword.toUtf8() + '\n');
  mkpasswd.closeWriteChannel();
  if (!mkpasswd.waitForFinished(10000) || mkpasswd.exitCode() != 0) return {};
  return mkpasswd.readAllStandardOutput().trimmed();
}

}  // namespace

class TestSupervisor : public QObject {
  Q_OBJECT

 public:
  explicit TestSupervisor(quint16 port) : FPort(port) {}

 private:
  quint16 FPort;
  FixtureServer FServer;
  std::unique_ptr<TMainForm> FForm;
  QByteArray FYescrypt;
  QByteArray FSha512;

  QWebEngineView* MainView() const { return qobject_cast<QWebEngineView*>(FForm->crm->HostedWindow()); }
  static QWidget* Input(QWebEngineView* view) { return view->focusProxy() ? view->focusProxy() : view; }
  QVariant RunScript(QWebEngineView* view, const QString& script) {
    auto answer = std::make_shared<std::pair<QVariant, bool>>();
    view->page()->runJavaScript(script, [answer](const QVariant& v) { *answer = {v, true}; });
    if (!RunUntil([&] { return answer->second; }, kTimeoutMs)) qWarning() << "no answer to" << script;
    return answer->first;
  }
  QWebEngineView* Popup() const {
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (auto* view = qobject_cast<QWebEngineView*>(widget); view && view->isVisible() && widget != FForm.get()) return view;
    return nullptr;
  }
  int Requests(const QString& path) const { return int(FServer.requestsFor(path).size()); }

  void Use(bool locked, const QByteArray& hash) {
    FForm.reset();
    RunFor(200);
    TLockdownOptions options;
    options.Enabled = locked;
    FForm = std::make_unique<TMainForm>(nullptr, options);
    FForm->UseSupervisor(hash, TSupervisorOptions::DefaultKeys(), QStringLiteral("0123456789abcdef"));
    FForm->show();
    QVERIFY(QTest::qWaitForWindowExposed(FForm.get()));
    QVERIFY(RunUntil([&] {
      return MainView()->url().path() == kLoginPath && !FForm->Loading() &&
             RunScript(MainView(), QStringLiteral("document.readyState")).toString() == u"complete";
    }, kTimeoutMs));
  }
  // The candidate's answer typed into the page's field of view, then the page's counts start
  // again. An engine may drop keys that come before a new page's first frame: a key that did not
  // arrive is typed again, as a user would.
  void TypeAnswer(QWebEngineView* view) {
    view->window()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(view->window()));
    const QString value = QStringLiteral("document.getElementById('answer').value");
    for (int attempt = 0; attempt < 5 && RunScript(view, value).toString().isEmpty(); ++attempt) {
      RunScript(view, QStringLiteral("document.getElementById('answer').focus(); true"));
      QTest::keyClick(Input(view), Qt::Key_A);
      RunUntil([&] { return !RunScript(view, value).toString().isEmpty(); }, 1000);
    }
    QCOMPARE(RunScript(view, value).toString(), QStringLiteral("a"));
    // The counts see what the page gets.
    QVERIFY(RunScript(view, QStringLiteral("window.keys")).toInt() >= 2);
    RunScript(view, QStringLiteral("window.keys = 0; window.clicks = 0; true"));
  }
  TSupervisorPanel* OpenOver(QWebEngineView* view) {
    QTest::keyClick(Input(view), Qt::Key_S, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    TSupervisorPanel* panel = FForm->Supervisor()->Panel();
    return panel && panel->window() == view->window() ? panel : nullptr;
  }
  void Enter(const QString& typed) {
    QTest::keyClicks(QApplication::focusWidget(), typed);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  }
  // The page saw nothing since its answer, and keeps it.
  void PageUntouched(QWebEngineView* view) {
    RunFor(500);
    QCOMPARE(RunScript(view, QStringLiteral("window.keys")).toInt(), 0);
    QCOMPARE(RunScript(view, QStringLiteral("window.clicks")).toInt(), 0);
    QCOMPARE(RunScript(view, QStringLiteral("document.getElementById('answer').value")).toString(), QStringLiteral("a"));
  }

 private slots:
  void initTestCase() {
    QVERIFY2(E2e::displayProblem().isEmpty(), qPrintable(E2e::displayProblem()));
    FYescrypt = MakeHash(QStringLiteral("yescrypt"));
    FSha512 = MakeHash(QStringLiteral("sha512crypt"));
    QVERIFY2(FYescrypt.startsWith("$y$") && FSha512.startsWith("$6$"), "mkpasswd (whois) is needed");
    QVERIFY2(FServer.listen(FPort), qPrintable(FServer.errorString()));
    FServer.route(kLoginPath, FixtureRoute::html(kLoginPage));
    FServer.route(QStringLiteral("/popup.html"), FixtureRoute::html(kPopupPage));
  }
  void cleanup() {
    if (Popup()) Popup()->close();
    RunFor(100);
  }
  void cleanupTestCase() {
    FForm.reset();
    RunFor(200);
  }

  // The password, right or wrong, over the main window or a pop-up in front.
  void password_data() {
    QTest::addColumn<bool>("locked");
    QTest::addColumn<QString>("method");
    QTest::addColumn<bool>("right");
    QTest::addColumn<bool>("popup");
    for (bool locked : {true, false}) {
      const char* way = locked ? "locked" : "open";
      QTest::addRow("%s, yescrypt, the password", way) << locked << "yescrypt" << true << false;
      QTest::addRow("%s, sha512crypt, the password", way) << locked << "sha512crypt" << true << false;
      QTest::addRow("%s, a wrong one", way) << locked << "yescrypt" << false << false;
      QTest::addRow("%s, over a pop-up, the password", way) << locked << "yescrypt" << true << true;
    }
  }
  void password() {
    QFETCH(bool, locked);
    QFETCH(QString, method);
    QFETCH(bool, right);
    QFETCH(bool, popup);
    Use(locked, method == u"yescrypt" ? FYescrypt : FSha512);
    if (QTest::currentTestFailed()) return;
    TypeAnswer(MainView());
    if (QTest::currentTestFailed()) return;
    QWebEngineView* view = MainView();
    if (popup) {
      RunScript(MainView(), QStringLiteral("window.open('/popup.html', 'help', 'width=500,height=400'); true"));
      QVERIFY(RunUntil([&] { return Popup() && Popup()->url().path() == u"/popup.html" && !Popup()->page()->isLoading(); }, kTimeoutMs));
      QVERIFY(RunUntil([&] { return RunScript(Popup(), QStringLiteral("document.readyState")).toString() == u"complete"; }, kTimeoutMs));
      view = Popup();
      TypeAnswer(view);
      if (QTest::currentTestFailed()) return;
    }
    TSupervisorPanel* panel = OpenOver(view);
    QVERIFY(panel);
    QCOMPARE(QApplication::focusWidget(), panel->PasswordField());
    Enter(right ? kPassword : QStringLiteral("a wrong one"));
    QCOMPARE(panel->PageName(), right ? QStringLiteral("actions") : QStringLiteral("password"));
    if (!right) QCOMPARE(panel->StatusText(), QStringLiteral("Not accepted: wait 1 s"));
    // A click on the page under the panel, and keys typed meanwhile, go nowhere.
    QTest::mouseClick(Input(view), Qt::LeftButton, {}, QPoint(20, 20));
    QTest::keyClick(Input(view), Qt::Key_B);
    // The panel keeps the focus.
    RunFor(200);
    QVERIFY(QApplication::focusWidget() && panel->isAncestorOf(QApplication::focusWidget()));
    if (right) {
      // Back to the exam.
      QTest::mouseClick(panel->findChild<QPushButton*>(QStringLiteral("SupervisorBack")), Qt::LeftButton);
    } else {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    }
    QVERIFY(!FForm->Supervisor()->Panel());
    PageUntouched(view);
    if (popup) PageUntouched(MainView());
    // Typing goes to the page again.
    QTest::keyClick(Input(view), Qt::Key_C);
    QVERIFY(RunUntil([&] { return RunScript(view, QStringLiteral("document.getElementById('answer').value")).toString() == u"ac"; }, kTimeoutMs));
  }

  // After the password: the hand-over at once, and the end.
  void actions_data() {
    QTest::addColumn<bool>("locked");
    QTest::addColumn<QString>("action");
    for (bool locked : {true, false}) {
      const char* way = locked ? "locked" : "open";
      QTest::addRow("%s, start clean (Enter)", way) << locked << "start-clean";
      QTest::addRow("%s, the kiosk's state", way) << locked << "state";
      QTest::addRow("%s, end the kiosk session", way) << locked << "end";
    }
  }
  void actions() {
    QFETCH(bool, locked);
    QFETCH(QString, action);
    Use(locked, FYescrypt);
    if (QTest::currentTestFailed()) return;
    TypeAnswer(MainView());
    if (QTest::currentTestFailed()) return;
    RunScript(MainView(), QStringLiteral("sessionStorage.setItem('work', 'x'); true"));
    TSupervisorPanel* panel = OpenOver(MainView());
    QVERIFY(panel);
    Enter(kPassword);
    QCOMPARE(panel->PageName(), QStringLiteral("actions"));
    const int logins = Requests(kLoginPath);
    if (action == u"start-clean") {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
      QVERIFY(!FForm->Supervisor()->Panel());
      QVERIFY(RunUntil([&] { return Requests(kLoginPath) > logins && !FForm->Loading(); }, kTimeoutMs));
      QVERIFY(RunUntil([&] {
        return RunScript(MainView(), QStringLiteral("document.readyState == 'complete' && sessionStorage.length == 0 && "
                                                    "document.getElementById('answer').value == ''")).toBool();
      }, kTimeoutMs));
    } else if (action == u"state") {
      QTest::mouseClick(panel->findChild<QPushButton*>(QStringLiteral("SupervisorState")), Qt::LeftButton);
      const QString state = panel->StateText();
      for (const QString& line : {QStringLiteral("Quessel "), QStringLiteral("Engine: Qt WebEngine 6."),
                                  QStringLiteral("Security patches up to Chromium "), QStringLiteral(": reachable"),
                                  QStringLiteral("Portal's last answer: HTTP 200 at "), QStringLiteral("Kiosk proof key id: none"),
                                  QStringLiteral("Settings hash: 0123456789abcdef"),
                                  locked ? QStringLiteral("Lock-down: on") : QStringLiteral("Lock-down: off")})
        QVERIFY2(state.contains(line), qPrintable(line + u'\n' + state));
      QVERIFY2(!state.contains(u"unknown"), qPrintable(state));
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
      QVERIFY(!FForm->Supervisor()->Panel());
      PageUntouched(MainView());
    } else {
      QTest::mouseClick(panel->findChild<QPushButton*>(QStringLiteral("SupervisorEnd")), Qt::LeftButton);
      QCOMPARE(panel->PageName(), QStringLiteral("end"));
      QVERIFY(FForm->isVisible());
      QTest::mouseClick(panel->findChild<QPushButton*>(QStringLiteral("SupervisorEndConfirmed")), Qt::LeftButton);
      QVERIFY(RunUntil([&] { return !FForm->isVisible(); }, kTimeoutMs));
      QCOMPARE(FForm->ExitCode(), TMainForm::kEndSessionExitCode);
      FForm.reset();
      RunFor(200);
      return;
    }
    QCOMPARE(Requests(kLoginPath), logins + (action == u"start-clean" ? 1 : 0));
  }
};

QUESSEL_MAPPED_ENGINE_TEST_MAIN(TestSupervisor)
#include "TestSupervisor.moc"
