// The kiosk session script as a display manager runs it, on an empty X server of its own and as
// an unprivileged user: it refuses bad settings with one clear line and exit code 1; it brings up
// a maximized Quessel on the login page under its own window manager with the screen saver off,
// starts Quessel again at once when it is killed and with a pause when that repeats, and ends
// when the window is closed, leaving no process behind.
//
// By default it runs the session script made in the build, from a copy beside a copy of the
// program. With QUESSEL_SESSION_UNDER_TEST naming an installed script (the package's install
// test), it runs that one and its settings file in /etc.
#include <signal.h>
#include <sys/stat.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include "E2eEnvironment.h"
#include "FixtureServer.h"
#include "ListeningSockets.h"
#include "PrivateDisplay.h"
#include "QuesselRun.h"
#include "UnprivilegedUser.h"
#include "X11Session.h"

namespace {

const QString kLoginPath = QStringLiteral("/tulma/barex/Login.aspx");
const QString kUser = QStringLiteral("quessel-kiosk");
const QString kInstalledConfig = QStringLiteral("/etc/quessel/session.conf");
constexpr int kStartMs = 45000;

// The browser processes (not Chromium's sub-processes) of a run.
QList<qint64> browsers(const QuesselRun& run) {
  QList<qint64> found;
  for (const ProcessInfo& process : run.processes())
    if (QFileInfo(process.executable).fileName() == u"quessel" &&
        process.arguments.filter(QStringLiteral("--type=")).isEmpty())
      found << process.pid;
  return found;
}

QString listing(const QuesselRun& run) {
  QString text;
  for (const ProcessInfo& process : run.processes())
    text += QStringLiteral("\n%1 %2 %3").arg(process.pid).arg(process.executable, process.arguments.join(u' '));
  return text;
}

QByteArray readFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& content) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

}  // namespace

class TestSession : public QObject {
  Q_OBJECT

 private:
  UnprivilegedUser FUser{kUser};
  FixtureServer FPortal;
  E2e::RunFolder FProgramFolder{QStringLiteral("session-program")};
  QString FSession;  // the script under test
  QString FConfig;   // its settings file
  bool FConfigExisted = false;
  QByteArray FConfigBefore;

  QString home() const { return E2e::isRoot() ? FUser.home() : qEnvironmentVariable("HOME"); }

  // What a display manager gives a session, with the portal's hosts mapped to the fixture.
  QProcessEnvironment environment(const QuesselRun& run, const QString& display) const {
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/sbin:/usr/bin:/sbin:/bin"));
    environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    environment.insert(QStringLiteral("DISPLAY"), display);
    // The working folder goes below the run's own folder, not into the account's real one.
    environment.insert(QStringLiteral("XDG_STATE_HOME"), run.folder() + QStringLiteral("/state"));
    environment.insert(QStringLiteral("QUESSEL_HOST_RULES"),
                       E2e::hostResolverRules(FPortal.port()).section(u'=', 1));
    return environment;
  }

  // Runs the session as the user; `homeFolder` becomes HOME (runuser would set the account's).
  bool start(QuesselRun& run, const QProcessEnvironment& environment, const QString& homeFolder) {
    QStringList launcher;
    if (E2e::isRoot()) {
      if (!FUser.take(run.folder())) {
        qWarning("%s", qPrintable(FUser.errorString()));
        return false;
      }
      launcher = FUser.launcher();
    }
    launcher << QStringLiteral("env") << QStringLiteral("HOME=") + homeFolder;
    run.setProgram(FSession);
    run.setLauncher(launcher, false);
    run.setEnvironment(environment);
    if (!run.start()) {
      qWarning("%s", qPrintable(run.errorString()));
      return false;
    }
    return true;
  }

  QString logOf(const QuesselRun& run) const {
    return QString::fromUtf8(readFile(run.folder() + QStringLiteral("/state/quessel/session.log")));
  }

