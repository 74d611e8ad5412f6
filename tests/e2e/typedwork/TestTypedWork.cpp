// A page's render process killed while the candidate types, nothing sent yet: the page comes
// back in its window (the main window or a pop-up) with what was typed, up to the last second,
// in every kind of field but a password; the page's own scripts see it come. Nothing of it is
// written below the working folder, and after the session's end nothing comes back. Each row
// runs open and locked down, on the real engine in the test process.
#include <signal.h>

#include <memory>

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "E2eEnvironment.h"
#include "FixtureServer.h"
#include "MappedEngineTestMain.h"
#include "RunUntil.h"
#include "components/TChromium.h"
#include "ui/TMainForm.h"

namespace {

constexpr int kTimeoutMs = 20000;
const QString kFormPath = QStringLiteral("/tulma/barex/Exam.aspx");

// Every kind of field, keyed as pages key them: by id, by name alone (the radios share one),
// by place only (the editable part). The page echoes what its scripts see of the name field.
const QByteArray kFormPage =
    "<!DOCTYPE html><meta charset=utf-8><title>Exam</title>"
    "<input id=name>"
    "<textarea name=essay></textarea>"
    "<select id=lang><option value=en>English<option value=fi>Finnish<option value=sv>Swedish</select>"
    "<input type=checkbox name=agree>"
    "<input type=radio name=colour value=red><input type=radio name=colour value=green>"
    "<input type=radio name=colour value=blue>"
    "<div><div contenteditable=true style='min-height: 20px; border: 1px solid'></div></div>"
    "<input type=password id=secret>"
    "<p id=echo></p>"
    "<script>document.getElementById('name').addEventListener('input',"
    " e => document.getElementById('echo').textContent = e.target.value);</script>";

// Files below folder, recursively, that hold text (as UTF-8 or UTF-16).
QStringList FilesHolding(const QString& folder, const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  const QByteArray utf16(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
  QStringList found;
  QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    QFile file(it.next());
    if (!file.open(QIODevice::ReadOnly)) continue;
    const QByteArray bytes = file.readAll();
    if (bytes.contains(utf8) || bytes.contains(utf16)) found << file.fileName();
  }
  return found;
}

}  // namespace

class TestTypedWork : public QObject {
  Q_OBJECT

 public:
  explicit TestTypedWork(quint16 port) : FPort(port) {}

 private:
  quint16 FPort;
  FixtureServer FServer;
  std::unique_ptr<TMainForm> FForm;
  int FMarkers = 0;

