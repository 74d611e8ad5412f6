// Start-up failures as real processes: a copy of the program with no engine library beside it,
// and with an engine library of the wrong version; and the real program whose engine starts but
// which has no display to open its window on. Also `--version` and `--help`, which need no display
// either, and Quessel's switches that end a start at once: misspelt ones and values they refuse.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>
#include <QtWebEngineCore/qtwebenginecoreglobal.h>

#include "E2eEnvironment.h"
#include "PrivateDisplay.h"
#include "app/TSwitchTable.h"
#include "quessel_config.h"

namespace {

constexpr int kBoxTimeoutMs = 20000;
constexpr int kExitTimeoutMs = 15000;

// Runs a short command and returns its standard output; empty on failure or timeout.
QString Run(const QString& program, const QStringList& args, const QProcessEnvironment& env) {
  QProcess p;
  p.setProcessEnvironment(env);
  p.start(program, args);
  if (!p.waitForFinished(5000)) {
    p.kill();
    p.waitForFinished(1000);
    return {};
  }
  return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}


// The environment of a user's start: no library path of ours, the given display or none.
QProcessEnvironment ProgramEnvironment(const QString& display) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"LD_LIBRARY_PATH", "LD_PRELOAD", "QT_QPA_PLATFORM", "DISPLAY",
                           "WAYLAND_DISPLAY", "XAUTHORITY"})
    env.remove(QString::fromLatin1(name));
  if (!display.isEmpty()) env.insert(QStringLiteral("DISPLAY"), display);
  return env;
}

// The program copied alone into a folder of its own, with the broken library beside it under
// the engine library's name when asked for.
bool PrepareFolder(const E2e::RunFolder& dir, bool withBrokenLibrary) {
  const QString program = dir.filePath(QStringLiteral("quessel"));
  if (!QFile::copy(E2e::programPath(), program)) return false;
  QFile::setPermissions(program, QFile::permissions(program) | QFile::ExeOwner);
  if (withBrokenLibrary &&
      !QFile::copy(QStringLiteral(QUESSEL_BROKEN_ENGINE),
                   dir.filePath(QStringLiteral("libquessel_engine.so"))))
    return false;
  return true;
}

// A display name no X server answers to.
QString UnusedDisplay() {
  for (int n = 250; n < 300; ++n) {
    if (!QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)) &&
        !QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
      return QStringLiteral(":%1").arg(n);
  }
  return QStringLiteral(":299");
}

// Ends the program however a test case ends.
struct KillOnExit {
  QProcess& process;
  ~KillOnExit() {
    if (process.state() == QProcess::NotRunning) return;
    process.kill();
    process.waitForFinished(2000);
  }
};

}  // namespace

class TestStartupFailure : public QObject {
  Q_OBJECT

 private:
  PrivateDisplay FX;  // an X server of the test's own, so that no other window is mistaken for ours