  // Waits for the run's Quessel window: maximized, titled "Quessel", owned by `browser`.
  static bool waitForWindow(X11Session& x, qint64 browser, QString* problem) {
    const bool shown = QTest::qWaitFor(
        [&] {
          for (xcb_window_t window : x.clientWindows())
            if (x.pid(window) == browser && x.title(window) == u"Quessel" && x.isMaximized(window)) return true;
          return false;
        },
        kStartMs);
    if (!shown) {
      *problem = QStringLiteral("no maximized Quessel window of process %1; windows:").arg(browser);
      for (xcb_window_t window : x.clientWindows())
        *problem += QStringLiteral(" [%1 pid %2 %3]").arg(x.title(window)).arg(x.pid(window)).arg(x.state(window).join(u','));
    }
    return shown;
  }

  // The browser process that replaces `previous` (0: the first), and when it appeared.
  static qint64 waitForBrowser(const QuesselRun& run, qint64 previous, int timeoutMs) {
    qint64 found = 0;
    (void)QTest::qWaitFor(
        [&] {
          for (qint64 pid : browsers(run))
            if (pid != previous) found = pid;
          return found != 0;
        },
        timeoutMs);
    return found;
  }

 private slots:
  void initTestCase() {
    if (E2e::isRoot()) QVERIFY2(FUser.ensure(), qPrintable(FUser.errorString()));
    QVERIFY2(FPortal.listen(), qPrintable(FPortal.errorString()));
    FPortal.route(kLoginPath, FixtureRoute::html("<!DOCTYPE html><title>Portal</title><form><input name=user></form>"));

    FSession = qEnvironmentVariable("QUESSEL_SESSION_UNDER_TEST");
    if (!FSession.isEmpty()) {
      FConfig = kInstalledConfig;
    } else {
      const QString folder = FProgramFolder.path() + QStringLiteral("/program");
      QVERIFY(!E2e::copyProgramInto(folder, {QStringLiteral("quessel-session"), QStringLiteral("openbox-rc.xml")}).isEmpty());
      if (E2e::isRoot()) QVERIFY2(FUser.take(FProgramFolder.path()), qPrintable(FUser.errorString()));
      FSession = folder + QStringLiteral("/quessel-session");
      FConfig = folder + QStringLiteral("/session.conf");
    }
    QVERIFY2(QFileInfo(FSession).isExecutable(), qPrintable(FSession));
    FConfigExisted = QFile::exists(FConfig);
    FConfigBefore = readFile(FConfig);
  }

  void cleanup() {
    if (FConfigExisted)
      writeFile(FConfig, FConfigBefore);
    else
      QFile::remove(FConfig);
  }

