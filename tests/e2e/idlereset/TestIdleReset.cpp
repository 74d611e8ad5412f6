// The real quessel with --quessel-idle-reset: a candidate signs in (a cookie and local storage),
// then nobody touches the machine: the login page comes back without the cookie, the page's
// storage is empty and the old session's files are gone from the cache folder. Input during the
// countdown (a mouse move from the X server, as a user's) keeps the session instead. A start
// with --quessel-clean-start meets nothing of the run before it in the same folder; a plain
// start (a crash restart) goes on with it, downloads included. Locked down, what the candidate left besides the
// browsing data goes as well: the downloads folder's files, the clipboard and the primary
// selection, whether Quessel or another program (this test) holds them.
#include <signal.h>

#include <algorithm>

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QMimeData>
#include <QJsonValue>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

#include "CdpClient.h"
#include "E2eEnvironment.h"
#include "PortalRunTest.h"
#include "QuesselRun.h"

namespace {

const QString kLoginPath = QStringLiteral("/tulma/barex/Login.aspx");
const QByteArray kPage = R"(<!DOCTYPE html><html><head><meta charset="utf-8"><title>Portal</title></head>
<body><p>Portal page</p></body></html>)";
// Six seconds: the countdown covers the last three.
constexpr int kIdleSeconds = 6;
constexpr int kStartMs = 45000;
constexpr int kSettleMs = 10000;
// How late a reset may come while a page keeps opening dialogs.
constexpr int kDialogSlackMs = 2000;
// The old session's folder is gone this long after the reset at the latest: the engine removes
// whatever of it shows up for 4 s after the switch; one second to spare.
constexpr int kOldSessionGoneMs = 5000;
const QString kDownloadPath = QStringLiteral("/candidate/answers.txt");
const QByteArray kAnswers = "The candidate's answers\n";
// Text to select and copy over the whole window; the download starts once it has loaded.
const QByteArray kExamPage = R"(<!DOCTYPE html><html><head><meta charset="utf-8"><title>Exam</title></head>
<body style="margin:0"><p style="font:48px sans-serif; margin:0; padding:40px">Question one: what is
the answer? The candidate writes and copies these words, over and over, so that a click anywhere in
the window lands on them. Question two: and the next answer?</p>
<script>onload = () => setTimeout(() => location.href = '/candidate/answers.txt', 200)</script>
</body></html>)";

// The session folders below the run's cache folder.
QStringList SessionFolders(const QString& runFolder) {
  return QDir(runFolder + QStringLiteral("/cache")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
}

QString ClipboardText(QClipboard::Mode mode) {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData(mode);
  if (!data || data->formats().isEmpty()) return {};
  return data->formats().join(u',') + u':' + data->text();
}

bool Xdotool(const QStringList& arguments) {
  QProcess xdotool;
  xdotool.start(QStringLiteral("xdotool"), arguments);
  return xdotool.waitForFinished(5000) && xdotool.exitCode() == 0;
}

}  // namespace

class TestIdleReset : public PortalRunTest {
  Q_OBJECT

 private:
  CdpClient FPage;

  // What the program printed, the pages it shows and what the portal was asked for last.
  QString diagnosis() const {
    if (!FRun) return QString();
    QString pages;
    for (const QJsonValue& target : CdpClient::targets())
      pages += QStringLiteral("%1 %2\n").arg(target[u"type"].toString(), target[u"url"].toString());
    QString asked;
    const QList<FixtureRequest> requests = FPortal.requests();
    for (const FixtureRequest& request : requests.mid(std::max<qsizetype>(0, requests.size() - 8)))
      asked += QStringLiteral("%1 %2%3\n").arg(QString::fromLatin1(request.method), request.path,
                                               request.completed ? QString() : QStringLiteral(" (not answered)"));
    return QStringLiteral("\n--- pages ---\n") + pages + QStringLiteral("--- the portal's last requests ---\n") + asked +
           QStringLiteral("--- quessel output ---\n") + FRun->output();
  }