  // Checks stderr for the failure's text; the run-time may write warnings of its own around it.
  static void VerifyMessage(const QString& stderrText, bool brokenLibrary) {
    const QStringList lines = stderrText.split(QLatin1Char('\n'));
    if (brokenLibrary) {
      QVERIFY2(lines.contains(QStringLiteral("Invalid CEF Library version")),
               qPrintable(stderrText));
      QVERIFY2(!stderrText.contains(QStringLiteral("System Error")), qPrintable(stderrText));
      return;
    }
    static const QRegularExpression head(QStringLiteral("^System Error\\.  Code: (\\d+)\\.$"));
    qsizetype at = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
      if (head.match(lines[i]).hasMatch()) {
        at = i;
        break;
      }
    }
    QVERIFY2(at >= 0, qPrintable(stderrText));
    QVERIFY(head.match(lines[at]).captured(1).toInt() > 0);
    // The system's text for the cause, on the next line: the loader names the library.
    QVERIFY2(at + 1 < lines.size() && lines[at + 1].contains(QStringLiteral("libquessel_engine.so")),
             qPrintable(stderrText));
  }

  // The first window whose title is exactly `title` (xdotool's search ignores case, and the
  // toolkit's own hidden windows carry the program's name in lower case).
  QString FindWindow(const QString& title, const QProcessEnvironment& env) {
    const QString ids = Run(QStringLiteral("xdotool"),
                            {QStringLiteral("search"), QStringLiteral("--name"),
                             QRegularExpression::escape(title)},
                            env);
    for (const QString& id : ids.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
      if (Run(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), id}, env) == title)
        return id;
    }
    return {};
  }

 private slots:
  void initTestCase() {
    QVERIFY2(QFile::exists(E2e::programPath()), qPrintable(E2e::programPath()));
    QVERIFY2(QFile::exists(QStringLiteral(QUESSEL_BROKEN_ENGINE)), QUESSEL_BROKEN_ENGINE);
    QVERIFY2(FX.start(), qPrintable(FX.errorString()));
  }


  void errorBoxThenExitCodeOne_data() {
    QTest::addColumn<bool>("brokenLibrary");
    QTest::newRow("no engine library") << false;
    QTest::newRow("engine library lacking an entry point") << true;
  }
  void errorBoxThenExitCodeOne() {
    QFETCH(bool, brokenLibrary);
    const E2e::RunFolder dir(QStringLiteral("startup"));
    QVERIFY(PrepareFolder(dir, brokenLibrary));

    const QProcessEnvironment env = ProgramEnvironment(FX.name());
    QProcess program;
    KillOnExit guard{program};
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(dir.path());
    program.start(dir.filePath(QStringLiteral("quessel")), {});
    QVERIFY(program.waitForStarted(5000));

    // Until the box shows, no window of the main window's caption may appear.
    QString box;
    bool mainWindowSeen = false;
    QElapsedTimer clock;
    clock.start();
    while (box.isEmpty() && clock.elapsed() < kBoxTimeoutMs &&
           program.state() == QProcess::Running) {
      if (!FindWindow(QStringLiteral("Quessel"), env).isEmpty()) mainWindowSeen = true;
      box = FindWindow(QStringLiteral("Application Error"), env);
      if (box.isEmpty()) QTest::qWait(50);
    }
    const QString stderrText = QString::fromLocal8Bit(program.readAllStandardError());
    if (box.isEmpty()) {
      QFAIL(qPrintable(QStringLiteral("no error box; stderr: ") + stderrText));
    }
    QVERIFY(!mainWindowSeen);

    // The box holds the process until it is dismissed.
    QTest::qWait(300);
    QCOMPARE(program.state(), QProcess::Running);
    QVERIFY(FindWindow(QStringLiteral("Quessel"), env).isEmpty());

    Run(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), box},
        env);
    Run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")}, env);
    if (!program.waitForFinished(kExitTimeoutMs))
      QFAIL("the process did not end after the box was dismissed");
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 1);
    VerifyMessage(stderrText + QString::fromLocal8Bit(program.readAllStandardError()),
                  brokenLibrary);
    QVERIFY(!QDir(dir.filePath(QStringLiteral("cache"))).exists());
  }

  // Without a usable display there is no box: the message on stderr, exit code 1, no hang.
  void withoutDisplayMessageAndExitCodeOne_data() {
    QTest::addColumn<bool>("brokenLibrary");
    QTest::addColumn<bool>("unreachableDisplay");
    QTest::newRow("no display, no engine library") << false << false;
    QTest::newRow("no display, engine library lacking an entry point") << true << false;
    QTest::newRow("display that cannot be reached, no engine library") << false << true;
    QTest::newRow("display that cannot be reached, broken engine library") << true << true;
  }
  void withoutDisplayMessageAndExitCodeOne() {
    QFETCH(bool, brokenLibrary);
    QFETCH(bool, unreachableDisplay);
    const E2e::RunFolder dir(QStringLiteral("startup"));
    QVERIFY(PrepareFolder(dir, brokenLibrary));

    QProcess program;
    KillOnExit guard{program};
    program.setProcessEnvironment(ProgramEnvironment(unreachableDisplay ? UnusedDisplay() : QString()));
    program.setWorkingDirectory(dir.path());
    program.start(dir.filePath(QStringLiteral("quessel")), {});
    QVERIFY(program.waitForStarted(5000));
    if (!program.waitForFinished(kExitTimeoutMs)) QFAIL("the process hung without a display");
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 1);
    VerifyMessage(QString::fromLocal8Bit(program.readAllStandardError()), brokenLibrary);
  }

  // The real engine starts, but the window cannot open: one clear line, exit code 1, no abort.
  void workingEngineWithoutDisplay_data() {
    QTest::addColumn<bool>("unreachableDisplay");
    QTest::addColumn<QString>("message");
    QTest::newRow("no display") << false << "Quessel: no display to open a window on (DISPLAY is not set)";
    QTest::newRow("display that cannot be reached") << true << "Quessel: cannot open the display \"%1\"";
  }
  void workingEngineWithoutDisplay() {
    QFETCH(bool, unreachableDisplay);
    QFETCH(QString, message);
    const E2e::RunFolder dir(QStringLiteral("startup-display"));
    const QString display = unreachableDisplay ? UnusedDisplay() : QString();
    QProcess program;
    KillOnExit guard{program};
    program.setProcessEnvironment(ProgramEnvironment(display));
    program.setWorkingDirectory(dir.path());
    program.start(E2e::programPath(), E2e::isRoot() ? QStringList{QStringLiteral("--no-sandbox")} : QStringList{});
    QVERIFY(program.waitForStarted(5000));
    if (!program.waitForFinished(kExitTimeoutMs)) QFAIL("the process hung without a display");
    const QString stderrText = QString::fromLocal8Bit(program.readAllStandardError());
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 1);
    QVERIFY2(stderrText.split(QLatin1Char('\n')).contains(message.arg(display)), qPrintable(stderrText));
  }

  // The report comes from the program and the engine library it loads, without a display and
  // without starting the engine; Quessel's own lines come first, also when the library fails.
  void versionReport_data() {
    QTest::addColumn<QString>("library");  // "built", "none" or "broken"
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("error");
    const QString sandbox = QStringLiteral("--no-sandbox");
    const QString version = QStringLiteral("--version");
    QTest::newRow("alone") << "built" << QStringList{version} << 0 << QString();
    QTest::newRow("after a Chromium switch") << "built" << QStringList{sandbox, version} << 0 << QString();
    QTest::newRow("no engine library") << "none" << QStringList{version} << 1 << "System Error";
    QTest::newRow("engine library lacking an entry point")
        << "broken" << QStringList{version} << 1 << "Invalid CEF Library version";
  }
  void versionReport() {
    QFETCH(QString, library);
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, error);
    const E2e::RunFolder dir(QStringLiteral("version"));
    QString program = E2e::programPath();
    if (library != QLatin1String("built")) {
      QVERIFY(PrepareFolder(dir, library == QLatin1String("broken")));
      program = dir.filePath(QStringLiteral("quessel"));
    }
    QProcess run;
    KillOnExit guard{run};
    run.setProcessEnvironment(ProgramEnvironment(QString()));
    run.setWorkingDirectory(dir.path());
    run.start(program, args);
    QVERIFY(run.waitForStarted(5000));
    if (!run.waitForFinished(kExitTimeoutMs)) QFAIL("--version did not end");
    const QString out = QString::fromLocal8Bit(run.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(run.readAllStandardError());
    QCOMPARE(run.exitStatus(), QProcess::NormalExit);
    QVERIFY2(run.exitCode() == exitCode, qPrintable(out + err));

    const QString devTools = QUESSEL_DEVTOOLS_PORT > 0
                                 ? QStringLiteral("127.0.0.1:%1").arg(QUESSEL_DEVTOOLS_PORT)
                                 : QStringLiteral("none");
    QStringList expected{
        QStringLiteral("Quessel " QUESSEL_VERSION),
        QStringLiteral("  portal host: " QUESSEL_PORTAL_HOST),
        QStringLiteral("  search host: " QUESSEL_SEARCH_HOST),
        QStringLiteral("  DevTools: ") + devTools,
        QStringLiteral("  documentation: " QUESSEL_DOC_URL),
        QStringLiteral("  discussion group: " QUESSEL_GROUP_URL),
        QStringLiteral("  proof key: none"),
        QStringLiteral("Qt %1 (built with %2)").arg(QString::fromLatin1(qVersion()), QStringLiteral(QT_VERSION_STR))};
    if (exitCode == 0) {
      // The engine's own answers, as this process's Qt WebEngine (the same library) gives them.
      expected << QStringLiteral("Qt WebEngine %1").arg(QString::fromLatin1(qWebEngineVersion()))
               << QStringLiteral("Chromium %1, security patches up to Chromium %2")
                      .arg(QString::fromLatin1(qWebEngineChromiumVersion()),
                           QString::fromLatin1(qWebEngineChromiumSecurityPatchVersion()));
    }
    QCOMPARE(out.split(QLatin1Char('\n'), Qt::SkipEmptyParts), expected);
    if (error.isEmpty())
      QVERIFY2(err.trimmed().isEmpty(), qPrintable(err));
    else
      QVERIFY2(err.contains(error), qPrintable(err));
    // Nothing of a start: no cache folder, so no engine and no lock.
    QVERIFY(!QDir(dir.filePath(QStringLiteral("cache"))).exists());
  }

  // The program ends at once without a display: the help on stdout with exit code 0 (also with
  // no engine library beside the program, so nothing of the engine is loaded), or one line on
  // stderr with exit code 1 for a switch that is misspelt or a value it refuses.
  void ownSwitches_data() {
    QTest::addColumn<bool>("engineLibrary");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("error");  // the one line of stderr; empty: the help
    const QString check = QStringLiteral("--quessel-check-settings");
    QTest::newRow("help") << true << QStringList{QStringLiteral("--help")} << 0 << QString();
    QTest::newRow("-h, no engine library") << false << QStringList{QStringLiteral("-h")} << 0 << QString();
    QTest::newRow("help after a Chromium switch")
        << true << QStringList{QStringLiteral("--no-sandbox"), QStringLiteral("--help")} << 0 << QString();
    QTest::newRow("misspelt lock-down at a start")
        << true << QStringList{QStringLiteral("--quessel-lockdwon")} << 1
        << "Quessel: unknown switch --quessel-lockdwon (did you mean --quessel-lockdown?)";
    QTest::newRow("misspelt lock-down in the settings check")
        << true << QStringList{check, QStringLiteral("--quessel-lockdwon")} << 1
        << "Quessel: unknown switch --quessel-lockdwon (did you mean --quessel-lockdown?)";
    QTest::newRow("unknown switch with a value")
        << true << QStringList{check, QStringLiteral("--quessel-idle-rest=300")} << 1
        << "Quessel: unknown switch --quessel-idle-rest (did you mean --quessel-idle-reset?)";
    QTest::newRow("unknown value of a known switch")
        << true << QStringList{check, QStringLiteral("--quessel-zoom=big")} << 1
        << "Quessel: --quessel-zoom=big: expected the zoom as a whole number of percent from 25 to 500";
    QTest::newRow("a value for a switch that takes none")
        << true << QStringList{check, QStringLiteral("--quessel-lockdown=no")} << 1
        << "Quessel: --quessel-lockdown takes no value";
  }
  void ownSwitches() {
    QFETCH(bool, engineLibrary);
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, error);
    const E2e::RunFolder dir(QStringLiteral("switches"));
    QString program = E2e::programPath();
    if (!engineLibrary) {
      QVERIFY(PrepareFolder(dir, false));
      program = dir.filePath(QStringLiteral("quessel"));
    }
    QProcess run;
    KillOnExit guard{run};
    run.setProcessEnvironment(ProgramEnvironment(QString()));
    run.setWorkingDirectory(dir.path());
    run.start(program, args);
    QVERIFY(run.waitForStarted(5000));
    if (!run.waitForFinished(kExitTimeoutMs)) QFAIL("the program did not end");
    const QString out = QString::fromLocal8Bit(run.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(run.readAllStandardError());
    QCOMPARE(run.exitStatus(), QProcess::NormalExit);
    QVERIFY2(run.exitCode() == exitCode, qPrintable(out + err));
    if (error.isEmpty()) {
      QVERIFY2(err.isEmpty(), qPrintable(err));
      // Every switch on a line of its own, with its session setting below its meaning.
      const QStringList lines = out.split(u'\n');
      for (const TSwitchEntry& entry : TSwitchTable::Entries()) {
        const QString name = QLatin1String(entry.name);
        const auto at = std::find_if(lines.cbegin(), lines.cend(), [&name](const QString& line) {
          return line.startsWith(QStringLiteral("  ") + name) && !line.startsWith(QStringLiteral("  ") + name + u'-');
        });
        QVERIFY2(at != lines.cend(), qPrintable(name + QStringLiteral(" missing from:\n") + out));
        if (entry.setting)
          QVERIFY2(lines.indexOf(QStringLiteral("      session.conf: ") + QLatin1String(entry.setting) +
                                     (entry.value ? QString() : QStringLiteral(" = yes"))) == (at - lines.cbegin()) + 2,
                   qPrintable(name));
      }
    } else {
      QVERIFY2(out.isEmpty(), qPrintable(out));
      QCOMPARE(err, error + u'\n');
    }
    QVERIFY(!QDir(dir.filePath(QStringLiteral("cache"))).exists());
  }
};

QTEST_GUILESS_MAIN(TestStartupFailure)
#include "TestStartupFailure.moc"