  void badSettingsEndTheSession_data() {
    QTest::addColumn<QString>("variable");  // set to `value`; an empty value unsets it
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("settings");  // the settings file, when not empty
    QTest::addColumn<QString>("message");

    QTest::newRow("home missing") << "HOME" << "/nonexistent/home" << QByteArray()
                                  << "the home folder '/nonexistent/home' does not exist";
    QTest::newRow("working folder cannot be made")
        << "XDG_STATE_HOME" << "/proc/quessel" << QByteArray() << "cannot create the working folder /proc/quessel/quessel";
    QTest::newRow("working folder unreadable")
        << "XDG_STATE_HOME" << "@locked" << QByteArray() << "is not a folder this user can read and write";
    QTest::newRow("no display") << "DISPLAY" << "" << QByteArray() << "no X display (DISPLAY is not set)";
    QTest::newRow("display gone") << "DISPLAY" << ":4093" << QByteArray() << "no X display answers at DISPLAY=:4093";
    QTest::newRow("host rules without a target")
        << "QUESSEL_HOST_RULES" << "MAP portal.example" << QByteArray() << "the host rules 'MAP portal.example' are not valid";
    QTest::newRow("host rules with a command")
        << "QUESSEL_HOST_RULES" << "MAP portal.example 127.0.0.1:1; touch /tmp/quessel-owned" << QByteArray()
        << "are not valid";
    QTest::newRow("settings file with a foreign line")
        << "QUESSEL_HOST_RULES" << "" << QByteArray("# kiosk\nhost-resolver-rules = MAP a b\n$(touch /tmp/quessel-owned)\n")
        << "session.conf:3: not a setting of this session: $(touch /tmp/quessel-owned)";
    QTest::newRow("settings file with bad host rules")
        << "QUESSEL_HOST_RULES" << "" << QByteArray("host-resolver-rules = EXCLUDE\n")
        << "the host rules 'EXCLUDE' are not valid";
    QTest::newRow("lockdown neither yes nor no")
        << "QUESSEL_HOST_RULES" << "" << QByteArray("lockdown = maybe\n") << "lockdown 'maybe' is not valid";
    QTest::newRow("allowed host with a scheme")
        << "QUESSEL_HOST_RULES" << "" << QByteArray("lockdown = yes\nallowed-hosts = https://a.example\n")
        << "allowed-hosts 'https://a.example' is not valid";
    QTest::newRow("allowed hosts with an empty one")
        << "QUESSEL_HOST_RULES" << "" << QByteArray("allowed-hosts = a.example,\n")
        << "allowed-hosts 'a.example,' is not valid";
    QTest::newRow("unknown permission")
        << "QUESSEL_HOST_RULES" << "" << QByteArray("allowed-permissions = camera, telepathy\n")
        << "allowed-permissions 'camera, telepathy' is not valid";
  }
  void badSettingsEndTheSession() {
    QFETCH(QString, variable);
    QFETCH(QString, value);
    QFETCH(QByteArray, settings);
    QFETCH(QString, message);

    PrivateDisplay display;
    QVERIFY2(display.start(), qPrintable(display.errorString()));
    QuesselRun run(QStringLiteral("session-bad"));
    QProcessEnvironment environment = this->environment(run, display.name());
    QString homeFolder = home();
    if (value == u"@locked") {
      // A working folder that exists but that the user may not enter.
      value = run.folder() + QStringLiteral("/locked");
      QVERIFY(QDir().mkpath(value + QStringLiteral("/quessel")));
      QVERIFY(QFile::setPermissions(value + QStringLiteral("/quessel"), {}));
    }
    if (variable == u"HOME")
      homeFolder = value;
    else if (value.isEmpty())
      environment.remove(variable);
    else
      environment.insert(variable, value);
    if (!settings.isEmpty()) QVERIFY2(writeFile(FConfig, settings), qPrintable(FConfig));
    QFile::remove(QStringLiteral("/tmp/quessel-owned"));

    QVERIFY(start(run, environment, homeFolder));
    QVERIFY2(run.waitForExit(15000), qPrintable(run.output()));
    const QString output = run.output();
    QCOMPARE(run.exitStatus(), QProcess::NormalExit);
    QVERIFY2(run.exitCode() == 1, qPrintable(output));
    QVERIFY2(output.contains(message), qPrintable(output));
    QVERIFY2(!output.contains(u"Quessel started"), qPrintable(output));
    QVERIFY(!QFile::exists(QStringLiteral("/tmp/quessel-owned")));
    // Once the working folder is there, the log says it too.
    if (QFile::exists(run.folder() + QStringLiteral("/state/quessel")))
      QVERIFY2(logOf(run).contains(message), qPrintable(logOf(run)));
  }

