// The kiosk session script as a display manager runs it, on an empty X server of its own and as
// an unprivileged user: without a home, working folder or display it ends with one clear line and
// exit code 1; settings that are not valid (Quessel's own switches judged by Quessel's check) show
// the candidate one plain sentence, the reason going to the log only, and start nothing. It brings
// up a maximized Quessel on the login page under its own window manager with the screen saver off,
// starts Quessel again at once when it is killed and with a pause when that repeats, starts a
// clean one when Quessel ends normally, and ends on SIGTERM, leaving no process behind. The
// candidate's window has no close button and no close request ends it; a pop-up closes. The first
// start of a session is clean, a start after a crash is not once the first page has shown (before
// that it is clean again), and the idle reset reaches Quessel from the settings file. The kiosk
// proof's key goes to Quessel's check (a key the user cannot read: the log names the group to
// join), and "proof = no" keeps the proof from the portal. With a stand-in program: the log is
// rotated while it runs, start failures are tried again three times before the sentence on the
// screen waits for a key, settings put right meanwhile are read again after the key, and a
// Quessel that keeps closing at once is started again after growing pauses.
//
// By default it runs the session script made in the build, from a copy beside a copy of the
// program. With QUESSEL_SESSION_UNDER_TEST naming an installed script (the package's install
// test), it runs that one and its settings file in /etc.
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QScopeGuard>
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
const QString kCandidateMessage = QStringLiteral("This computer cannot show the exam right now. Please ask a supervisor.");
constexpr int kStartMs = 45000;
// Settings files of the drop-in folder by name.
using DropIns = QMap<QString, QByteArray>;

// The browser processes (not Chromium's sub-processes, nor the session's settings checks and
// engine version reports) of a run.
QList<qint64> browsers(const QuesselRun& run) {
  QList<qint64> found;
  // A process read while it ends (the session's settings check, say) may show its program but
  // no command line any more: only one with its arguments tells what it is.
  for (const ProcessInfo& process : run.processes())
    if (QFileInfo(process.executable).fileName() == u"quessel" && !process.arguments.isEmpty() &&
        process.arguments.filter(QStringLiteral("--type=")).isEmpty() &&
        !process.arguments.contains(u"--quessel-check-settings") && !process.arguments.contains(u"--version"))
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

  E2e::RunFolder FStandInFolder{QStringLiteral("session-standin")};
  QString FStandInSession;  // the script beside a stand-in for the program
  QString FStandInConfig;   // its settings file

  // The portal's login page never answers while this is set: a Quessel that has not shown its
  // first page.
  bool FHoldLogin = false;
  // The login page opens a pop-up of the portal's while this is set.
  bool FPopupLogin = false;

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

  static QStringList argumentsOf(const QuesselRun& run, qint64 pid) {
    for (const ProcessInfo& process : run.processes())
      if (process.pid == pid) return process.arguments;
    return {};
  }

  // Starts the session on the stand-in program in the way `mode` says.
  bool startStandIn(QuesselRun& run, const QString& mode, const QString& display) {
    QProcessEnvironment environment = this->environment(run, display);
    environment.insert(QStringLiteral("STANDIN"), mode);
    environment.insert(QStringLiteral("STANDIN_CALLS"), run.folder() + QStringLiteral("/calls"));
    // The stand-in's user writes the calls into the run's folder.
    if (E2e::isRoot() && !FUser.take(run.folder())) return false;
    const QString real = FSession;
    FSession = FStandInSession;
    const bool started = start(run, environment, home());
    FSession = real;
    return started;
  }

  // The session script itself (the run may start it through a launcher), as a display manager
  // ends it: SIGTERM.
  static bool endSession(const QuesselRun& run) {
    const QList<ProcessInfo> processes = run.processes();
    auto isScript = [](const ProcessInfo& process) {
      return !process.arguments.filter(QStringLiteral("quessel-session")).isEmpty() &&
             QFileInfo(process.executable).fileName().startsWith(u"bash");
    };
    QSet<qint64> scripts;
    for (const ProcessInfo& process : processes)
      if (isScript(process)) scripts << process.pid;
    // Not the script's own sub-shells (its log writer).
    for (const ProcessInfo& process : processes)
      if (isScript(process) && !scripts.contains(process.parent)) return ::kill(pid_t(process.pid), SIGTERM) == 0;
    return false;
  }

  // The session's message on the screen (pid 0: none), from its process: its text is the last
  // argument. A process read while it starts or ends may have no command line (yet or any
  // more), and does not count.
  static ProcessInfo messageOf(const QuesselRun& run) {
    for (const ProcessInfo& process : run.processes())
      if (QFileInfo(process.executable).fileName() == u"xmessage" && !process.arguments.isEmpty()) return process;
    return {};
  }
  static QString messageText(const QuesselRun& run) {
    const ProcessInfo message = messageOf(run);
    return message.arguments.isEmpty() ? QString() : message.arguments.last();
  }

  // Presses a key in a window of the session (the message's, say), as a candidate would.
  static bool pressKey(const QString& display, xcb_window_t window, const QString& key = QStringLiteral("space")) {
    QProcess xdotool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    xdotool.setProcessEnvironment(environment);
    xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(window),
                                              QStringLiteral("key"), key});
    return xdotool.waitForFinished(10000) && xdotool.exitCode() == 0;
  }

  static xcb_window_t waitForMessageWindow(X11Session& x) {
    xcb_window_t message = 0;
    (void)QTest::qWaitFor(
        [&] {
          for (xcb_window_t window : x.clientWindows())
            if (x.title(window) == u"xmessage") message = window;
          return message != 0;
        },
        30000);
    return message;
  }

  static QStringList callsOf(const QuesselRun& run) {
    return QString::fromUtf8(readFile(run.folder() + QStringLiteral("/calls"))).split(u'\n', Qt::SkipEmptyParts);
  }
  // When the stand-in's starts came, in seconds.
  static QList<double> startTimesOf(const QuesselRun& run) {
    QList<double> times;
    for (const QByteArray& line : readFile(run.folder() + QStringLiteral("/calls.times")).split('\n'))
      if (!line.isEmpty()) times << line.toDouble();
    return times;
  }

  // The file a clean Quessel writes its process id into once it has shown its first page.
  static QString firstPageMarker(const QuesselRun& run) {
    return run.folder() + QStringLiteral("/state/quessel/first-page-loaded");
  }

  // The settings file as shipped (or as installed), for runs of the real program.
  bool useShippedSettings() {
    return writeFile(FConfig, qEnvironmentVariableIsEmpty("QUESSEL_SESSION_UNDER_TEST")
                                  ? readFile(QStringLiteral(QUESSEL_SHIPPED_SESSION_CONFIG))
                                  : FConfigBefore);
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
    FPortal.route(QStringLiteral("/popup.html"), FixtureRoute::html("<!DOCTYPE html><title>Help</title><p>A pop-up of the portal."));
    FPortal.setHandler([this](const FixtureRequest& request) -> std::optional<FixtureRoute> {
      if (FPopupLogin && request.path == kLoginPath)
        return FixtureRoute::html("<!DOCTYPE html><title>Portal</title><form><input name=user></form>"
                                  "<script>onload = () => setTimeout(() => window.open('/popup.html'), 500)</script>");
      if (!FHoldLogin || request.path != kLoginPath) return std::nullopt;
      FixtureRoute held;
      held.delayMs = -1;
      return held;
    });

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

    // The build's script beside a stand-in that passes every settings check, records the
    // arguments and times of its starts and, as STANDIN says, fails to start, ends normally at
    // once, writes 3 MB of output and waits, or just waits.
    if (qEnvironmentVariableIsEmpty("QUESSEL_SESSION_UNDER_TEST")) {
      const QString folder = FStandInFolder.path() + QStringLiteral("/program");
      QVERIFY(QDir().mkpath(folder));
      for (const QString& name : {QStringLiteral("quessel-session"), QStringLiteral("openbox-rc.xml")})
        QVERIFY(QFile::copy(QFileInfo(FSession).absolutePath() + u'/' + name, folder + u'/' + name));
      QVERIFY(writeFile(folder + QStringLiteral("/quessel"), R"(#!/bin/bash
[[ $1 == --quessel-check-settings ]] && exit 0
if [[ $1 == --version ]]; then
  printf '%s\n' 'Quessel 0' '  portal host: portal.example' 'Qt 6.0.1 (built with 6.0.0)' 'Qt WebEngine 6.0.2' \
    'Chromium 100.0.1, security patches up to Chromium 101.0.2'
  exit 0
fi
printf '%s\n' "$*" >>"$STANDIN_CALLS"
date +%s.%N >>"$STANDIN_CALLS.times"
printf '%s %s\n' "${QUESSEL_SESSION_RESTARTS-}" "${QUESSEL_SESSION_START_FAILURES-}" >>"$STANDIN_CALLS.counts"
case $STANDIN in
  fail) echo "stand-in: cannot start at portal.example/tulma/barex/Login.aspx"; exit 1 ;;
  close) exit 0 ;;
  supervisor-end) exit 3 ;;
  chatty) for i in $(seq 3000); do printf 'line %04d %01000d\n' "$i" 0; done; exec sleep 600 ;;
  wait) exec sleep 600 ;;