  bool attachToLoginPage(QString* why) {
    if (!FPage.attachToPage([](const QString& url) { return QUrl(url).path() == kLoginPath; }, kSettleMs) ||
        !FPage.waitFor(QStringLiteral("document.readyState"), QStringLiteral("complete"), kSettleMs)) {
      *why = FPage.errorString();
      return false;
    }
    return true;
  }

  // A mouse move over the screen, through the X server as a user's would come.
  static bool moveMouse(int x, int y) {
    return Xdotool({QStringLiteral("mousemove"), QString::number(x), QString::number(y)});
  }

  // After the reset whose login page came `sinceReset` ago, the session folder before it goes
  // within kOldSessionGoneMs and stays gone: one session folder, a new one. Input came since the
  // reset: the next one is more than kOldSessionGoneMs away.
  void checkOldSessionGoes(const QStringList& sessionsBefore, const QElapsedTimer& sinceReset) {
    QStringList sessionsAfter;
    const bool gone = QTest::qWaitFor([&] {
      sessionsAfter = SessionFolders(FRun->folder());
      return sessionsAfter.size() == 1;
    }, int(std::max<qint64>(0, kOldSessionGoneMs - sinceReset.elapsed())));
    QVERIFY2(gone, qPrintable(QStringLiteral("%1 ms after the reset: %2").arg(sinceReset.elapsed()).arg(sessionsAfter.join(u' '))));
    QVERIFY2(sessionsAfter != sessionsBefore, qPrintable(sessionsAfter.join(u' ')));
    // At the bound, nothing of it came back (the caller's input after the reset keeps the next
    // reset, and with it the next switch, further away).
    QTest::qWait(int(std::max<qint64>(0, kOldSessionGoneMs + 500 - sinceReset.elapsed())));
    sessionsAfter = SessionFolders(FRun->folder());
    QVERIFY2(sessionsAfter.size() == 1, qPrintable(QStringLiteral("%1 ms after the reset: %2").arg(sinceReset.elapsed()).arg(sessionsAfter.join(u' '))));
  }

 private slots:
  void initTestCase() {
    QString error;
    QVERIFY2(prepareStage(&error), qPrintable(error));
    FPortal.route(kLoginPath, FixtureRoute::html(kPage));
  }