  // One session from start to end: up, killed twice, closed.
  void kioskSessionRestartsQuesselUntilItIsClosed() {
    PrivateDisplay display;
    QVERIFY2(display.start(), qPrintable(display.errorString()));
    QuesselRun run(QStringLiteral("session"));
    QVERIFY(start(run, environment(run, display.name()), home()));
    qputenv("DISPLAY", display.name().toLocal8Bit());
    X11Session x;
    QVERIFY(x.isConnected());

    // Up: the session's window manager, a maximized Quessel on the login page, no blanking.
    qint64 browser = waitForBrowser(run, 0, kStartMs);
    QVERIFY2(browser, qPrintable(run.output() + listing(run)));
    QString problem;
    QVERIFY2(waitForWindow(x, browser, &problem), qPrintable(problem + u'\n' + run.output() + logOf(run)));
    QCOMPARE(x.windowManager(), QStringLiteral("Openbox"));
    QVERIFY(QTest::qWaitFor([&] { return !FPortal.requestsFor(kLoginPath).isEmpty(); }, kStartMs));
    // Locked down as the shipped settings say: the switch is on its command line, and no
    // process of the session listens on any TCP port (no DevTools server).
    QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(browser));
    QVERIFY(commandLine.open(QIODevice::ReadOnly));
    QVERIFY2(commandLine.readAll().split('\0').contains("--quessel-lockdown"), qPrintable(logOf(run)));
    QTest::qWait(2000);
    QList<qint64> pids;
    for (const ProcessInfo& process : run.processes()) pids << process.pid;
    QVERIFY2(ListeningSockets::portsOf(pids).isEmpty(),
             qPrintable(QStringLiteral("listening on port %1").arg(ListeningSockets::portsOf(pids).value(0))));
    QProcess xset;
    QProcessEnvironment xsetEnvironment = QProcessEnvironment::systemEnvironment();
    xsetEnvironment.insert(QStringLiteral("DISPLAY"), display.name());
    xset.setProcessEnvironment(xsetEnvironment);
    xset.start(QStringLiteral("xset"), {QStringLiteral("q")});
    QVERIFY(xset.waitForFinished(10000));
    const QString screenSaver = QString::fromLocal8Bit(xset.readAllStandardOutput()).simplified();
    QVERIFY2(screenSaver.contains(u"prefer blanking: no") && screenSaver.contains(u"timeout: 0 "), qPrintable(screenSaver));

    // Killed: started again at once, with its window.
    const int loginRequests = FPortal.requestsFor(kLoginPath).size();
    QElapsedTimer sinceKill;
    ::kill(browser, SIGKILL);
    sinceKill.start();
    qint64 next = waitForBrowser(run, browser, 10000);
    QVERIFY2(next, qPrintable(logOf(run) + listing(run)));
    QVERIFY2(sinceKill.elapsed() <= 3000, qPrintable(QString::number(sinceKill.elapsed())));
    browser = next;
    QVERIFY2(waitForWindow(x, browser, &problem), qPrintable(problem + u'\n' + logOf(run)));
    QVERIFY(QTest::qWaitFor([&] { return FPortal.requestsFor(kLoginPath).size() > loginRequests; }, kStartMs));

    // Killed again soon after: a failure in a row, so a pause comes first.
    ::kill(browser, SIGKILL);
    sinceKill.start();
    next = waitForBrowser(run, browser, 15000);
    QVERIFY2(next, qPrintable(logOf(run) + listing(run)));
    QVERIFY2(sinceKill.elapsed() >= 1800, qPrintable(QString::number(sinceKill.elapsed())));
    QVERIFY2(logOf(run).contains(u"starting it again in 2 s (failure 2 in a row)"), qPrintable(logOf(run)));
    browser = next;
    QVERIFY2(waitForWindow(x, browser, &problem), qPrintable(problem + u'\n' + logOf(run)));

    // Closed as a user closes it: the session ends, and everything it started with it.
    xcb_window_t window = 0;
    for (xcb_window_t candidate : x.clientWindows())
      if (x.pid(candidate) == browser) window = candidate;
    x.requestClose(window);
    QVERIFY2(run.waitForExit(15000), qPrintable(logOf(run) + listing(run)));
    QCOMPARE(run.exitStatus(), QProcess::NormalExit);
    QCOMPARE(run.exitCode(), 0);
    QVERIFY2(QTest::qWaitFor([&] { return run.processes().isEmpty(); }, 5000), qPrintable(listing(run)));
    QVERIFY2(logOf(run).contains(u"session ends (Quessel was closed)"), qPrintable(logOf(run)));
    QVERIFY(QTest::qWaitFor([&] { return x.clientWindows().isEmpty(); }, 5000));
  }
};

QTEST_GUILESS_MAIN(TestSession)
#include "TestSession.moc"
