// The real quessel with --quessel-idle-reset: a candidate signs in (a cookie and local storage),
// then nobody touches the machine: the login page comes back without the cookie, the page's
// storage is empty and the old session's files are gone from the cache folder. Input during the
// countdown (a mouse move from the X server, as a user's) keeps the session instead. A start
// with --quessel-clean-start meets nothing of the run before it in the same folder; a plain
// start (a crash restart) goes on with it.
#include <signal.h>

#include <QDir>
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

// The session folders below the run's cache folder.
QStringList SessionFolders(const QString& runFolder) {
  return QDir(runFolder + QStringLiteral("/cache")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
}

}  // namespace

class TestIdleReset : public PortalRunTest {
  Q_OBJECT

 private:
  CdpClient FPage;

  QString diagnosis() const { return FRun ? QStringLiteral("\n--- quessel output ---\n") + FRun->output() : QString(); }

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
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(x), QString::number(y)});
    return xdotool.waitForFinished(5000) && xdotool.exitCode() == 0;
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
    QStringList sessionsAfter;
    QVERIFY2(QTest::qWaitFor([&] {
      sessionsAfter = SessionFolders(FRun->folder());
      return sessionsAfter.size() == 1;
    }, kSettleMs), qPrintable(sessionsAfter.join(u' ')));
    QVERIFY2(sessionsAfter != sessionsBefore, qPrintable(sessionsAfter.join(u' ')));
    QVERIFY2(FRun->output().contains(QStringLiteral("no input for %1 s: the session ends").arg(kIdleSeconds)), qPrintable(diagnosis()));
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
  }

  void cleanup() { FRun.reset(); }
};

QTEST_GUILESS_MAIN(TestIdleReset)
#include "TestIdleReset.moc"