  void idleSessionEnds_data() {
    QTest::addColumn<bool>("input");  // a mouse move during the countdown
    QTest::newRow("nobody comes: cookie and storage gone, login page back") << false;
    QTest::newRow("input during the countdown: the session goes on") << true;
  }
  void idleSessionEnds() {
    QFETCH(bool, input);
    FRun = std::make_unique<QuesselRun>(QStringLiteral("idlereset"));
    FRun->mapHostsTo(FPortal.port());
    FRun->addArguments({QStringLiteral("--quessel-idle-reset=%1").arg(kIdleSeconds)});
    QVERIFY2(FRun->start(), qPrintable(FRun->errorString()));
    QVERIFY2(FRun->waitForDevTools(kStartMs), qPrintable(FRun->errorString() + diagnosis()));
    QString why;
    QVERIFY2(attachToLoginPage(&why), qPrintable(why + diagnosis()));
    const QStringList sessionsBefore = SessionFolders(FRun->folder());
    QCOMPARE(sessionsBefore.size(), 1);

    // The candidate's traces; input resets the idle time, so the clock starts after them.
    QVERIFY(FPage.evaluate(QStringLiteral("document.cookie = 'candidate=ada; max-age=3600'; "
                                          "localStorage.setItem('answer', '42'); "
                                          "sessionStorage.setItem('draft', 'x'); true")));
    QVERIFY(FPage.waitFor(QStringLiteral("document.cookie"), QStringLiteral("candidate=ada"), kSettleMs));
    QVERIFY(moveMouse(300, 300));
    QElapsedTimer idle;
    idle.start();
    const int logins = int(FPortal.requestsFor(kLoginPath).size());

    if (input) {
      // In the countdown, a move; the first deadline passes and the session is still there.
      QTest::qWait((kIdleSeconds - 2) * 1000);
      QVERIFY(moveMouse(320, 310));
      QTest::qWait(3000);
      QVERIFY2(idle.elapsed() > kIdleSeconds * 1000, "too slow to tell");
      QCOMPARE(int(FPortal.requestsFor(kLoginPath).size()), logins);
      QVERIFY2(FPage.waitFor(QStringLiteral("document.cookie"), QStringLiteral("candidate=ada"), 2000),
               qPrintable(FPage.errorString() + diagnosis()));
      QVERIFY(FPage.waitFor(QStringLiteral("localStorage.getItem('answer')"), QStringLiteral("42"), 2000));
      QCOMPARE(SessionFolders(FRun->folder()), sessionsBefore);
      QVERIFY2(!FRun->output().contains(u"the session ends"), qPrintable(diagnosis()));
      return;
    }

    QVERIFY2(QTest::qWaitFor([&] { return FPortal.requestsFor(kLoginPath).size() > logins; }, kIdleSeconds * 1000 + kSettleMs),
             qPrintable(diagnosis()));
    QElapsedTimer sinceReset;
    sinceReset.start();
    // The next session's idle time starts again: its reset stays clear of the checks below.
    QVERIFY(moveMouse(310, 300));
    QVERIFY2(idle.elapsed() >= (kIdleSeconds - 1) * 1000, qPrintable(QString::number(idle.elapsed())));
    // The login page is asked for without the candidate's cookie.
    QVERIFY2(FPortal.requestsFor(kLoginPath).last().header("Cookie").isEmpty(),
             FPortal.requestsFor(kLoginPath).last().header("Cookie").constData());
    QVERIFY2(attachToLoginPage(&why), qPrintable(why + diagnosis()));
    QVERIFY(FPage.waitFor(QStringLiteral("document.cookie"), QStringLiteral(""), kSettleMs));
    QVERIFY(FPage.waitFor(QStringLiteral("localStorage.getItem('answer') === null && sessionStorage.length === 0"), true, kSettleMs));
    QVERIFY(FPage.waitFor(QStringLiteral("history.length"), 1, kSettleMs));
    // Nothing of the old session is left on disk: one session folder, a new one. The old one
    // goes once the engine has let go of its profile, which can trail the new page a little.
    checkOldSessionGoes(sessionsBefore, sinceReset);
    if (QTest::currentTestFailed()) return;
    QVERIFY2(FRun->output().contains(QStringLiteral("no input for %1 s: the session ends").arg(kIdleSeconds)), qPrintable(diagnosis()));
  }

