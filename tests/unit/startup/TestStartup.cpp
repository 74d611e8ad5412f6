// The entry routine's outcome on the fake engine: a finished sub-process ends with the engine's
// exit code, an engine that does not start or a missing display end with a message and exit
// code 1, and the engine is shut down only when it started. The engine state is per process,
// so each case runs the entry routine in a child copy of this executable. The engine starts with
// the build's DevTools port. Quessel's own switches are checked before the engine is touched, and
// the kiosk session's settings check ends there; so do a misspelt switch and the help.
#include <cstdio>
#include <cstring>

#include <QProcess>
#include <QtTest>

#include "FakeEngine.h"
#include "app/Quessel.h"
#include "app/TAccessOptions.h"
#include "app/TSessionSwitches.h"
#include "app/TSwitchTable.h"
#include "kiosk/TKeyboardRoom.h"
#include "quessel_config.h"

namespace {

constexpr const char* kCaseSwitch = "--startup-case=";

// Child side: the engine answers as the case says, then the entry routine runs.
int RunCase(const QString& name, int argc, char** argv) {
  const QStringList parts = name.split(u',');
  FakeEngine::SetExecuteProcessResult(parts.value(0).toInt());
  FakeEngine::SetInitializeResult(parts.value(1).toInt());
  const int code = RunQuessel(argc, argv, "libquessel_fake_engine.so");
  std::printf("%s\n", qPrintable(FakeEngine::Calls({QStringLiteral("cef_do_message_loop_work")}).join(u' ')));
  // The settings the engine was started with: the DevTools port is the build's.
  if (const std::optional<CefSettings> settings = FakeEngine::Settings()) {
    std::printf("DevTools port %d\n", settings->remote_debugging_port);
    std::printf("clean start %d\n", settings->clean_start ? 1 : 0);
  }
  return code;
}

}  // namespace

class TestStartup : public QObject {
  Q_OBJECT