  QString Url(const QString& path) const { return QStringLiteral("http://%1%2").arg(E2e::portalHost(), path); }
  QWebEngineView* MainView() const { return qobject_cast<QWebEngineView*>(FForm->crm->HostedWindow()); }
  QList<QWebEngineView*> Popups() const {
    QList<QWebEngineView*> views;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* v = qobject_cast<QWebEngineView*>(w); v && v->isVisible() && w != FForm.get()) views << v;
    return views;
  }

  // The script's value; invalid when the page gives none in time (its renderer is gone, say).
  QVariant RunScript(QWebEngineView* view, const QString& script, int timeoutMs = kTimeoutMs) {
    auto answer = std::make_shared<std::pair<QVariant, bool>>();
    view->page()->runJavaScript(script, [answer](const QVariant& v) { *answer = {v, true}; });
    RunUntil([&] { return answer->second; }, timeoutMs);
    return answer->first;
  }
  bool Loaded(QWebEngineView* view, const QString& url) {
    return RunUntil([&] {
      return view->url().toString() == url &&
             RunScript(view, QStringLiteral("document.readyState"), 1000).toString() == u"complete";
    }, kTimeoutMs);
  }
  // Typed as the candidate types, into the field the script focuses. Qt 6.8's engine drops keys
  // that come before a new page's first frame: keys that did not arrive are typed again, as a
  // user would.
  void Type(QWebEngineView* view, const QString& focus, const QString& text) {
    const QString value = QStringLiteral("(e => e.isContentEditable ? e.textContent : e.value)(%1)").arg(focus);
    const QString before = RunScript(view, value).toString();
    for (int attempt = 0; attempt < 5; ++attempt) {
      RunScript(view, focus + QStringLiteral(".focus(); true"));
      QWidget* input = view->focusProxy() ? view->focusProxy() : view;
      QTest::keyClicks(input, text);
      if (RunUntil([&] { return RunScript(view, value, 1000).toString() != before; }, 1000)) return;
    }
  }

  void Use(bool locked) {
    if (FForm) FForm->crm->ClosePopups();
    QVERIFY(RunUntil([&] { return Popups().isEmpty(); }, kTimeoutMs));
    FForm.reset();
    RunFor(200);
    TLockdownOptions options;
    options.Enabled = locked;
    FForm = std::make_unique<TMainForm>(nullptr, options);
    FForm->show();
    QVERIFY(QTest::qWaitForWindowExposed(FForm.get()));
    QVERIFY(RunUntil([&] { return MainView()->url().path().endsWith(u"Login.aspx") && !FForm->Loading(); }, kTimeoutMs));
  }

  // The view where the row types: the window's own, or a pop-up it opens.
  QWebEngineView* FormView(const QString& window) {
    const QString url = Url(kFormPath);
    FForm->crm->Load(url);
    if (!Loaded(MainView(), url)) return nullptr;
    if (window == u"main") return MainView();
    const QString popupUrl = url + QStringLiteral("?in=popup");
    RunScript(MainView(), QStringLiteral("window.open('%1', '_blank', 'width=700,height=500'); true").arg(popupUrl));
    if (!RunUntil([&] { return Popups().size() == 1; }, kTimeoutMs)) return nullptr;
    QWebEngineView* popup = Popups().first();
    popup->activateWindow();
    return Loaded(popup, popupUrl) ? popup : nullptr;
  }

  // Kills the view's render process, as a crash would, and waits until its page is back.
  bool KillAndAwaitReturn(QWebEngineView* view) {
    const QString url = view->url().toString();
    RunScript(view, QStringLiteral("window.beforeTheEnd = true"));
    const qint64 pid = view->page()->renderProcessPid();
    if (pid <= 0 || ::kill(pid_t(pid), SIGKILL) != 0) return false;
    return RunUntil([&] {
      return view->page()->renderProcessPid() != pid && view->url().toString() == url &&
             RunScript(view, QStringLiteral("document.readyState === 'complete' && !window.beforeTheEnd"), 1000).toBool();
    }, kTimeoutMs);
  }

  QString Marker() { return QStringLiteral("Qz%1marker%2").arg(::getpid()).arg(++FMarkers); }

 private slots:
  void initTestCase() {
    QVERIFY2(E2e::displayProblem().isEmpty(), qPrintable(E2e::displayProblem()));
    QVERIFY2(FServer.listen(FPort), qPrintable(FServer.errorString()));
    FServer.route(QStringLiteral("/tulma/barex/Login.aspx"), FixtureRoute::html("<!DOCTYPE html><title>Login</title><input id=user>"));
    FServer.route(kFormPath, FixtureRoute::html(kFormPage));
  }

  void typedWorkComesBack_data() {
    QTest::addColumn<bool>("locked");
    QTest::addColumn<QString>("window");
    QTest::newRow("open, window") << false << "main";
    QTest::newRow("open, pop-up") << false << "popup";
    QTest::newRow("locked down, window") << true << "main";
    QTest::newRow("locked down, pop-up") << true << "popup";
  }
  void typedWorkComesBack() {
    QFETCH(bool, locked);
    QFETCH(QString, window);
    Use(locked);
    if (QTest::currentTestFailed()) return;
    QWebEngineView* view = FormView(window);
    QVERIFY(view);
    const QString marker = Marker();
    const QString password = Marker();
    Type(view, QStringLiteral("document.getElementById('name')"), marker);
    Type(view, QStringLiteral("document.querySelector('textarea')"), QStringLiteral("my essay"));
    Type(view, QStringLiteral("document.querySelector('[contenteditable]')"), QStringLiteral("edited part"));
    Type(view, QStringLiteral("document.getElementById('secret')"), password);
    // A choice as the candidate makes it: the new value, then the page hears of it.
    RunScript(view, QStringLiteral("var s = document.getElementById('lang'); s.value = 'fi';"
                                   " s.dispatchEvent(new Event('change', {bubbles: true})); true"));
    RunScript(view, QStringLiteral("document.querySelector('[name=agree]').click();"
                                   " document.querySelectorAll('[name=colour]')[2].click(); true"));
    QCOMPARE(RunScript(view, QStringLiteral("document.getElementById('name').value")).toString(), marker);
    // The last keys, then a little more than a second before the end.
    Type(view, QStringLiteral("document.getElementById('name')"), QStringLiteral(" end"));
    RunFor(1200);
    QVERIFY(KillAndAwaitReturn(view));
    if (window == u"popup") QCOMPARE(Popups().size(), 1);

    const QString expected = marker + QStringLiteral(" end");
    QVERIFY2(RunUntil([&] { return RunScript(view, QStringLiteral("document.getElementById('name').value"), 1000).toString() == expected; }, 5000),
             qPrintable(RunScript(view, QStringLiteral("document.getElementById('name').value")).toString()));
    QCOMPARE(RunScript(view, QStringLiteral("document.querySelector('textarea').value")).toString(), QStringLiteral("my essay"));
    QCOMPARE(RunScript(view, QStringLiteral("document.querySelector('[contenteditable]').textContent")).toString(), QStringLiteral("edited part"));
    QCOMPARE(RunScript(view, QStringLiteral("document.getElementById('lang').value")).toString(), QStringLiteral("fi"));
    QCOMPARE(RunScript(view, QStringLiteral("document.querySelector('[name=agree]').checked")).toBool(), true);
    QCOMPARE(RunScript(view, QStringLiteral("[...document.querySelectorAll('[name=colour]')].map(r => r.checked).join()")).toString(),
             QStringLiteral("false,false,true"));
    QCOMPARE(RunScript(view, QStringLiteral("document.getElementById('secret').value")).toString(), QString());
    // The page's own script heard the value come.
    QCOMPARE(RunScript(view, QStringLiteral("document.getElementById('echo').textContent")).toString(), expected);
    // The other window's page kept nothing it did not have.
    if (window == u"popup")
      QCOMPARE(RunScript(MainView(), QStringLiteral("document.getElementById('name').value")).toString(), QString());

    // Nothing of it below the working folder (profile, cache, logs).
    QCOMPARE(FilesHolding(QDir::currentPath(), marker), QStringList());
    QCOMPARE(FilesHolding(QDir::currentPath(), password), QStringList());
  }

  // The session ends after the typing: the page's next end brings nothing back.
  void nothingComesBackAfterTheSessionsEnd() {
    Use(false);
    if (QTest::currentTestFailed()) return;
    QWebEngineView* view = FormView(QStringLiteral("main"));
    QVERIFY(view);
    const QString marker = Marker();
    Type(view, QStringLiteral("document.getElementById('name')"), marker);
    RunFor(1200);
    FForm->SetIdleReset(1);
    QVERIFY(RunUntil([&] { return MainView()->url().path().endsWith(u"Login.aspx") && !FForm->Loading(); }, kTimeoutMs));
    FForm->SetIdleReset(0);
    view = FormView(QStringLiteral("main"));
    QVERIFY(view);
    QVERIFY(KillAndAwaitReturn(view));
    RunFor(1500);
    QCOMPARE(RunScript(view, QStringLiteral("document.getElementById('name').value")).toString(), QString());
    QCOMPARE(FilesHolding(QDir::currentPath(), marker), QStringList());
  }

  void cleanupTestCase() {
    if (FForm) FForm->crm->ClosePopups();
    RunUntil([&] { return Popups().isEmpty(); }, kTimeoutMs);
    FForm.reset();
    RunFor(200);
  }
};

QUESSEL_MAPPED_ENGINE_TEST_MAIN(TestTypedWork)
#include "TestTypedWork.moc"