  // Locked down (no DevTools: the page downloads by itself, the selection and copy come from the
  // X server as a user's would), nobody comes after a download and a copy.
  void handsOver_data() {
    QTest::addColumn<bool>("otherProgram");  // this test, not Quessel, holds clipboard and selection
    QTest::newRow("Quessel holds clipboard and selection") << false;
    QTest::newRow("another program holds clipboard and selection") << true;
  }
  void handsOver() {
    QFETCH(bool, otherProgram);
    FixtureRoute answers = FixtureRoute::withType("text/plain", kAnswers);
    answers.headers << std::pair<QByteArray, QByteArray>("Content-Disposition", "attachment; filename=\"answers.txt\"");
    FPortal.route(kDownloadPath, answers);
    FPortal.route(kLoginPath, FixtureRoute::html(kExamPage));
    const int downloadsAsked = int(FPortal.requestsFor(kDownloadPath).size());
    FRun = std::make_unique<QuesselRun>(QStringLiteral("handover"));
    FRun->mapHostsTo(FPortal.port());
    FRun->addArguments({QStringLiteral("--quessel-lockdown"), QStringLiteral("--quessel-idle-reset=%1").arg(kIdleSeconds)});
    QVERIFY2(FRun->start(), qPrintable(FRun->errorString()));
    const QString downloads = FRun->folder() + QStringLiteral("/downloads");
    const QString answersFile = downloads + QStringLiteral("/answers.txt");
    const bool downloaded = QTest::qWaitFor([&] {
      QFile file(answersFile);
      return file.open(QIODevice::ReadOnly) && file.readAll() == kAnswers;
    }, kStartMs);
    // The next page after the reset is a plain one: it downloads nothing.
    FPortal.route(kLoginPath, FixtureRoute::html(kPage));
    QVERIFY2(downloaded, qPrintable(QStringLiteral("%1 asked\n").arg(FPortal.requestsFor(kDownloadPath).size() - downloadsAsked) + diagnosis()));
    const QStringList sessionsBefore = SessionFolders(FRun->folder());
    QCOMPARE(sessionsBefore.size(), 1);

    // The words under the pointer selected (the primary selection) and copied (the clipboard).
    QVERIFY(Xdotool({QStringLiteral("mousemove"), QStringLiteral("400"), QStringLiteral("120")}));
    QVERIFY(Xdotool({QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("3"), QStringLiteral("1")}));
    QVERIFY(Xdotool({QStringLiteral("key"), QStringLiteral("ctrl+c")}));
    QVERIFY2(QTest::qWaitFor([] {
      return ClipboardText(QClipboard::Clipboard).contains(u"Question one") &&
             ClipboardText(QClipboard::Selection).contains(u"Question one");
    }, kSettleMs), qPrintable(ClipboardText(QClipboard::Clipboard) + QStringLiteral(" | ") + ClipboardText(QClipboard::Selection)));
    if (otherProgram) {
      QGuiApplication::clipboard()->setText(QStringLiteral("copied elsewhere"), QClipboard::Clipboard);
      QGuiApplication::clipboard()->setText(QStringLiteral("selected elsewhere"), QClipboard::Selection);
    }
    const int logins = int(FPortal.requestsFor(kLoginPath).size());
    QVERIFY2(QTest::qWaitFor([&] { return FPortal.requestsFor(kLoginPath).size() > logins; }, kIdleSeconds * 1000 + kSettleMs),
             qPrintable(diagnosis()));
    QElapsedTimer sinceReset;
    sinceReset.start();
    // The next session's idle time starts again: its reset stays clear of the checks below.
    QVERIFY(moveMouse(310, 300));

    QVERIFY2(QTest::qWaitFor([&] { return ClipboardText(QClipboard::Clipboard).isEmpty() && ClipboardText(QClipboard::Selection).isEmpty(); }, 3000),
             qPrintable(ClipboardText(QClipboard::Clipboard) + QStringLiteral(" | ") + ClipboardText(QClipboard::Selection) + diagnosis()));
    QVERIFY2(QDir(downloads).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).isEmpty(),
             qPrintable(QDir(downloads).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).join(u' ')));
    checkOldSessionGoes(sessionsBefore, sinceReset);
  }

  // A page that opens a dialog again as soon as the one before is gone (a script loop with 50 ms
  // between them, or none) and nobody comes: the session still ends on time, the dialog goes with it and
  // the next candidate's login page shows none.
  void endsThroughDialogs_data() {
    QTest::addColumn<QString>("opens");
    QTest::addColumn<bool>("locked");
    for (const bool locked : {false, true}) {
      const char* way = locked ? "locked down" : "open";
      QTest::addRow("alert, %s", way) << QStringLiteral("alert('Are you still there?')") << locked;
      QTest::addRow("alert again at once, %s", way) << QStringLiteral("for (;;) alert('Are you still there?')") << locked;
      QTest::addRow("confirm, %s", way) << QStringLiteral("confirm('Are you still there?')") << locked;
      QTest::addRow("prompt, %s", way) << QStringLiteral("prompt('Your name?', 'ada')") << locked;
    }
  }
  void endsThroughDialogs() {
    QFETCH(QString, opens);
    QFETCH(bool, locked);
    // The page opens its dialogs by itself (locked down there is no DevTools); the next login
    // page is a plain one.
    const QByteArray dialogPage = QStringLiteral(
        "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Portal</title></head><body><p>Portal page</p>"
        "<script>window.again = () => { %1; setTimeout(again, 50); }; onload = () => setTimeout(again, 300);"
        "</script></body></html>").arg(opens).toUtf8();
    FPortal.route(kLoginPath, FixtureRoute::html(dialogPage));
    FRun = std::make_unique<QuesselRun>(QStringLiteral("dialogs"));
    FRun->mapHostsTo(FPortal.port());
    FRun->addArguments({QStringLiteral("--quessel-idle-reset=%1").arg(kIdleSeconds)});
    if (locked) FRun->addArguments({QStringLiteral("--quessel-lockdown")});
    const int before = int(FPortal.requestsFor(kLoginPath).size());
    QVERIFY2(FRun->start(), qPrintable(FRun->errorString()));
    const bool asked = QTest::qWaitFor([&] { return FPortal.requestsFor(kLoginPath).size() > before &&
                                                    FPortal.requestsFor(kLoginPath).last().completed; }, kStartMs);
    FPortal.route(kLoginPath, FixtureRoute::html(kPage));
    QVERIFY2(asked, qPrintable(diagnosis()));
    // The page's dialog is up: a window of its own beside the main window. A move over the
    // window it blocks is input all the same.
    QVERIFY2(QTest::qWaitFor([&] { return windowsOf(*FRun).size() == 2; }, kStartMs), qPrintable(diagnosis()));
    QVERIFY(moveMouse(300, 300));
    QElapsedTimer idle;
    idle.start();
    const int logins = int(FPortal.requestsFor(kLoginPath).size());
    QVERIFY2(QTest::qWaitFor([&] { return FPortal.requestsFor(kLoginPath).size() > logins; },
                             kIdleSeconds * 1000 + kDialogSlackMs),
             qPrintable(QStringLiteral("%1 ms without input, %2 windows").arg(idle.elapsed()).arg(windowsOf(*FRun).size()) +
                        diagnosis()));
    QVERIFY2(idle.elapsed() >= (kIdleSeconds - 1) * 1000, qPrintable(QString::number(idle.elapsed())));
    QVERIFY(moveMouse(310, 300));
    if (!locked) {
      QString why;
      QVERIFY2(attachToLoginPage(&why), qPrintable(why + diagnosis()));
      QVERIFY(FPage.waitFor(QStringLiteral("history.length"), 1, kSettleMs));
    }
    // No dialog of the page before, now or a little later.
    QTRY_COMPARE_WITH_TIMEOUT(windowsOf(*FRun).size(), 1, kSettleMs);
    QTest::qWait(1000);
    QCOMPARE(windowsOf(*FRun).size(), 1);
    QVERIFY2(FRun->isRunning(), qPrintable(diagnosis()));
  }

  // Locked down, a candidate types an answer into the login page's field and goes on to the
  // next page, downloads a file and leaves a confirm open; nobody comes. The next candidate
  // meets one history entry (Back cannot bring the typed answer again), an empty field, an
  // empty downloads folder and no dialog. The lock-down has no DevTools: the page reports what
  // it finds to the portal.
  void handsOverNothing() {
    const QByteArray loginPage = R"(<!DOCTYPE html><html><head><meta charset="utf-8"><title>Login</title></head>
<body style="margin:0"><input id="answer" name="answer" style="position:absolute; left:20px; top:20px; width:400px; height:40px">
<script>
const report = () => fetch('/report?history=' + history.length + '&value=' + encodeURIComponent(answer.value) +
                           '&step=' + (sessionStorage.getItem('step') || ''));
addEventListener('pageshow', () => setTimeout(report, 300));
answer.addEventListener('input', () => { if (answer.value === 'typed-answer') {
  sessionStorage.setItem('step', 'exam'); setTimeout(() => location.href = '/exam.html', 200); } });
</script></body></html>)";
    const QByteArray examPage = R"(<!DOCTYPE html><html><head><meta charset="utf-8"><title>Exam</title></head>