esac
)"));
      QVERIFY(QFile::setPermissions(folder + QStringLiteral("/quessel"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                                       QFile::ReadOther | QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup));
      QVERIFY(QFile::setPermissions(folder + QStringLiteral("/quessel-session"), QFile::permissions(FSession)));
      if (E2e::isRoot()) QVERIFY2(FUser.take(FStandInFolder.path()), qPrintable(FUser.errorString()));
      FStandInSession = folder + QStringLiteral("/quessel-session");
      FStandInConfig = folder + QStringLiteral("/session.conf");
    }
    FConfigExisted = QFile::exists(FConfig);
    FConfigBefore = readFile(FConfig);
  }

  void cleanup() {
    if (!FStandInConfig.isEmpty()) QFile::remove(FStandInConfig);
    if (!FStandInConfig.isEmpty()) QDir(FStandInConfig + QStringLiteral(".d")).removeRecursively();
    if (FConfigExisted)
      writeFile(FConfig, FConfigBefore);
    else
      QFile::remove(FConfig);
  }

  // What the session cannot run without: one line and exit code 1, so that a display manager
  // shows its greeter again.
  void badSurroundingsEndTheSession_data() {
    QTest::addColumn<QString>("variable");  // set to `value`; an empty value unsets it
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("message");

    QTest::newRow("home missing") << "HOME" << "/nonexistent/home" << "the home folder '/nonexistent/home' does not exist";
    QTest::newRow("working folder cannot be made")
        << "XDG_STATE_HOME" << "/proc/quessel" << "cannot create the working folder /proc/quessel/quessel";
    QTest::newRow("working folder unreadable")
        << "XDG_STATE_HOME" << "@locked" << "is not a folder this user can read and write";
    QTest::newRow("no display") << "DISPLAY" << "" << "no X display (DISPLAY is not set)";
    QTest::newRow("display gone") << "DISPLAY" << ":4093" << "no X display answers at DISPLAY=:4093";
  }
  void badSurroundingsEndTheSession() {
    QFETCH(QString, variable);
    QFETCH(QString, value);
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

    QVERIFY(start(run, environment, homeFolder));
    QVERIFY2(run.waitForExit(15000), qPrintable(run.output()));
    const QString output = run.output();
    QCOMPARE(run.exitStatus(), QProcess::NormalExit);
    QVERIFY2(run.exitCode() == 1, qPrintable(output));
    QVERIFY2(output.contains(message), qPrintable(output));
    QVERIFY2(!output.contains(u"Quessel started"), qPrintable(output));
    // Once the working folder is there, the log says it too.
    if (QFile::exists(run.folder() + QStringLiteral("/state/quessel")))
      QVERIFY2(logOf(run).contains(message), qPrintable(logOf(run)));
  }

  // Settings that are not valid: the candidate sees one plain sentence, never the log, and the
  // log says what is wrong; no Quessel starts and nothing is tried again until a key or a click.
  void badSettingsShowOneSentenceAndWait_data() {
    QTest::addColumn<QString>("hostRules");  // QUESSEL_HOST_RULES; empty: unset
    QTest::addColumn<QByteArray>("settings");  // the settings file, when not empty
    QTest::addColumn<QString>("message");  // in the log

    QTest::newRow("host rules without a target")
        << "MAP portal.example" << QByteArray() << "the host rules 'MAP portal.example' are not valid";
    QTest::newRow("host rules with a command")
        << "MAP portal.example 127.0.0.1:1; touch /tmp/quessel-owned" << QByteArray() << "are not valid";
    QTest::newRow("settings file with a foreign line")
        << "" << QByteArray("# kiosk\nhost-resolver-rules = MAP a b\n$(touch /tmp/quessel-owned)\n")
        << "session.conf:3: not a setting of this session: $(touch /tmp/quessel-owned)";
    QTest::newRow("a setting given twice")
        << "" << QByteArray("lockdown = yes\nidle-reset = 300\nlockdown = no\n")
        << "session.conf:3: lockdown is set a second time (first on line 1)";
    QTest::newRow("settings file with bad host rules")
        << "" << QByteArray("host-resolver-rules = EXCLUDE\n") << "the host rules 'EXCLUDE' are not valid";
    QTest::newRow("lockdown neither yes nor no") << "" << QByteArray("lockdown = maybe\n") << "lockdown 'maybe' is not valid";
    QTest::newRow("metrics folder missing")
        << "" << QByteArray("metrics-folder = /nonexistent/metrics\n")
        << "the metrics folder /nonexistent/metrics does not exist: create it, or set metrics-folder = no in ";
    QTest::newRow("metrics folder relative")
        << "" << QByteArray("metrics-folder = metrics\n") << "metrics-folder 'metrics' is not valid";
    const QString idleReset = QStringLiteral(": expected the idle time as a whole number of seconds from 1 to 86400");
    QTest::newRow("idle reset as text")
        << "" << QByteArray("idle-reset = soon\n") << "Quessel: --quessel-idle-reset=soon" + idleReset;
    QTest::newRow("idle reset zero") << "" << QByteArray("idle-reset = 0\n") << "Quessel: --quessel-idle-reset=0" + idleReset;
    QTest::newRow("a screen that is not there")
        << "" << QByteArray("screen = HDMI-9\n") << "Quessel: --quessel-screen=HDMI-9: no screen is called HDMI-9 (the screens: screen)";
    QTest::newRow("zoom out of range")
        << "" << QByteArray("zoom = 600\n")
        << "Quessel: --quessel-zoom=600: expected the zoom as a whole number of percent from 25 to 500";
    QTest::newRow("allowed host with a scheme")
        << "" << QByteArray("lockdown = yes\nallowed-hosts = https://a.example\n")
        << "Quessel: --quessel-allowed-hosts: 'https://a.example' is not a host name";
    QTest::newRow("allowed hosts with an empty one")
        << "" << QByteArray("allowed-hosts = a.example,\n") << "Quessel: --quessel-allowed-hosts: an empty host";
    QTest::newRow("allowed host starting with a hyphen")
        << "" << QByteArray("allowed-hosts = -a.example\n")
        << "Quessel: --quessel-allowed-hosts: '-a.example' is not a valid host name";
    QTest::newRow("unknown permission")
        << "" << QByteArray("allowed-permissions = camera, telepathy\n")
        << "Quessel: --quessel-allowed-permissions: unknown permission 'telepathy'";
    QTest::newRow("upload folder missing")
        << "" << QByteArray("upload-folder = /nonexistent/uploads\n")
        << "Quessel: --quessel-upload-folder: the folder '/nonexistent/uploads' does not exist";
    QTest::newRow("on-screen keyboard neither yes nor no")
        << "" << QByteArray("on-screen-keyboard = maybe\n") << "on-screen-keyboard 'maybe' is not valid";
    QTest::newRow("screen reader neither yes nor no")
        << "" << QByteArray("screen-reader = 1\n") << "screen-reader '1' is not valid";
    QTest::newRow("unknown keyboard layout")
        << "" << QByteArray("on-screen-keyboard = yes\nkeyboard-layouts = en_GB, xx_XX\n")
        << "Quessel: --quessel-keyboard-layouts: the keyboard has no layout 'xx_XX'";
    QTest::newRow("keyboard layout not a name")
        << "" << QByteArray("on-screen-keyboard = yes\nkeyboard-layouts = english\n")
        << "Quessel: --quessel-keyboard-layouts: 'english' is not a layout name";
    QTest::newRow("download limit not a size")
        << "" << QByteArray("download-limit = lots\n") << "Quessel: --quessel-download-limit: 'lots' is not a size";
  }
  void badSettingsShowOneSentenceAndWait() {
    QFETCH(QString, hostRules);
    QFETCH(QByteArray, settings);
    QFETCH(QString, message);

    PrivateDisplay display;
    QVERIFY2(display.start(), qPrintable(display.errorString()));
    QuesselRun run(QStringLiteral("session-settings"));
    QProcessEnvironment environment = this->environment(run, display.name());
    if (hostRules.isEmpty())
      environment.remove(QStringLiteral("QUESSEL_HOST_RULES"));
    else
      environment.insert(QStringLiteral("QUESSEL_HOST_RULES"), hostRules);
    if (!settings.isEmpty()) QVERIFY2(writeFile(FConfig, settings), qPrintable(FConfig));
    QFile::remove(QStringLiteral("/tmp/quessel-owned"));
    QVERIFY(start(run, environment, home()));

    QVERIFY2(QTest::qWaitFor([&] { return messageOf(run).pid != 0; }, 30000), qPrintable(run.output() + listing(run)));
    QCOMPARE(messageText(run), kCandidateMessage);
    QVERIFY2(logOf(run).contains(message), qPrintable(logOf(run)));
    // It waits: the settings were judged once, and no Quessel started.
    QTest::qWait(2000);
    QVERIFY2(run.isRunning(), qPrintable(logOf(run)));
    QCOMPARE(logOf(run).count(u"the settings are not valid: waiting for a click or a key"), 1);
    QVERIFY2(!logOf(run).contains(u"Quessel started") && browsers(run).isEmpty(), qPrintable(logOf(run)));
    QVERIFY(!QFile::exists(QStringLiteral("/tmp/quessel-owned")));

    QVERIFY2(endSession(run), qPrintable(listing(run)));
    QVERIFY2(run.waitForExit(20000), qPrintable(logOf(run)));
    QCOMPARE(run.exitCode(), 0);
    QVERIFY2(QTest::qWaitFor([&] { return run.processes().isEmpty(); }, 5000), qPrintable(listing(run)));
  }

  // The keyboard's settings reach Quessel's command line; the screen reader starts with the
  // session (a stand-in Orca first on the PATH), Quessel's accessibility on from its start, and
  // goes with the session.
  void keyboardAndScreenReaderSettings() {
    if (FStandInSession.isEmpty()) QSKIP("the installed script runs the installed program");
    QVERIFY(writeFile(FStandInConfig, "on-screen-keyboard = yes\nkeyboard-layouts = en_GB,fr_FR\nscreen-reader = yes\n"));
    PrivateDisplay display;
    QVERIFY2(display.start(), qPrintable(display.errorString()));
    QuesselRun run(QStringLiteral("session-access"));
    const QString tools = run.folder() + QStringLiteral("/tools");
    QVERIFY(QDir().mkpath(tools));
    QVERIFY(writeFile(tools + QStringLiteral("/orca"), R"(#!/bin/bash
printf 'orca %s a11y=%s\n' "$*" "$QT_LINUX_ACCESSIBILITY_ALWAYS_ON" >>"$STANDIN_CALLS.orca"
exec sleep 600
)"));
    QVERIFY(QFile::setPermissions(tools + QStringLiteral("/orca"), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                                                      QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
    QProcessEnvironment environment = this->environment(run, display.name());
    environment.insert(QStringLiteral("PATH"), tools + u':' + environment.value(QStringLiteral("PATH")));
    // The reader needs a session bus; the session only hands its address on.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/bus"));
    environment.insert(QStringLiteral("STANDIN"), QStringLiteral("wait"));
    environment.insert(QStringLiteral("STANDIN_CALLS"), run.folder() + QStringLiteral("/calls"));
    const QString real = FSession;
    FSession = FStandInSession;
    const bool started = start(run, environment, home());
    FSession = real;
    QVERIFY(started);
    QVERIFY2(QTest::qWaitFor([&] { return callsOf(run).size() == 1; }, 15000), qPrintable(logOf(run)));
    QVERIFY2(callsOf(run).first().contains(u"--quessel-on-screen-keyboard --quessel-keyboard-layouts=en_GB,fr_FR"),
             qPrintable(callsOf(run).first()));
    const QString orca = QString::fromUtf8(readFile(run.folder() + QStringLiteral("/calls.orca"))).trimmed();
    QCOMPARE(orca, QStringLiteral("orca --replace a11y=1"));
    QVERIFY2(logOf(run).contains(u"screen reader Orca started"), qPrintable(logOf(run)));

    QVERIFY2(endSession(run), qPrintable(listing(run)));
    QVERIFY2(run.waitForExit(20000), qPrintable(logOf(run)));
    QCOMPARE(run.exitCode(), 0);
    QVERIFY2(QTest::qWaitFor([&] { return run.processes().isEmpty(); }, 5000), qPrintable(listing(run)));
  }

  // The kiosk proof's key beside the session (where the package puts it) goes to Quessel's check
  // like any setting: a key others can read, a key id file that is not a plain short file, bad
  // proof hosts, or a key the user cannot read keep Quessel from starting; for the last the log
  // says how the kiosk user comes to read it.
  void proofKeyIsChecked_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("rootsKey");   // owned by root:root rather than by the user
    QTest::addColumn<QByteArray>("id");   // the key id file; "@folder": a folder instead
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QString>("message");  // in the log; %user: the session's user, %key: the key
    QTest::newRow("key readable by others") << 0644 << false << QByteArray("kiosk\n") << QByteArray()
                                            << "/kiosk.key: other users can read it (mode 0644)";
    QTest::newRow("bad proof host") << 0600 << false << QByteArray("kiosk\n") << QByteArray("proof-hosts = -a.example\n")
                                    << "Quessel: --quessel-proof-hosts: '-a.example' is not a valid host name";
    QTest::newRow("proof neither yes nor no") << 0600 << false << QByteArray("kiosk\n") << QByteArray("proof = 1\n")
                                              << "proof '1' is not valid: expected yes or no";
    QTest::newRow("key id file a folder") << 0600 << false << QByteArray("@folder") << QByteArray()
                                          << "/kiosk.key.id: not a plain file";
    QTest::newRow("key id file too large") << 0600 << false << QByteArray(300, 'a') << QByteArray()
                                           << "/kiosk.key.id: holds more than 256 bytes";
    QTest::newRow("key in a group the user is not in")
        << 0640 << true << QByteArray("kiosk\n") << QByteArray()
        << "the user %user cannot read the kiosk proof's key %key: add the kiosk user to the group root (gpasswd -a %user root";
    QTest::newRow("key its group cannot read")
        << 0000 << false << QByteArray("kiosk\n") << QByteArray()
        << "the user %user cannot read the kiosk proof's key %key, though in its group";
  }
  void proofKeyIsChecked() {
    QFETCH(int, mode);
    QFETCH(bool, rootsKey);
    QFETCH(QByteArray, id);
    QFETCH(QByteArray, settings);
    QFETCH(QString, message);
    if (!qEnvironmentVariableIsEmpty("QUESSEL_SESSION_UNDER_TEST")) QSKIP("the installed key is the package's");
    if (rootsKey && !E2e::isRoot()) QSKIP("only root hands a file to root");
    const QString key = QFileInfo(FSession).absolutePath() + QStringLiteral("/kiosk.key");
    const QString idFile = key + QStringLiteral(".id");
    QVERIFY(writeFile(key, QByteArray(32, 'k')));
    QVERIFY(id == "@folder" ? QDir().mkdir(idFile) : writeFile(idFile, id));
    const auto removeKey = qScopeGuard([&] {
      QFile::remove(key);
      QFile::remove(idFile);
      QDir().rmdir(idFile);
    });
    QVERIFY(::chmod(QFile::encodeName(key).constData(), mode_t(mode)) == 0);
    if (E2e::isRoot() && !rootsKey) QVERIFY2(FUser.take(key), qPrintable(FUser.errorString()));
    if (rootsKey) QVERIFY(::chown(QFile::encodeName(key).constData(), 0, 0) == 0);
    const passwd* user = E2e::isRoot() ? ::getpwnam(qPrintable(kUser)) : ::getpwuid(::geteuid());
    QVERIFY(user);
    message.replace(QStringLiteral("%user"), QString::fromLocal8Bit(user->pw_name)).replace(QStringLiteral("%key"), key);

    PrivateDisplay display;
    QVERIFY2(display.start(), qPrintable(display.errorString()));
    QuesselRun run(QStringLiteral("session-proof"));
    QProcessEnvironment environment = this->environment(run, display.name());
    environment.remove(QStringLiteral("QUESSEL_HOST_RULES"));
    if (!settings.isEmpty()) QVERIFY2(writeFile(FConfig, settings), qPrintable(FConfig));
    QVERIFY(start(run, environment, home()));
    QVERIFY2(QTest::qWaitFor([&] { return messageOf(run).pid != 0; }, 30000), qPrintable(run.output() + listing(run)));
    QCOMPARE(messageText(run), kCandidateMessage);
    QVERIFY2(logOf(run).contains(message), qPrintable(logOf(run)));
    QVERIFY2(!logOf(run).contains(u"Quessel started") && browsers(run).isEmpty(), qPrintable(logOf(run)));
    QVERIFY2(endSession(run), qPrintable(listing(run)));
    QVERIFY2(run.waitForExit(20000), qPrintable(logOf(run)));
  }

  // The proof as the portal sees it: on by default, every request to the portal carries the
  // header with the key's id; "proof = no" passes no key, although the key is there, and the
  // portal gets no header. The installed session uses the package's key.
  void proofSettingReachesThePortal_data() {
    QTest::addColumn<QByteArray>("settings");  // the settings file, when not empty
    QTest::addColumn<bool>("proof");
    QTest::newRow("on by default") << QByteArray() << true;
    QTest::newRow("proof = yes") << QByteArray("proof = yes\n") << true;
    QTest::newRow("proof = no") << QByteArray("proof = no\nproof-hosts = cdn.example\n") << false;
  }
  void proofSettingReachesThePortal() {
    QFETCH(QByteArray, settings);
    QFETCH(bool, proof);
    const bool installed = !qEnvironmentVariableIsEmpty("QUESSEL_SESSION_UNDER_TEST");
    const QString key = installed ? QStringLiteral("/etc/quessel/kiosk.key")
                                  : QFileInfo(FSession).absolutePath() + QStringLiteral("/kiosk.key");
    const auto removeKey = qScopeGuard([&] {
      if (installed) return;
      QFile::remove(key);
      QFile::remove(key + QStringLiteral(".id"));
    });
    if (!installed) {
      QVERIFY(writeFile(key, QByteArray(32, 'k')) && writeFile(key + QStringLiteral(".id"), "session-kiosk\n"));
      QVERIFY(::chmod(QFile::encodeName(key).constData(), 0600) == 0);
      if (E2e::isRoot()) QVERIFY2(FUser.take(key), qPrintable(FUser.errorString()));
    }
    const QByteArray keyId = readFile(key + QStringLiteral(".id")).trimmed();
    QVERIFY2(!keyId.isEmpty(), qPrintable(key));
    if (!settings.isEmpty()) QVERIFY2(writeFile(FConfig, settings), qPrintable(FConfig));

    PrivateDisplay display;
    QVERIFY2(display.start(), qPrintable(display.errorString()));
    QuesselRun run(QStringLiteral("session-proof-setting"));
    const int before = FPortal.requestsFor(kLoginPath).size();
    QVERIFY(start(run, environment(run, display.name()), home()));
    const qint64 browser = waitForBrowser(run, 0, kStartMs);
    QVERIFY2(browser, qPrintable(run.output() + logOf(run) + listing(run)));
    QVERIFY2(QTest::qWaitFor([&] { return FPortal.requestsFor(kLoginPath).size() > before; }, kStartMs), qPrintable(logOf(run)));
    const QStringList arguments = argumentsOf(run, browser);
    QCOMPARE(!arguments.filter(QStringLiteral("--quessel-proof-key=")).isEmpty(), proof);
    QVERIFY2(arguments.filter(QStringLiteral("--quessel-proof-hosts=")).isEmpty() || proof, qPrintable(arguments.join(u' ')));
    const QList<FixtureRequest> requests = FPortal.requestsFor(kLoginPath).mid(before);
    for (const FixtureRequest& request : requests) {
      const QByteArray header = request.header("Quessel-Proof");
      if (proof)
        QVERIFY2(header.startsWith("v=1; kid=" + keyId + ";"), header.constData());
      else
        QVERIFY2(header.isEmpty(), header.constData());
    }

    QVERIFY2(endSession(run), qPrintable(listing(run)));
    QVERIFY2(run.waitForExit(20000), qPrintable(logOf(run)));
    QCOMPARE(run.exitCode(), 0);
    QVERIFY2(QTest::qWaitFor([&] { return run.processes().isEmpty(); }, 5000), qPrintable(listing(run)));
  }

  // Settings put right while the sentence shows: the key reads them again, and Quessel starts.
  void settingsAreReadAgainAfterTheKey() {
    if (FStandInSession.isEmpty()) QSKIP("the installed script runs the installed program");
    QVERIFY2(writeFile(FStandInConfig, "idle-reset = 300\nidle-reset = 600\n"), qPrintable(FStandInConfig));
    PrivateDisplay display;
    QVERIFY2(display.start(), qPrintable(display.errorString()));
    QuesselRun run(QStringLiteral("session-settings-fixed"));
    QVERIFY(startStandIn(run, QStringLiteral("wait"), display.name()));
    qputenv("DISPLAY", display.name().toLocal8Bit());
    X11Session x;
    QVERIFY(x.isConnected());
    const xcb_window_t message = waitForMessageWindow(x);
    QVERIFY2(message, qPrintable(logOf(run)));
    QVERIFY2(logOf(run).contains(u"session.conf:2: idle-reset is set a second time (first on line 1)"), qPrintable(logOf(run)));
    QVERIFY(callsOf(run).isEmpty());

    QVERIFY(writeFile(FStandInConfig, "idle-reset = 600\n"));
    QVERIFY(pressKey(display.name(), message));
    QVERIFY2(QTest::qWaitFor([&] { return callsOf(run).size() == 1; }, 10000), qPrintable(logOf(run)));
    QVERIFY2(callsOf(run).first().contains(u"--quessel-clean-start") && callsOf(run).first().contains(u"--quessel-idle-reset=600"),
             qPrintable(callsOf(run).first()));

    QVERIFY2(endSession(run), qPrintable(listing(run)));
    QVERIFY2(run.waitForExit(20000), qPrintable(logOf(run)));
    QCOMPARE(run.exitCode(), 0);
    QVERIFY2(QTest::qWaitFor([&] { return run.processes().isEmpty(); }, 5000), qPrintable(listing(run)));
  }

  // The drop-in folder beside the settings file: its plain *.conf files are read after the
  // settings file in the order of their names byte by byte, a name set again in a later file
  // replacing the earlier value; within one file a repeat is still an error, named by file and
  // line like any bad setting. Other files and folders there are not read.
  void dropInsFollowTheSettingsFile_data() {
    QTest::addColumn<QByteArray>("settings");  // session.conf
    QTest::addColumn<DropIns>("dropIns");  // name: content; a name ending in / is a folder; "@unreadable": a file the user cannot read
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("expected");  // in the arguments when valid, else in the log

    QTest::newRow("a drop-in replaces a setting")
        << QByteArray("idle-reset = 300\nzoom = 125\n") << DropIns{{"50-hall.conf", "idle-reset = 600\n"}}
        << true << "--quessel-idle-reset=600 --quessel-zoom=125";
    QTest::newRow("the last by name, byte by byte, wins")
        << QByteArray("idle-reset = 300\n")
        << DropIns{{"10-a.conf", "idle-reset = 10\nzoom = 110\n"},
                                     {"9-b.conf", "idle-reset = 9\n"},
                                     {"Z.conf", "idle-reset = 26\n"},
                                     {"a.conf", "idle-reset = 1\n"}}
        << true << "--quessel-idle-reset=1 --quessel-zoom=110";
    QTest::newRow("an empty value is the default again")
        << QByteArray("idle-reset = 30\nzoom = 150\n") << DropIns{{"hall.conf", "zoom =\n"}} << true
        << "--quessel-idle-reset=30 --quessel-screen=primary";
    QTest::newRow("only plain *.conf files")
        << QByteArray("idle-reset = 300\n")
        << DropIns{{"hall.conf", "idle-reset = 600\n"},
                                     {"hall.conf.dpkg-old", "idle-reset = 5\n"},
                                     {"zz.conf~", "idle-reset = 7\n"},
                                     {"README", "nothing of the session's\n"},
                                     {"zz.conf/", ""}}
        << true << "--quessel-idle-reset=600 ";
    QTest::newRow("a repeat within one drop-in")
        << QByteArray("idle-reset = 300\n") << DropIns{{"hall.conf", "zoom = 110\nidle-reset = 60\nzoom = 120\n"}}
        << false << "session.conf.d/hall.conf:3: zoom is set a second time (first on line 1)";
    const QString user = E2e::isRoot() ? kUser : QString::fromLocal8Bit(getpwuid(getuid())->pw_name);
    QTest::newRow("a drop-in the user cannot read")
        << QByteArray("idle-reset = 300\n") << DropIns{{"hall.conf", "@unreadable"}} << false
        << "session.conf.d/hall.conf: the user " + user + " cannot read this settings file";
    QTest::newRow("a foreign line in a drop-in")
        << QByteArray() << DropIns{{"a.conf", "zoom = 110\n"}, {"b.conf", "# hall 3\nidel-reset = 5\n"}}
        << false << "session.conf.d/b.conf:2: not a setting of this session: idel-reset = 5";
  }
  void dropInsFollowTheSettingsFile() {
    QFETCH(QByteArray, settings);
    QFETCH(DropIns, dropIns);
    QFETCH(bool, valid);
    QFETCH(QString, expected);
    if (FStandInSession.isEmpty()) QSKIP("the installed script runs the installed program");

    QVERIFY(writeFile(FStandInConfig, settings));
    const QString folder = FStandInConfig + QStringLiteral(".d");
    QVERIFY(QDir().mkpath(folder));
    for (auto it = dropIns.cbegin(); it != dropIns.cend(); ++it) {
      if (it.key().endsWith(u'/'))
        QVERIFY(QDir().mkpath(folder + u'/' + it.key() + QStringLiteral("x.conf")));
      else if (it.value() == "@unreadable")
        QVERIFY(writeFile(folder + u'/' + it.key(), "zoom = 110\n") && QFile::setPermissions(folder + u'/' + it.key(), {}));
      else
        QVERIFY(writeFile(folder + u'/' + it.key(), it.value()));
    }
    PrivateDisplay display;
    QVERIFY2(display.start(), qPrintable(display.errorString()));
    QuesselRun run(QStringLiteral("session-drop-ins"));
    QVERIFY(startStandIn(run, QStringLiteral("wait"), display.name()));
    if (valid) {
      QVERIFY2(QTest::qWaitFor([&] { return callsOf(run).size() == 1; }, 15000), qPrintable(logOf(run)));
      QVERIFY2(callsOf(run).first().contains(expected), qPrintable(callsOf(run).first()));
    } else {
      QVERIFY2(QTest::qWaitFor([&] { return messageOf(run).pid != 0; }, 30000), qPrintable(logOf(run)));
      QVERIFY2(logOf(run).contains(expected), qPrintable(logOf(run)));
      QVERIFY(callsOf(run).isEmpty());
    }

    QVERIFY2(endSession(run), qPrintable(listing(run)));
    QVERIFY2(run.waitForExit(20000), qPrintable(logOf(run)));
    QCOMPARE(run.exitCode(), 0);
    QVERIFY2(QTest::qWaitFor([&] { return run.processes().isEmpty(); }, 5000), qPrintable(listing(run)));
  }

  // On two monitors (a display split as two screens side by side are): the window fills the
  // primary, Quessel's cover the other; the other monitor gone, the cover goes within 2 s.
  void kioskSessionCoversEveryScreen() {
    QVERIFY2(writeFile(FConfig, qEnvironmentVariableIsEmpty("QUESSEL_SESSION_UNDER_TEST")
                                    ? readFile(QStringLiteral(QUESSEL_SHIPPED_SESSION_CONFIG))
                                    : FConfigBefore),
             qPrintable(FConfig));
    PrivateDisplay display(QStringLiteral("2560x1024x24"));
    QVERIFY2(display.start(), qPrintable(display.errorString()));
    const auto xrandr = [&](const QString& arguments) {
      QProcess process;
      QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
      environment.insert(QStringLiteral("DISPLAY"), display.name());
      process.setProcessEnvironment(environment);
      process.start(QStringLiteral("xrandr"), arguments.split(u' '));
      return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    };
    QVERIFY(xrandr(QStringLiteral("--setmonitor left 1280/0x1024/0+0+0 screen")));
    QVERIFY(xrandr(QStringLiteral("--setmonitor right 1280/0x1024/0+1280+0 none")));
    QuesselRun run(QStringLiteral("session-screens"));
    QVERIFY(start(run, environment(run, display.name()), home()));
    qputenv("DISPLAY", display.name().toLocal8Bit());
    X11Session x;
    QVERIFY(x.isConnected());

    const qint64 browser = waitForBrowser(run, 0, kStartMs);
    QVERIFY2(browser, qPrintable(run.output() + listing(run)));
    QString problem;
    QVERIFY2(waitForWindow(x, browser, &problem), qPrintable(problem + u'\n' + logOf(run)));
    // Where the browser's windows are, by title: the managed ones with their frames, and the
    // covers, which the window manager leaves alone.
    const auto layout = [&] {
      QStringList windows;
      const auto add = [&](xcb_window_t window, const QRect& r) {
        if (x.pid(window) == browser)
          windows << QStringLiteral("%1 %2,%3 %4x%5").arg(x.title(window)).arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
      };
      for (xcb_window_t window : x.clientWindows()) add(window, x.frameGeometry(window));
      for (xcb_window_t window : x.shownTopLevels())
        if (x.title(window) == u"Quessel screen cover") add(window, x.geometry(window));
      windows.sort();
      return windows.join(QStringLiteral("; "));
    };
    const QString both = QStringLiteral("Quessel 0,0 1280x1024; Quessel screen cover 1280,0 1280x1024");
    QVERIFY2(QTest::qWaitFor([&] { return layout() == both; }, kStartMs), qPrintable(layout() + u'\n' + logOf(run)));

    QVERIFY(xrandr(QStringLiteral("--delmonitor right")));
    QVERIFY2(QTest::qWaitFor([&] { return layout() == QStringLiteral("Quessel 0,0 1280x1024"); }, 2000), qPrintable(layout()));
    QVERIFY2(endSession(run), qPrintable(listing(run)));
    QVERIFY2(run.waitForExit(20000), qPrintable(logOf(run)));
  }

  // Killed before its clean start has shown the first page, Quessel leaves no candidate's session
  // to go on with: the next start is clean too. Killed after it, the next one goes on with the
  // candidate's session. Nothing else of its command line changes.
  void crashRestartIsCleanUntilTheFirstPage_data() {
    QTest::addColumn<bool>("pageShown");
    QTest::newRow("killed before the first page") << false;
    QTest::newRow("killed after the first page") << true;
  }
  void crashRestartIsCleanUntilTheFirstPage() {
    QFETCH(bool, pageShown);
    QVERIFY2(useShippedSettings(), qPrintable(FConfig));
    FHoldLogin = !pageShown;
    const auto release = qScopeGuard([this] { FHoldLogin = false; });
    PrivateDisplay display;
    QVERIFY2(display.start(), qPrintable(display.errorString()));
    QuesselRun run(QStringLiteral("session-crash"));
    QVERIFY(start(run, environment(run, display.name()), home()));
    qputenv("DISPLAY", display.name().toLocal8Bit());
    X11Session x;
    QVERIFY(x.isConnected());

    const qint64 browser = waitForBrowser(run, 0, kStartMs);
    QVERIFY2(browser, qPrintable(run.output() + listing(run)));
    QString problem;
    QVERIFY2(waitForWindow(x, browser, &problem), qPrintable(problem + u'\n' + logOf(run)));
    const QStringList first = argumentsOf(run, browser);
    QVERIFY2(first.contains(u"--quessel-clean-start"), qPrintable(first.join(u' ')));
    if (pageShown) {
      QVERIFY2(QTest::qWaitFor([&] { return readFile(firstPageMarker(run)).trimmed() == QByteArray::number(browser); }, kStartMs),
               qPrintable(logOf(run)));
    } else {
      // The page is asked for and never comes.
      QVERIFY(QTest::qWaitFor([&] { return !FPortal.requestsFor(kLoginPath).isEmpty(); }, kStartMs));
      QTest::qWait(1000);
      QVERIFY(!QFileInfo::exists(firstPageMarker(run)));
    }

    ::kill(pid_t(browser), SIGKILL);
    const qint64 next = waitForBrowser(run, browser, 15000);
    QVERIFY2(next, qPrintable(logOf(run) + listing(run)));
    QStringList arguments = argumentsOf(run, next);
    QVERIFY2(arguments.contains(u"--quessel-clean-start") == !pageShown, qPrintable(arguments.join(u' ') + u'\n' + logOf(run)));
    arguments.removeAll(QStringLiteral("--quessel-clean-start"));
    QStringList rest = first;
    rest.removeAll(QStringLiteral("--quessel-clean-start"));
    QCOMPARE(arguments, rest);
    QCOMPARE(logOf(run).contains(u"before its clean start showed the first page; the next start is clean too"), !pageShown);

    QVERIFY2(endSession(run), qPrintable(listing(run)));
    QVERIFY2(run.waitForExit(20000), qPrintable(logOf(run) + listing(run)));
    QCOMPARE(run.exitCode(), 0);
    QVERIFY2(QTest::qWaitFor([&] { return run.processes().isEmpty(); }, 5000), qPrintable(listing(run)));
  }

  // One session from start to end on the shipped settings with an idle reset: up, killed twice,
  // closed and started clean, ended.
  void kioskSessionKeepsQuesselRunning() {
    QByteArray settings = qEnvironmentVariableIsEmpty("QUESSEL_SESSION_UNDER_TEST")
                              ? readFile(QStringLiteral(QUESSEL_SHIPPED_SESSION_CONFIG))
                              : FConfigBefore;
    QVERIFY(settings.contains("\nidle-reset =\n"));
    settings.replace("\nidle-reset =\n", "\nidle-reset = 600\n");
    QVERIFY(settings.contains("\nzoom =\n"));
    settings.replace("\nzoom =\n", "\nzoom = 125\n");
    QVERIFY2(writeFile(FConfig, settings), qPrintable(FConfig));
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
    // The engine the machine runs is in the log, before the start.
    static const QRegularExpression engineLine(QStringLiteral(
        "quessel-session: engine: Qt [0-9.]+, Qt WebEngine [0-9.]+, Chromium [0-9.]+, security patches up to Chromium [0-9.]+\\n"));
    const QString log = logOf(run);
    const QRegularExpressionMatch engine = engineLine.match(log);
    QVERIFY2(engine.hasMatch() && engine.capturedStart() < log.indexOf(u"quessel-session: Quessel started"), qPrintable(log));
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
    // The session's first start is clean; the idle reset comes from the settings file.
    QStringList arguments = argumentsOf(run, browser);
    QVERIFY2(arguments.contains(u"--quessel-clean-start") && arguments.contains(u"--quessel-idle-reset=600") &&
                 arguments.contains(u"--quessel-download-limit=1G") && arguments.contains(u"--quessel-zoom=125") &&
                 arguments.contains(u"--quessel-screen=primary"),
             qPrintable(arguments.join(u' ')));

    // Killed once the first page has shown: started again at once, with its window.
    QVERIFY2(QTest::qWaitFor([&] { return readFile(firstPageMarker(run)).trimmed() == QByteArray::number(browser); }, kStartMs),
             qPrintable(logOf(run)));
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
    // After a crash the candidate's session goes on.
    arguments = argumentsOf(run, browser);
    QVERIFY2(!arguments.contains(u"--quessel-clean-start") && arguments.contains(u"--quessel-idle-reset=600"),
             qPrintable(arguments.join(u' ')));

    // Killed again soon after: a failure in a row, so a pause comes first.
    ::kill(browser, SIGKILL);
    sinceKill.start();
    next = waitForBrowser(run, browser, 15000);
    QVERIFY2(next, qPrintable(logOf(run) + listing(run)));
    QVERIFY2(sinceKill.elapsed() >= 1800, qPrintable(QString::number(sinceKill.elapsed())));
    QVERIFY2(logOf(run).contains(u"starting it again in 2 s (failure 2 in a row)"), qPrintable(logOf(run)));
    browser = next;
    QVERIFY2(waitForWindow(x, browser, &problem), qPrintable(problem + u'\n' + logOf(run)));

    // Ended normally (SIGTERM to Quessel alone; the candidate's window cannot be closed): a
    // clean Quessel for the next candidate (after the pause of a third quick run in a row), and
    // the session goes on.
    const int loginsBeforeClose = FPortal.requestsFor(kLoginPath).size();
    ::kill(browser, SIGTERM);
    next = waitForBrowser(run, browser, kStartMs);
    QVERIFY2(next, qPrintable(logOf(run) + listing(run)));
    QVERIFY(run.isRunning());
    QVERIFY2(logOf(run).contains(u"Quessel was closed; starting it clean for the next candidate"), qPrintable(logOf(run)));
    browser = next;
    QVERIFY2(waitForWindow(x, browser, &problem), qPrintable(problem + u'\n' + logOf(run)));
    QVERIFY(QTest::qWaitFor([&] { return FPortal.requestsFor(kLoginPath).size() > loginsBeforeClose; }, kStartMs));
    arguments = argumentsOf(run, browser);
    QVERIFY2(arguments.contains(u"--quessel-clean-start") && arguments.contains(u"--quessel-idle-reset=600") &&
                 arguments.contains(u"--quessel-lockdown"),
             qPrintable(arguments.join(u' ')));

    // Only the display manager ends the session, and everything it started with it.
    QVERIFY2(endSession(run), qPrintable(listing(run)));
    QVERIFY2(run.waitForExit(20000), qPrintable(logOf(run) + listing(run)));
    QCOMPARE(run.exitStatus(), QProcess::NormalExit);
    QCOMPARE(run.exitCode(), 0);
    QVERIFY2(QTest::qWaitFor([&] { return run.processes().isEmpty(); }, 5000), qPrintable(listing(run)));
    QVERIFY2(logOf(run).contains(u"session ends (signal TERM)"), qPrintable(logOf(run)));
    QVERIFY(QTest::qWaitFor([&] { return x.clientWindows().isEmpty(); }, 5000));
  }

  // The candidate's window has no frame and so no close button, and no close request ends Quessel: the window
  // manager's close (as its title bar button or a pager asks for it), WM_DELETE_WINDOW from
  // another client, Alt+F4. A pop-up keeps its close button and closes.
  void candidateWindowCannotBeClosed() {
    QVERIFY(useShippedSettings());
    FPopupLogin = true;
    const auto noPopup = qScopeGuard([this] { FPopupLogin = false; });
    PrivateDisplay display;
    QVERIFY2(display.start(), qPrintable(display.errorString()));
    QuesselRun run(QStringLiteral("session-close"));
    QVERIFY(start(run, environment(run, display.name()), home()));
    qputenv("DISPLAY", display.name().toLocal8Bit());
    X11Session x;
    QVERIFY(x.isConnected());
    const qint64 browser = waitForBrowser(run, 0, kStartMs);
    QVERIFY2(browser, qPrintable(run.output() + listing(run)));
    QString problem;
    QVERIFY2(waitForWindow(x, browser, &problem), qPrintable(problem + u'\n' + logOf(run)));
    QVERIFY2(argumentsOf(run, browser).contains(u"--quessel-keep-open"), qPrintable(argumentsOf(run, browser).join(u' ')));
    // The window manager lists windows in the order they were first mapped: the main window,
    // then the pop-up the login page opens.
    QList<xcb_window_t> windows;
    const bool both = QTest::qWaitFor([&] {
      windows.clear();
      for (xcb_window_t window : x.clientWindows())
        if (x.pid(window) == browser) windows << window;
      return windows.size() == 2 && !x.allowedActions(windows[1]).isEmpty();
    }, kStartMs);
    QVERIFY2(both, qPrintable(QStringLiteral("%1 windows\n").arg(windows.size()) + logOf(run)));
    const xcb_window_t main = windows[0];
    const xcb_window_t popup = windows[1];
    QCOMPARE(x.title(main), QStringLiteral("Quessel"));
    // The main window has no frame, so no title bar and no close button on it: it fills the
    // screen. The pop-up has its title bar, with the close button the window manager allows.
    const auto frame = [&](xcb_window_t window) {
      const QRect inner = x.geometry(window);
      const QRect outer = x.frameGeometry(window);
      return QStringLiteral("%1,%2 %3x%4 in %5,%6 %7x%8").arg(inner.x()).arg(inner.y()).arg(inner.width()).arg(inner.height())
          .arg(outer.x()).arg(outer.y()).arg(outer.width()).arg(outer.height());
    };
    QVERIFY2(QTest::qWaitFor([&] { return x.frameGeometry(main) == QRect(QPoint(0, 0), x.screenSize()) &&
                                          x.geometry(main) == x.frameGeometry(main); }, 10000),
             qPrintable(frame(main)));
    QVERIFY2(x.frameGeometry(popup).top() < x.geometry(popup).top(), qPrintable(frame(popup)));
    QVERIFY2(x.allowedActions(popup).contains(u"_NET_WM_ACTION_CLOSE"), qPrintable(x.allowedActions(popup).join(u' ')));

    x.requestClose(main);
    x.sendDeleteWindow(main);
    QVERIFY(pressKey(display.name(), main, QStringLiteral("alt+F4")));
    QTest::qWait(3000);
    QCOMPARE(browsers(run), QList<qint64>{browser});
    QVERIFY(x.clientWindows().contains(main));
    QVERIFY(x.isMaximized(main));
    QVERIFY2(!logOf(run).contains(u"Quessel was closed"), qPrintable(logOf(run)));

    // The pop-up closes as always; the main window stays.
    x.requestClose(popup);
    QVERIFY2(QTest::qWaitFor([&] { return !x.clientWindows().contains(popup); }, 10000), qPrintable(logOf(run)));
    QTest::qWait(1000);
    QCOMPARE(browsers(run), QList<qint64>{browser});
    QVERIFY(x.clientWindows().contains(main));

    // The display manager still ends it all.
    QVERIFY2(endSession(run), qPrintable(listing(run)));
    QVERIFY2(run.waitForExit(20000), qPrintable(logOf(run) + listing(run)));
    QCOMPARE(run.exitCode(), 0);
    QVERIFY2(logOf(run).contains(u"session ends (signal TERM)"), qPrintable(logOf(run)));
  }

  // A long session's output: the log moves to session.log.1 while Quessel runs, and neither
  // file passes 1 MiB. SIGTERM ends the session, and Quessel with it.
  void logIsRotatedWhileQuesselRuns() {
    if (FStandInSession.isEmpty()) QSKIP("the installed script runs the installed program");
    PrivateDisplay display;
    QVERIFY2(display.start(), qPrintable(display.errorString()));
    QuesselRun run(QStringLiteral("session-log"));
    QVERIFY(startStandIn(run, QStringLiteral("chatty"), display.name()));
    const QString log = run.folder() + QStringLiteral("/state/quessel/session.log");
    QVERIFY2(QTest::qWaitFor([&] { return logOf(run).contains(u"line 3000 "); }, 60000), qPrintable(run.output()));
    constexpr qint64 kLimit = 1048576;
    QVERIFY(QFileInfo::exists(log + QStringLiteral(".1")));
    QVERIFY2(QFileInfo(log).size() <= kLimit && QFileInfo(log + QStringLiteral(".1")).size() <= kLimit,
             qPrintable(QStringLiteral("%1 %2").arg(QFileInfo(log).size()).arg(QFileInfo(log + QStringLiteral(".1")).size())));
    QVERIFY(QString::fromUtf8(readFile(log + QStringLiteral(".1"))).contains(u"line 2000 "));
    QVERIFY(run.isRunning());

    QVERIFY2(endSession(run), qPrintable(listing(run)));
    QVERIFY2(run.waitForExit(20000), qPrintable(logOf(run)));
    QCOMPARE(run.exitStatus(), QProcess::NormalExit);
    QCOMPARE(run.exitCode(), 0);
    QVERIFY2(logOf(run).contains(u"session ends (signal TERM)"), qPrintable(logOf(run)));
    QVERIFY2(QTest::qWaitFor([&] { return run.processes().isEmpty(); }, 5000), qPrintable(listing(run)));
  }

  // A Quessel that cannot start: three more tries, then the candidate's one sentence (not the
  // log, which names addresses) that waits for a key; then the next try. Every one of them is a
  // clean start.
  void startFailuresWaitForAKeyAfterThreeRetries() {
    if (FStandInSession.isEmpty()) QSKIP("the installed script runs the installed program");
    PrivateDisplay display;
    QVERIFY2(display.start(), qPrintable(display.errorString()));
    QuesselRun run(QStringLiteral("session-failing"));
    QVERIFY(startStandIn(run, QStringLiteral("fail"), display.name()));
    qputenv("DISPLAY", display.name().toLocal8Bit());
    X11Session x;
    QVERIFY(x.isConnected());

    const xcb_window_t message = waitForMessageWindow(x);
    QVERIFY2(message, qPrintable(logOf(run)));
    QCOMPARE(messageText(run), kCandidateMessage);
    QVERIFY2(logOf(run).contains(u"stand-in: cannot start at portal.example/"), qPrintable(logOf(run)));
    QCOMPARE(callsOf(run).size(), 4);
    for (const QString& call : callsOf(run)) QVERIFY2(call.contains(u"--quessel-clean-start"), qPrintable(call));
    // Each start is preceded by the engine's version line in the log.
    QCOMPARE(logOf(run).count(u"quessel-session: engine: Qt 6.0.1, Qt WebEngine 6.0.2, Chromium 100.0.1, "
                              u"security patches up to Chromium 101.0.2\n"),
             4);
    QVERIFY2(logOf(run).contains(u"it could not start 4 times in a row: waiting for a click or a key"), qPrintable(logOf(run)));
    // It waits: no fifth try meanwhile.
    QTest::qWait(3000);
    QCOMPARE(callsOf(run).size(), 4);

    QVERIFY(pressKey(display.name(), message));
    QVERIFY2(QTest::qWaitFor([&] { return callsOf(run).size() >= 5; }, 10000), qPrintable(logOf(run)));

    QVERIFY2(endSession(run), qPrintable(listing(run)));
    QVERIFY2(run.waitForExit(20000), qPrintable(logOf(run)));
    QCOMPARE(run.exitCode(), 0);
    QVERIFY2(QTest::qWaitFor([&] { return run.processes().isEmpty(); }, 5000), qPrintable(listing(run)));
  }

  // While Quessel cannot start, the session keeps the metrics file itself: down, with its count
  // of restarts and failed starts, readable by the node exporter's user; each start is told the
  // counts so far, for Quessel's own file.
  void metricsWhileQuesselCannotStart() {
    if (FStandInSession.isEmpty()) QSKIP("the installed script runs the installed program");
    PrivateDisplay display;
    QVERIFY2(display.start(), qPrintable(display.errorString()));
    QuesselRun run(QStringLiteral("session-metrics"));
    const QString metrics = run.folder() + QStringLiteral("/metrics");
    QVERIFY(QDir().mkpath(metrics));
    QVERIFY(QFile::setPermissions(metrics, QFileDevice::Permissions(0x7777)));
    QVERIFY(writeFile(FStandInConfig, "metrics-folder = " + metrics.toUtf8() + '\n'));
    QVERIFY(startStandIn(run, QStringLiteral("fail"), display.name()));
    QVERIFY2(QTest::qWaitFor([&] { return messageOf(run).pid != 0; }, 60000), qPrintable(logOf(run)));
    for (const QString& call : callsOf(run))
      QVERIFY2(call.contains(QStringLiteral("--quessel-metrics-folder=") + metrics), qPrintable(call));
    // Restarts and failed starts before each start.
    QCOMPARE(QString::fromUtf8(readFile(run.folder() + QStringLiteral("/calls.counts"))), QStringLiteral("0 0\n1 1\n2 2\n3 3\n"));
    const QString file = metrics + QStringLiteral("/quessel.prom");
    const QStringList rows = QString::fromUtf8(readFile(file)).split(u'\n').filter(QRegularExpression(QStringLiteral("^[a-z]")));
    QVERIFY2(rows.contains(u"quessel_up 0"), qPrintable(rows.join(u'\n')));
    QVERIFY2(rows.contains(u"quessel_session_start_failures_total 4"), qPrintable(rows.join(u'\n')));
    QVERIFY2(rows.contains(u"quessel_session_restarts_total 3"), qPrintable(rows.join(u'\n')));
    QVERIFY2(!rows.filter(QRegularExpression(QStringLiteral("^quessel_start_timestamp_seconds [1-9][0-9]+$"))).isEmpty(),
             qPrintable(rows.join(u'\n')));
    QCOMPARE(QFileInfo(file).permissions() & (QFile::ReadOther | QFile::WriteOther | QFile::WriteGroup), QFile::ReadOther);
    QCOMPARE(QDir(metrics).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("quessel.prom")});

    QVERIFY2(endSession(run), qPrintable(listing(run)));
    QVERIFY2(run.waitForExit(20000), qPrintable(logOf(run)));
    QCOMPARE(run.exitCode(), 0);
    QVERIFY(readFile(file).contains("\nquessel_up 0\n"));
  }

  // A Quessel that ends normally as soon as it starts (a page that closes the window as it
  // loads) is no tight loop: each run counts as a quick one in a row, so the pauses between the
  // starts grow as after failures (at once, 2 s, 4 s, 8 s). Every start is clean.
  void quickNormalEndsArePaced() {
    if (FStandInSession.isEmpty()) QSKIP("the installed script runs the installed program");
    PrivateDisplay display;
    QVERIFY2(display.start(), qPrintable(display.errorString()));
    QuesselRun run(QStringLiteral("session-closing"));
    QVERIFY(startStandIn(run, QStringLiteral("close"), display.name()));
    QVERIFY2(QTest::qWaitFor([&] { return startTimesOf(run).size() >= 5; }, 40000), qPrintable(logOf(run)));
    const QList<double> times = startTimesOf(run);
    QList<double> gaps;
    QStringList shown;
    for (int i = 1; i < 5; ++i) {
      gaps << times[i] - times[i - 1];
      shown << QString::number(gaps.last(), 'f', 2);
    }
    const QString text = shown.join(QStringLiteral(" s, ")) + u'\n' + logOf(run);
    QVERIFY2(gaps[1] >= gaps[0] + 1.5 && gaps[2] >= gaps[1] + 1.5 && gaps[3] >= gaps[2] + 3, qPrintable(text));
    QVERIFY2(logOf(run).contains(u"Quessel was closed; starting it clean for the next candidate in 2 s (quick run 2 in a row)"),
             qPrintable(text));
    for (const QString& call : callsOf(run).mid(0, 5)) QVERIFY2(call.contains(u"--quessel-clean-start"), qPrintable(call));

    QVERIFY2(endSession(run), qPrintable(listing(run)));
    QVERIFY2(run.waitForExit(20000), qPrintable(logOf(run)));
    QCOMPARE(run.exitCode(), 0);
    QVERIFY2(QTest::qWaitFor([&] { return run.processes().isEmpty(); }, 5000), qPrintable(listing(run)));
  }

  // The supervisor's password hash beside the session (where the package's session looks for it
  // in /etc/quessel) goes to Quessel when it is there, with the keys the settings choose; a
  // Quessel that a supervisor ended (exit code 3) ends the session instead of starting again.
  void supervisorFileAndEnd_data() {
    QTest::addColumn<bool>("file");
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QString>("mode");      // the stand-in's
    QTest::addColumn<QString>("switches");  // on the stand-in's command line; empty: none of the supervisor's
    QTest::newRow("no file: no supervisor") << false << QByteArray("supervisor-keys = Ctrl+Alt+F12\n") << "wait" << QString();
    QTest::newRow("the file") << true << QByteArray() << "wait" << "--quessel-supervisor=%file";
    QTest::newRow("the file and the keys") << true << QByteArray("supervisor-keys = Ctrl+Alt+F12\n") << "wait"
                                           << "--quessel-supervisor=%file --quessel-supervisor-keys=Ctrl+Alt+F12";
    QTest::newRow("a supervisor ends the kiosk") << true << QByteArray() << "supervisor-end" << "--quessel-supervisor=%file";
  }
  void supervisorFileAndEnd() {
    QFETCH(bool, file);
    QFETCH(QByteArray, settings);
    QFETCH(QString, mode);
    QFETCH(QString, switches);
    if (FStandInSession.isEmpty()) QSKIP("the installed script runs the installed program");
    const QString hashFile = QFileInfo(FStandInSession).absolutePath() + QStringLiteral("/supervisor");
    const auto removeFile = qScopeGuard([&] { QFile::remove(hashFile); });
    if (file) QVERIFY(writeFile(hashFile, "$y$j9T$abcdefghijklmnopqrstu.$abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOP\n"));
    if (!settings.isEmpty()) QVERIFY(writeFile(FStandInConfig, settings));
    switches.replace(QStringLiteral("%file"), hashFile);
    PrivateDisplay display;
    QVERIFY2(display.start(), qPrintable(display.errorString()));
    QuesselRun run(QStringLiteral("session-supervisor"));
    QVERIFY(startStandIn(run, mode, display.name()));
    QVERIFY2(QTest::qWaitFor([&] { return callsOf(run).size() == 1; }, 15000), qPrintable(logOf(run)));
    const QString call = callsOf(run).first();
    if (switches.isEmpty())
      QVERIFY2(!call.contains(u"--quessel-supervisor"), qPrintable(call));
    else
      QVERIFY2(call.contains(switches), qPrintable(call));
    if (mode == u"supervisor-end") {
      // The session ends by itself, as when the display manager ends it, with nothing left.
      QVERIFY2(run.waitForExit(20000), qPrintable(logOf(run)));
      QCOMPARE(run.exitCode(), 0);
      QVERIFY2(logOf(run).contains(u"session ends (a supervisor ended it)"), qPrintable(logOf(run)));
      QCOMPARE(callsOf(run).size(), 1);
    } else {
      QVERIFY2(endSession(run), qPrintable(listing(run)));
      QVERIFY2(run.waitForExit(20000), qPrintable(logOf(run)));
      QCOMPARE(run.exitCode(), 0);
    }
    QVERIFY2(QTest::qWaitFor([&] { return run.processes().isEmpty(); }, 5000), qPrintable(listing(run)));
  }

  // The real program judges the file the session passes, as a start does: one that others can
  // read keeps Quessel from starting, the log saying why and the screen asking for a supervisor.
  void supervisorFileIsChecked() {
    if (!qEnvironmentVariableIsEmpty("QUESSEL_SESSION_UNDER_TEST")) QSKIP("the installed file is the machine's");
    const QString hashFile = QFileInfo(FSession).absolutePath() + QStringLiteral("/supervisor");
    const auto removeFile = qScopeGuard([&] { QFile::remove(hashFile); });
    QProcess mkpasswd;
    mkpasswd.start(QStringLiteral("mkpasswd"), {QStringLiteral("-m"), QStringLiteral("yescrypt"), QStringLiteral("a password")});
    QVERIFY2(mkpasswd.waitForFinished(10000) && mkpasswd.exitCode() == 0, "mkpasswd (whois) is needed");
    QVERIFY(writeFile(hashFile, mkpasswd.readAllStandardOutput()));
    QVERIFY(::chmod(QFile::encodeName(hashFile).constData(), 0644) == 0);
    PrivateDisplay display;
    QVERIFY2(display.start(), qPrintable(display.errorString()));
    QuesselRun run(QStringLiteral("session-supervisor-check"));
    QProcessEnvironment environment = this->environment(run, display.name());
    environment.remove(QStringLiteral("QUESSEL_HOST_RULES"));
    QVERIFY(start(run, environment, home()));
    QVERIFY2(QTest::qWaitFor([&] { return messageOf(run).pid != 0; }, 30000), qPrintable(run.output() + listing(run)));
    QCOMPARE(messageText(run), kCandidateMessage);
    const QString line = QStringLiteral("Quessel: --quessel-supervisor: %1: other users can read it (mode 0644)").arg(hashFile);
    QVERIFY2(logOf(run).contains(line), qPrintable(logOf(run)));
    QVERIFY2(!logOf(run).contains(u"$y$"), qPrintable(logOf(run)));
    QVERIFY2(!logOf(run).contains(u"Quessel started") && browsers(run).isEmpty(), qPrintable(logOf(run)));
    QVERIFY2(endSession(run), qPrintable(listing(run)));
    QVERIFY2(run.waitForExit(20000), qPrintable(logOf(run)));
  }
};

QTEST_GUILESS_MAIN(TestSession)
#include "TestSession.moc"