 private slots:
  void outcome_data() {
    QTest::addColumn<int>("executeResult");  // -1: the browser process
    QTest::addColumn<int>("initializeResult");
    QTest::addColumn<bool>("display");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");    // a line of stderr
    QTest::addColumn<QString>("calls");      // the engine calls, in order
    QTest::newRow("sub-process ended normally") << 0 << 1 << true << 0 << "" << "cef_execute_process";
    QTest::newRow("sub-process ended with a code") << 7 << 1 << true << 7 << "" << "cef_execute_process";
    QTest::newRow("engine refuses to start") << -1 << 0 << true << 1
        << "Quessel: the browser engine did not start" << "cef_execute_process cef_initialize";
    QTest::newRow("no display") << -1 << 1 << false << 1
        << "Quessel: no display to open a window on (DISPLAY is not set)"
        << "cef_execute_process cef_initialize cef_register_scheme_handler_factory(local,) cef_shutdown";
  }
  void outcome() {
    QFETCH(int, executeResult);
    QFETCH(int, initializeResult);
    QFETCH(bool, display);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    QFETCH(QString, calls);

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(QString::fromLatin1(name));
    if (display) env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {QString::fromLatin1(kCaseSwitch) + QStringLiteral("%1,%2").arg(executeResult).arg(initializeResult)});
    QVERIFY(child.waitForFinished(30000));
    const QString out = QString::fromLocal8Bit(child.readAllStandardOutput()).trimmed();
    const QString err = QString::fromLocal8Bit(child.readAllStandardError());
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), exitCode);
    const QStringList lines = out.split(u'\n');
    QCOMPARE(lines.first(), calls);
    if (calls.contains(QStringLiteral("cef_initialize")))
      QCOMPARE(lines.value(1), QStringLiteral("DevTools port %1").arg(QUESSEL_DEVTOOLS_PORT));
    if (message.isEmpty())
      QVERIFY2(err.trimmed().isEmpty(), qPrintable(err));
    else
      QVERIFY2(err.split(u'\n').contains(message), qPrintable(err));
  }

  void sessionSwitches_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("idleSeconds");
    QTest::addColumn<bool>("cleanStart");
    QTest::addColumn<int>("zoom");
    QTest::newRow("none") << QStringList{"--host-resolver-rules=MAP a b"} << true << 0 << false << 100;
    QTest::newRow("idle reset") << QStringList{"--quessel-idle-reset=300"} << true << 300 << false << 100;
    QTest::newRow("one second") << QStringList{"--quessel-idle-reset=1"} << true << 1 << false << 100;
    QTest::newRow("a day") << QStringList{"--quessel-idle-reset=86400"} << true << 86400 << false << 100;
    QTest::newRow("clean start") << QStringList{"--quessel-clean-start"} << true << 0 << true << 100;
    QTest::newRow("both") << QStringList{"--quessel-clean-start", "--quessel-idle-reset=60"} << true << 60 << true << 100;
    QTest::newRow("last one counts") << QStringList{"--quessel-idle-reset=abc", "--quessel-idle-reset=20"} << true << 20 << false << 100;
    QTest::newRow("zero") << QStringList{"--quessel-idle-reset=0"} << false << 0 << false << 100;
    QTest::newRow("negative") << QStringList{"--quessel-idle-reset=-5"} << false << 0 << false << 100;
    QTest::newRow("plus sign") << QStringList{"--quessel-idle-reset=+5"} << false << 0 << false << 100;
    QTest::newRow("text") << QStringList{"--quessel-idle-reset=soon"} << false << 0 << false << 100;
    QTest::newRow("fraction") << QStringList{"--quessel-idle-reset=2.5"} << false << 0 << false << 100;
    QTest::newRow("blank") << QStringList{"--quessel-idle-reset= 5"} << false << 0 << false << 100;
    QTest::newRow("no value") << QStringList{"--quessel-idle-reset"} << false << 0 << false << 100;
    QTest::newRow("empty value") << QStringList{"--quessel-idle-reset="} << false << 0 << false << 100;
    QTest::newRow("over a day") << QStringList{"--quessel-idle-reset=86401"} << false << 0 << false << 100;
    QTest::newRow("beyond 64 bits") << QStringList{"--quessel-idle-reset=99999999999999999999999"} << false << 0 << false << 100;
    QTest::newRow("good then bad") << QStringList{"--quessel-idle-reset=20", "--quessel-idle-reset=x"} << false << 0 << false << 100;
    QTest::newRow("other switch with the same start") << QStringList{"--quessel-idle-reset-x=5"} << true << 0 << false << 100;
    QTest::newRow("zoom") << QStringList{"--quessel-zoom=125"} << true << 0 << false << 125;
    QTest::newRow("smallest zoom") << QStringList{"--quessel-zoom=25"} << true << 0 << false << 25;
    QTest::newRow("largest zoom") << QStringList{"--quessel-zoom=500"} << true << 0 << false << 500;
    QTest::newRow("zoom and idle reset") << QStringList{"--quessel-zoom=150", "--quessel-idle-reset=60"} << true << 60 << false << 150;
    QTest::newRow("zoom below") << QStringList{"--quessel-zoom=24"} << false << 0 << false << 100;
    QTest::newRow("zoom above") << QStringList{"--quessel-zoom=501"} << false << 0 << false << 100;
    QTest::newRow("zoom with a percent sign") << QStringList{"--quessel-zoom=125%"} << false << 0 << false << 100;
    QTest::newRow("zoom as a factor") << QStringList{"--quessel-zoom=1.25"} << false << 0 << false << 100;
    QTest::newRow("zoom empty") << QStringList{"--quessel-zoom="} << false << 0 << false << 100;
    QTest::newRow("screen, bad zoom") << QStringList{"--quessel-screen=HDMI-1", "--quessel-zoom=0"} << false << 0 << false << 100;
    QTest::newRow("bad idle reset, good zoom") << QStringList{"--quessel-zoom=200", "--quessel-idle-reset=x"} << false << 0 << false << 200;
  }
  void sessionSwitches() {
    QFETCH(QStringList, arguments);
    QFETCH(bool, valid);
    QFETCH(int, idleSeconds);
    QFETCH(bool, cleanStart);
    QFETCH(int, zoom);
    const TSessionSwitches switches = TSessionSwitches::Parse(arguments);
    QCOMPARE(switches.IsValid(), valid);
    QCOMPARE(switches.IdleResetSeconds(), idleSeconds);
    QCOMPARE(switches.ZoomPercent(), zoom);
    if (valid) QCOMPARE(switches.CleanStart(), cleanStart);
    // One line that names the switch and the value given.
    if (!valid) {
      QVERIFY(!switches.Error().contains(u'\n'));
      QVERIFY2(switches.Error().startsWith(arguments.last().section(u'=', 0, 0)), qPrintable(switches.Error()));
    }
  }

  void screenSwitch_data() {
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("screen");  // empty: not valid
    QTest::newRow("primary") << "--quessel-screen=primary" << "primary";
    QTest::newRow("an output") << "--quessel-screen=HDMI-1" << "HDMI-1";
    QTest::newRow("a laptop's panel") << "--quessel-screen=eDP-1" << "eDP-1";
    QTest::newRow("empty") << "--quessel-screen=" << "";
    QTest::newRow("no value") << "--quessel-screen" << "";
    QTest::newRow("a blank") << "--quessel-screen=HDMI 1" << "";
    QTest::newRow("a path") << "--quessel-screen=../x" << "";
    QTest::newRow("a command") << "--quessel-screen=$(reboot)" << "";
  }
  void screenSwitch() {
    QFETCH(QString, argument);
    QFETCH(QString, screen);
    const TSessionSwitches switches = TSessionSwitches::Parse(QStringList{argument});
    QCOMPARE(switches.IsValid(), !screen.isEmpty());
    QCOMPARE(switches.Screen(), screen);
    if (screen.isEmpty())
      QCOMPARE(switches.Error(), argument.section(u'=', 0, 0) + u'=' + argument.section(u'=', 1) +
                                     QStringLiteral(": expected primary or the name of a screen's output"));
  }

  // Through the entry routine: a bad switch ends the run before the engine is asked anything;
  // the clean start reaches the engine's settings.
  void sessionSwitchesAtStart_data() {
    QTest::addColumn<QString>("argument");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("calls");
    QTest::addColumn<QString>("cleanStart");  // what the engine was started with
    const QString expected = QStringLiteral("expected the idle time as a whole number of seconds from 1 to 86400");
    QTest::newRow("zero") << "--quessel-idle-reset=0" << 1
        << "Quessel: --quessel-idle-reset=0: " + expected << "" << "";
    QTest::newRow("negative") << "--quessel-idle-reset=-30" << 1
        << "Quessel: --quessel-idle-reset=-30: " + expected << "" << "";
    QTest::newRow("text") << "--quessel-idle-reset=ten" << 1
        << "Quessel: --quessel-idle-reset=ten: " + expected << "" << "";
    const QString started = QStringLiteral("cef_execute_process cef_initialize cef_register_scheme_handler_factory(local,) cef_shutdown");
    QTest::newRow("clean start") << "--quessel-clean-start" << 1
        << "Quessel: no display to open a window on (DISPLAY is not set)" << started << "clean start 1";
    QTest::newRow("idle reset alone") << "--quessel-idle-reset=30" << 1
        << "Quessel: no display to open a window on (DISPLAY is not set)" << started << "clean start 0";
    QTest::newRow("misspelt lock-down") << "--quessel-lockdwon" << 1
        << "Quessel: unknown switch --quessel-lockdwon (did you mean --quessel-lockdown?)" << "" << "";
    QTest::newRow("clean start with a value") << "--quessel-clean-start=yes" << 1
        << "Quessel: --quessel-clean-start takes no value" << "" << "";
    QTest::newRow("keep open with a value") << "--quessel-keep-open=no" << 1
        << "Quessel: --quessel-keep-open takes no value" << "" << "";
  }
  void sessionSwitchesAtStart() {
    QFETCH(QString, argument);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    QFETCH(QString, calls);
    QFETCH(QString, cleanStart);

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(QString::fromLatin1(name));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kCaseSwitch) + QStringLiteral("-1,1"), argument});
    QVERIFY(child.waitForFinished(30000));
    const QStringList lines = QString::fromLocal8Bit(child.readAllStandardOutput()).trimmed().split(u'\n');
    const QString err = QString::fromLocal8Bit(child.readAllStandardError());
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), exitCode);
    QCOMPARE(lines.first(), calls);
    if (!cleanStart.isEmpty()) QVERIFY2(lines.contains(cleanStart), qPrintable(lines.join(u'|')));
    QCOMPARE(err.trimmed().split(u'\n'), QStringList{message});
  }

  // The lock-down's switches: bad input ends the start before the engine is asked anything;
  // the switch starts the engine without a DevTools port. The engine refuses to start here,
  // which is enough to see what it was started with.
  void lockdownSwitches_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("calls");
    QTest::addColumn<int>("devToolsPort");  // -1: the engine was not started
    QTest::addColumn<QString>("message");
    const QString started = QStringLiteral("cef_execute_process cef_initialize");
    const QString refused = QStringLiteral("Quessel: the browser engine did not start");
    QTest::newRow("no switch") << QStringList() << started << int(QUESSEL_DEVTOOLS_PORT) << refused;
    QTest::newRow("locked down") << QStringList{"--quessel-lockdown", "--quessel-allowed-hosts=a.example"}
                                 << started << 0 << refused;
    QTest::newRow("host with a scheme")
        << QStringList{"--quessel-lockdown", "--quessel-allowed-hosts=https://a.example"} << "" << -1
        << "Quessel: --quessel-allowed-hosts: 'https://a.example' is not a host name (no scheme, port or path, just the name)";
    QTest::newRow("empty host") << QStringList{"--quessel-lockdown", "--quessel-allowed-hosts=a.example,"} << ""
                                << -1 << "Quessel: --quessel-allowed-hosts: an empty host";
    QTest::newRow("unknown permission")
        << QStringList{"--quessel-lockdown", "--quessel-allowed-permissions=camera,mind-reading"} << "" << -1
        << "Quessel: --quessel-allowed-permissions: unknown permission 'mind-reading' (known: camera, microphone, "
           "geolocation, notifications, screen-capture, pointer-lock, clipboard, local-fonts)";
  }
  void lockdownSwitches() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, calls);
    QFETCH(int, devToolsPort);
    QFETCH(QString, message);

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                QStringList{QString::fromLatin1(kCaseSwitch) + QStringLiteral("-1,0")} + arguments);
    QVERIFY(child.waitForFinished(30000));
    const QStringList lines = QString::fromLocal8Bit(child.readAllStandardOutput()).trimmed().split(u'\n');
    const QString err = QString::fromLocal8Bit(child.readAllStandardError()).trimmed();
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 1);
    QCOMPARE(lines.first(), calls);
    if (devToolsPort >= 0) QCOMPARE(lines.value(1), QStringLiteral("DevTools port %1").arg(devToolsPort));
    // One line, and only that one.
    QCOMPARE(err, message);
  }

  // The kiosk session's check: the switches read as a start reads them, then the end, without a
  // display and before the engine is asked anything; the one error line of a start, or nothing.
  void checkSettings_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    const QString check = QStringLiteral("--quessel-check-settings");
    QTest::newRow("the shipped kiosk settings")
        << QStringList{check, "--quessel-clean-start", "--quessel-lockdown", "--quessel-download-limit=1G"} << 0 << "";
    QTest::newRow("every setting")
        << QStringList{"--host-resolver-rules=MAP a b", "--quessel-idle-reset=300", "--quessel-lockdown",
                       "--quessel-allowed-hosts=a.example, *.b.example", "--quessel-allowed-permissions=camera, clipboard",
                       "--quessel-upload-folder=/", "--quessel-download-limit=512m", check}
        << 0 << "";
    QTest::newRow("host starting with a hyphen")
        << QStringList{check, "--quessel-lockdown", "--quessel-allowed-hosts=-a.example"} << 1
        << "Quessel: --quessel-allowed-hosts: '-a.example' is not a valid host name";
    QTest::newRow("idle reset zero") << QStringList{"--quessel-idle-reset=0", check} << 1
        << "Quessel: --quessel-idle-reset=0: expected the idle time as a whole number of seconds from 1 to 86400";
    QTest::newRow("unknown permission")
        << QStringList{check, "--quessel-allowed-permissions=telepathy"} << 1
        << "Quessel: --quessel-allowed-permissions: unknown permission 'telepathy' (known: camera, microphone, "
           "geolocation, notifications, screen-capture, pointer-lock, clipboard, local-fonts)";
    QTest::newRow("upload folder missing") << QStringList{check, "--quessel-upload-folder=/nonexistent/uploads"} << 1
        << "Quessel: --quessel-upload-folder: the folder '/nonexistent/uploads' does not exist";
    QTest::newRow("download limit in terabytes") << QStringList{check, "--quessel-download-limit=1T"} << 1
        << "Quessel: --quessel-download-limit: '1T' is not a size: expected a whole number of bytes above 0, or of "
           "KiB, MiB or GiB with K, M or G after it";
    QTest::newRow("misspelt lock-down") << QStringList{check, "--quessel-clean-start", "--quessel-lockdwon"} << 1
        << "Quessel: unknown switch --quessel-lockdwon (did you mean --quessel-lockdown?)";
    QTest::newRow("unknown switch with a value") << QStringList{check, "--quessel-idle-rest=300"} << 1
        << "Quessel: unknown switch --quessel-idle-rest (did you mean --quessel-idle-reset?)";
    QTest::newRow("unknown switch after a bad value")
        << QStringList{check, "--quessel-zoom=0", "--quessel-scren=HDMI-1"} << 1
        << "Quessel: unknown switch --quessel-scren (did you mean --quessel-screen?)";
    QTest::newRow("Chromium's switches") << QStringList{check, "--no-sandbox", "--js-flags=--max-old-space-size=128",
                                                         "--quessel-lockdown", "--enable-logging=stderr"} << 0 << "";
  }
  void checkSettings() {
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, message);

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(QString::fromLatin1(name));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                QStringList{QString::fromLatin1(kCaseSwitch) + QStringLiteral("-1,1")} + arguments);
    QVERIFY(child.waitForFinished(30000));
    // Only the case's own line of engine calls, and that one empty.
    const QString out = QString::fromLocal8Bit(child.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(child.readAllStandardError());
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), exitCode);
    QCOMPARE(out, QStringLiteral("\n"));
    QCOMPARE(err, message.isEmpty() ? QString() : message + u'\n');
  }

  // Each switch refuses what it does not take, through the entry routine: a value for a switch
  // that takes none, no value for one that needs one, and a value it does not know. One line
  // that starts with the switch's name, exit code 1, and the engine untouched.
  void switchValues_data() {
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("name");  // what the line starts with, after "Quessel: "
    for (const TSwitchEntry& entry : TSwitchTable::Entries()) {
      const QString name = QLatin1String(entry.name);
      if (!name.startsWith(QLatin1String(TSwitchTable::kPrefix))) continue;
      if (entry.value)
        QTest::newRow(qPrintable(name + QStringLiteral(" without a value"))) << name << name;
      else
        QTest::newRow(qPrintable(name + QStringLiteral(" with a value"))) << name + QStringLiteral("=no") << name;
    }
    QTest::newRow("idle reset in minutes") << "--quessel-idle-reset=5m" << "--quessel-idle-reset";
    QTest::newRow("zoom as a word") << "--quessel-zoom=big" << "--quessel-zoom";
    QTest::newRow("screen with a blank") << "--quessel-screen=HDMI 1" << "--quessel-screen";
    QTest::newRow("host with a port") << "--quessel-allowed-hosts=a.example:8080" << "--quessel-allowed-hosts";
    QTest::newRow("unknown permission") << "--quessel-allowed-permissions=all" << "--quessel-allowed-permissions";
    QTest::newRow("upload folder a file") << "--quessel-upload-folder=/etc/hostname" << "--quessel-upload-folder";
    QTest::newRow("download limit negative") << "--quessel-download-limit=-1" << "--quessel-download-limit";
    QTest::newRow("layout a language") << "--quessel-keyboard-layouts=english" << "--quessel-keyboard-layouts";
    QTest::newRow("proof key missing") << "--quessel-proof-key=/nonexistent/kiosk.key" << "--quessel-proof-key";
    QTest::newRow("proof host with a path") << "--quessel-proof-hosts=a.example/x" << "--quessel-proof-hosts";
  }
  void switchValues() {
    QFETCH(QString, argument);
    QFETCH(QString, name);

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
      env.remove(QString::fromLatin1(variable));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kCaseSwitch) + QStringLiteral("-1,1"),
                                                          QStringLiteral("--quessel-check-settings"), argument});
    QVERIFY(child.waitForFinished(30000));
    const QString out = QString::fromLocal8Bit(child.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(child.readAllStandardError());
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 1);
    QCOMPARE(out, QStringLiteral("\n"));
    QVERIFY2(err.startsWith(QStringLiteral("Quessel: ") + name) && err.count(u'\n') == 1 && err.endsWith(u'\n'),
             qPrintable(err));
  }

  // The help is the table's, on stdout, without a display and before the engine is asked
  // anything; an engine sub-process's command line is never a user's request for it.
  void help_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("help");
    QTest::newRow("--help") << QStringList{"--help"} << true;
    QTest::newRow("-h") << QStringList{"-h"} << true;
    QTest::newRow("after a Chromium switch") << QStringList{"--no-sandbox", "--help"} << true;
    QTest::newRow("with a misspelt switch") << QStringList{"--quessel-lockdwon", "-h"} << true;
    QTest::newRow("with the settings check") << QStringList{"--quessel-check-settings", "--help"} << true;
    QTest::newRow("in a sub-process") << QStringList{"--type=renderer", "--help"} << false;
    QTest::newRow("after the end of switches") << QStringList{"--quessel-check-settings", "--", "--help"} << false;
  }
  void help() {
    QFETCH(QStringList, arguments);
    QFETCH(bool, help);

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(QString::fromLatin1(name));
    child.setProcessEnvironment(env);
    // A sub-process ends with the engine's code 0.
    child.start(QCoreApplication::applicationFilePath(),
                QStringList{QString::fromLatin1(kCaseSwitch) + QStringLiteral("0,1")} + arguments);
    QVERIFY(child.waitForFinished(30000));
    const QString out = QString::fromLocal8Bit(child.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(child.readAllStandardError());
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    QVERIFY2(err.isEmpty(), qPrintable(err));
    // The help, then the case's line of engine calls: none.
    if (help)
      QCOMPARE(out, TSwitchTable::Help() + u'\n');
    else
      QVERIFY2(!out.contains(TSwitchTable::Help()), qPrintable(out));
  }

  // The keyboard's switches as the entry routine reads them (whether the keyboard is installed
  // is the start's check, end to end).
  void accessSwitches_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<bool>("keyboard");
    QTest::addColumn<QStringList>("layouts");
    QTest::addColumn<QString>("error");
    QTest::newRow("none") << QStringList{"--quessel-lockdown"} << true << false << QStringList() << "";
    QTest::newRow("keyboard") << QStringList{"--quessel-on-screen-keyboard"} << true << true << QStringList() << "";
    QTest::newRow("layouts") << QStringList{"--quessel-on-screen-keyboard", "--quessel-keyboard-layouts=en_GB, fr_FR,en_GB"}
                             << true << true << QStringList{"en_GB", "fr_FR"} << "";
    QTest::newRow("last layouts count") << QStringList{"--quessel-keyboard-layouts=de_DE", "--quessel-keyboard-layouts=fr_FR"}
                                        << true << false << QStringList{"fr_FR"} << "";
    QTest::newRow("keyboard with a value") << QStringList{"--quessel-on-screen-keyboard=no"} << false << false << QStringList()
                                           << "--quessel-on-screen-keyboard takes no value";
    QTest::newRow("no layouts") << QStringList{"--quessel-keyboard-layouts"} << false << false << QStringList()
                                << "--quessel-keyboard-layouts needs a value";
    QTest::newRow("empty layouts") << QStringList{"--quessel-keyboard-layouts="} << false << false << QStringList()
                                   << "--quessel-keyboard-layouts needs a value";
    QTest::newRow("empty layout in the list") << QStringList{"--quessel-keyboard-layouts=en_GB,"} << false << false
                                              << QStringList() << "--quessel-keyboard-layouts: '' is not a layout name";
    QTest::newRow("language only") << QStringList{"--quessel-keyboard-layouts=fr"} << false << false << QStringList()
                                   << "--quessel-keyboard-layouts: 'fr' is not a layout name";
    QTest::newRow("path in a layout") << QStringList{"--quessel-keyboard-layouts=../en_GB"} << false << false << QStringList()
                                      << "--quessel-keyboard-layouts: '../en_GB' is not a layout name";
    QTest::newRow("after the end of switches") << QStringList{"--", "--quessel-on-screen-keyboard"} << true << false
                                               << QStringList() << "";
  }
  void accessSwitches() {
    QFETCH(QStringList, arguments);
    QFETCH(bool, valid);
    QFETCH(bool, keyboard);
    QFETCH(QStringList, layouts);
    QFETCH(QString, error);
    TAccessOptions options;
    QString why;
    QCOMPARE(TAccessOptions::Parse(arguments, options, why), valid);
    if (!valid) {
      QVERIFY2(why.startsWith(error), qPrintable(why));
      QVERIFY(!why.contains(u'\n'));
      return;
    }
    QCOMPARE(options.OnScreenKeyboard, keyboard);
    QCOMPARE(options.KeyboardLayouts, layouts);
  }

  // The room a window leaves at its foot for the keyboard: their overlap, never more.
  void keyboardRoom_data() {
    QTest::addColumn<QRect>("window");
    QTest::addColumn<QRect>("keyboard");
    QTest::addColumn<int>("room");
    const QRect screen(0, 0, 1280, 1024);
    QTest::newRow("no keyboard") << screen << QRect() << 0;
    QTest::newRow("keyboard at the foot") << screen << QRect(0, 624, 1280, 400) << 400;
    QTest::newRow("window below a title bar") << QRect(0, 19, 1280, 1005) << QRect(0, 624, 1280, 400) << 400;
    QTest::newRow("window above the keyboard") << QRect(0, 0, 1280, 600) << QRect(0, 624, 1280, 400) << 0;
    QTest::newRow("window half over it") << QRect(100, 300, 600, 400) << QRect(0, 624, 1280, 400) << 76;
    QTest::newRow("window beside it") << QRect(0, 700, 100, 100) << QRect(200, 624, 1080, 400) << 0;
  }
  void keyboardRoom() {
    QFETCH(QRect, window);
    QFETCH(QRect, keyboard);
    QFETCH(int, room);
    QCOMPARE(TKeyboardRoom::RoomFor(window, keyboard), room);
  }
};

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], kCaseSwitch, std::strlen(kCaseSwitch)) == 0)
      return RunCase(QString::fromLocal8Bit(argv[i] + std::strlen(kCaseSwitch)), argc, argv);
  QCoreApplication app(argc, argv);
  TestStartup test;
  return QTest::qExec(&test, argc, argv);
}

#include "TestStartup.moc"