<body><p>Exam</p><script>onload = () => fetch('/report?exam=1').then(() => {
  location.href = '/candidate/answers.txt'; setTimeout(() => confirm('Leave the exam?'), 1000); });</script></body></html>)";
    FixtureRoute answers = FixtureRoute::withType("text/plain", kAnswers);
    answers.headers << std::pair<QByteArray, QByteArray>("Content-Disposition", "attachment; filename=\"answers.txt\"");
    FPortal.route(kDownloadPath, answers);
    FPortal.route(kLoginPath, FixtureRoute::html(loginPage));
    FPortal.route(QStringLiteral("/exam.html"), FixtureRoute::html(examPage));
    FPortal.route(QStringLiteral("/report"), FixtureRoute::html("ok"));
    auto reports = [&] {
      QStringList seen;
      for (const FixtureRequest& request : FPortal.requestsFor(QStringLiteral("/report")))
        seen << QUrl::fromPercentEncoding(request.query.toLatin1());
      return seen;
    };
    const int reportsBefore = int(reports().size());
    FRun = std::make_unique<QuesselRun>(QStringLiteral("handover-all"));
    FRun->mapHostsTo(FPortal.port());
    FRun->addArguments({QStringLiteral("--quessel-lockdown"), QStringLiteral("--quessel-idle-reset=%1").arg(kIdleSeconds)});
    QVERIFY2(FRun->start(), qPrintable(FRun->errorString()));
    QVERIFY2(QTest::qWaitFor([&] { return reports().size() > reportsBefore; }, kStartMs), qPrintable(diagnosis()));
    // Typed as a candidate types: through the X server into the field.
    QVERIFY2(QTest::qWaitFor([&] { return Xdotool({QStringLiteral("mousemove"), QStringLiteral("100"), QStringLiteral("40")}) &&
                                          Xdotool({QStringLiteral("click"), QStringLiteral("1")}) &&
                                          Xdotool({QStringLiteral("key"), QStringLiteral("ctrl+a")}) &&
                                          Xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"),
                                                   QStringLiteral("typed-answer")}) &&
                                          QTest::qWaitFor([&] { return reports().join(u' ').contains(u"exam=1"); }, 5000); },
                            kSettleMs * 3),
             qPrintable(reports().join(u' ') + diagnosis()));
    const QString downloads = FRun->folder() + QStringLiteral("/downloads");
    QVERIFY2(QTest::qWaitFor([&] { return QFileInfo::exists(downloads + QStringLiteral("/answers.txt")); }, kSettleMs),
             qPrintable(diagnosis()));
    QVERIFY2(QTest::qWaitFor([&] { return windowsOf(*FRun).size() == 2; }, kSettleMs), qPrintable(diagnosis()));
    QVERIFY(moveMouse(300, 300));
    QElapsedTimer idle;
    idle.start();
    const int logins = int(FPortal.requestsFor(kLoginPath).size());
    const int reportsAtReset = int(reports().size());
    FPortal.route(kLoginPath, FixtureRoute::html(loginPage));
    QVERIFY2(QTest::qWaitFor([&] { return FPortal.requestsFor(kLoginPath).size() > logins; },
                             kIdleSeconds * 1000 + kDialogSlackMs),
             qPrintable(QStringLiteral("%1 ms without input\n").arg(idle.elapsed()) + diagnosis()));
    QVERIFY2(QTest::qWaitFor([&] { return reports().size() > reportsAtReset; }, kSettleMs), qPrintable(diagnosis()));
    QCOMPARE(reports().last(), QStringLiteral("history=1&value=&step="));
    QVERIFY2(QDir(downloads).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).isEmpty(),
             qPrintable(QDir(downloads).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).join(u' ')));
    QTRY_COMPARE_WITH_TIMEOUT(windowsOf(*FRun).size(), 1, kSettleMs);
    // Back (the lock-down's key for it) has nowhere to go: the page reports no second showing.
    QVERIFY(moveMouse(310, 300));
    QVERIFY(Xdotool({QStringLiteral("key"), QStringLiteral("alt+Left")}));
    QTest::qWait(1500);
    QCOMPARE(reports().last(), QStringLiteral("history=1&value=&step="));
    QCOMPARE(windowsOf(*FRun).size(), 1);
  }

  void startsClean_data() {
    QTest::addColumn<bool>("clean");
    QTest::newRow("plain start: the earlier run's cookie and storage are there") << false;
    QTest::newRow("clean start: nothing of the earlier run") << true;
  }
  void startsClean() {
    QFETCH(bool, clean);
    E2e::RunFolder folder(QStringLiteral("cleanstart"));
    QString why;
    // The earlier run: a candidate's traces, then the program ends as SIGTERM ends it.
    FRun = std::make_unique<QuesselRun>(QStringLiteral("cleanstart-first"));
    FRun->setWorkingFolder(folder.path());
    FRun->mapHostsTo(FPortal.port());
    QVERIFY2(FRun->start(), qPrintable(FRun->errorString()));
    QVERIFY2(FRun->waitForDevTools(kStartMs), qPrintable(FRun->errorString() + diagnosis()));
    QVERIFY2(attachToLoginPage(&why), qPrintable(why + diagnosis()));
    QVERIFY(FPage.evaluate(QStringLiteral("document.cookie = 'candidate=ada; max-age=3600'; "
                                          "localStorage.setItem('answer', '42'); true")));
    QVERIFY(FPage.waitFor(QStringLiteral("document.cookie"), QStringLiteral("candidate=ada"), kSettleMs));
    ::kill(pid_t(FRun->pid()), SIGTERM);
    QVERIFY2(FRun->waitForExit(15000), qPrintable(diagnosis()));
    QCOMPARE(FRun->exitCode(), 0);
    const QStringList sessionsBefore = SessionFolders(folder.path());
    // A file the earlier run downloaded.
    const QString downloaded = folder.path() + QStringLiteral("/downloads/answers.txt");
    QVERIFY(QDir().mkpath(QFileInfo(downloaded).absolutePath()));
    QFile file(downloaded);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(kAnswers) == kAnswers.size());
    file.close();

    FRun = std::make_unique<QuesselRun>(QStringLiteral("cleanstart-second"));
    FRun->setWorkingFolder(folder.path());
    FRun->mapHostsTo(FPortal.port());
    if (clean) FRun->addArguments({QStringLiteral("--quessel-clean-start")});
    QVERIFY2(FRun->start(), qPrintable(FRun->errorString()));
    QVERIFY2(FRun->waitForDevTools(kStartMs), qPrintable(FRun->errorString() + diagnosis()));
    QVERIFY2(attachToLoginPage(&why), qPrintable(why + diagnosis()));
    QVERIFY2(FPage.waitFor(QStringLiteral("document.cookie"), clean ? QStringLiteral("") : QStringLiteral("candidate=ada"), kSettleMs),
             qPrintable(FPage.errorString()));
    QVERIFY(FPage.waitFor(QStringLiteral("localStorage.getItem('answer')"),
                          clean ? QJsonValue(QJsonValue::Null) : QJsonValue(QStringLiteral("42")), kSettleMs));
    const QStringList sessionsAfter = SessionFolders(folder.path());
    QCOMPARE(sessionsAfter.size(), 1);
    QCOMPARE(sessionsAfter == sessionsBefore, !clean);
    QCOMPARE(QFileInfo::exists(downloaded), !clean);
  }

  void cleanup() { FRun.reset(); }
};

// A GUI application: it holds and reads the X clipboard and selection.
QTEST_MAIN(TestIdleReset)
#include "TestIdleReset.moc"
