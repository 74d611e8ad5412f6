// The real quessel locked down, where only a whole run shows it: DevTools asked for on the
// command line or through the environment serves nothing (while without the switch it serves,
// as always), and bad lock-down input ends the start with one line and exit code 1, no window;
// the settings check gives the same line.
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include "E2eEnvironment.h"
#include "ListeningSockets.h"
#include "PortalRunTest.h"
#include "QuesselRun.h"

namespace {

const QString kLoginPath = QStringLiteral("/tulma/barex/Login.aspx");
constexpr int kStartMs = 45000;
constexpr quint16 kBuildPort = 9000;

}  // namespace

class TestLockdownRuns : public PortalRunTest {
  Q_OBJECT

  // The TCP ports the run's processes listen on.
  QList<quint16> listening() const {
    QList<qint64> pids;
    for (const ProcessInfo& process : FRun->processes()) pids << process.pid;
    return ListeningSockets::portsOf(pids);
  }

 private slots:
  void initTestCase() {
    QString problem;
    QVERIFY2(prepareStage(&problem), qPrintable(problem));
    FPortal.route(kLoginPath, FixtureRoute::html("<!DOCTYPE html><title>Portal</title><p>Sign in"));
  }

  void cleanup() {
    if (FRun) FRun->kill();
    FRun.reset();
  }

  // Each way is run open (it serves DevTools there, so the row can fail) and locked (nothing
  // listens, whatever was asked).
  void devToolsWays_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("variable");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("openPort");  // where the open run serves DevTools
    QTest::addColumn<bool>("locked");
    struct Way {
      const char* name;
      QStringList arguments;
      const char* variable;
      const char* value;
      int openPort;
    };
    const Way ways[] = {
        {"the build's port", {}, "", "", kBuildPort},
        {"--remote-debugging-port", {"--remote-debugging-port=9333"}, "", "", 9333},
        {"single-dash switch", {"-remote-debugging-port=9336"}, "", "", 9336},
        {"QTWEBENGINE_CHROMIUM_FLAGS", {}, "QTWEBENGINE_CHROMIUM_FLAGS", "--remote-debugging-port=9334", 9334},
        // The program always drops this one for its own port; without the switch that one serves.
        {"QTWEBENGINE_REMOTE_DEBUGGING", {}, "QTWEBENGINE_REMOTE_DEBUGGING", "127.0.0.1:9335", kBuildPort},
    };
    for (bool locked : {false, true}) {
      for (const Way& way : ways) {
        QTest::addRow("%s, %s", way.name, locked ? "locked" : "open")
            << way.arguments << QString::fromLatin1(way.variable) << QString::fromLatin1(way.value)
            << way.openPort << locked;
      }
    }
  }
  void devToolsWays() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, variable);
    QFETCH(QString, value);
    QFETCH(int, openPort);
    QFETCH(bool, locked);

    FRun = std::make_unique<QuesselRun>(QStringLiteral("lockdown-devtools"));
    FRun->mapHostsTo(FPortal.port());
    if (locked) arguments << QStringLiteral("--quessel-lockdown");
    FRun->addArguments(arguments);
    if (!variable.isEmpty()) {
      QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
      environment.insert(variable, value);
      FRun->setEnvironment(environment);
    }
    const int loginsBefore = int(FPortal.requestsFor(kLoginPath).size());
    QVERIFY2(FRun->start(), qPrintable(FRun->errorString()));
    QVERIFY2(QTest::qWaitFor([&] { return FPortal.requestsFor(kLoginPath).size() > loginsBefore; }, kStartMs),
             qPrintable(FRun->output()));
    if (!locked) {
      QVERIFY2(QTest::qWaitFor([&] { return listening().contains(quint16(openPort)); }, kStartMs),
               qPrintable(FRun->output()));
      return;
    }
    // The server would be up by the time the page has loaded; give it some more all the same.
    QTest::qWait(3000);
    QVERIFY2(FRun->isRunning(), qPrintable(FRun->output()));
    const QList<quint16> ports = listening();
    QVERIFY2(ports.isEmpty(), qPrintable(QStringLiteral("listening on %1\n%2")
                                             .arg(QString::number(ports.value(0)), FRun->output())));
  }

  void badInputEndsTheStart_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown permission")
        << QStringList{"--quessel-lockdown", "--quessel-allowed-permissions=camera,telepathy"}
        << "Quessel: --quessel-allowed-permissions: unknown permission 'telepathy'";
    QTest::newRow("empty host") << QStringList{"--quessel-lockdown", "--quessel-allowed-hosts=a.example,,b.example"}
                                << "Quessel: --quessel-allowed-hosts: an empty host";
    QTest::newRow("malformed host") << QStringList{"--quessel-lockdown", "--quessel-allowed-hosts=a..example"}
                                    << "Quessel: --quessel-allowed-hosts: 'a..example' is not a valid host name";
    QTest::newRow("host with scheme")
        << QStringList{"--quessel-lockdown", "--quessel-allowed-hosts=https://a.example"}
        << "Quessel: --quessel-allowed-hosts: 'https://a.example' is not a host name";
    QTest::newRow("host with port") << QStringList{"--quessel-lockdown", "--quessel-allowed-hosts=a.example:443"}
                                    << "Quessel: --quessel-allowed-hosts: 'a.example:443' is not a host name";
    QTest::newRow("host with path") << QStringList{"--quessel-lockdown", "--quessel-allowed-hosts=a.example/x"}
                                    << "Quessel: --quessel-allowed-hosts: 'a.example/x' is not a host name";
    QTest::newRow("host starting with a hyphen") << QStringList{"--quessel-lockdown", "--quessel-allowed-hosts=-a.example"}
                                                 << "Quessel: --quessel-allowed-hosts: '-a.example' is not a valid host name";
  }
  void badInputEndsTheStart() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    FRun = std::make_unique<QuesselRun>(QStringLiteral("lockdown-bad"));
    FRun->mapHostsTo(FPortal.port());
    FRun->setDevToolsPortMayBeTaken(true);
    FRun->addArguments(arguments);
    QVERIFY2(FRun->start(), qPrintable(FRun->errorString()));
    QVERIFY2(FRun->waitForExit(15000), qPrintable(FRun->output()));
    QCOMPARE(FRun->exitStatus(), QProcess::NormalExit);
    QCOMPARE(FRun->exitCode(), 1);
    const QStringList lines = FRun->output().trimmed().split(u'\n');
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().startsWith(message), qPrintable(lines.first()));
    QVERIFY(windowsOf(*FRun).isEmpty());
    // Nothing of the engine ran: no cache folder was made.
    QVERIFY(!QFileInfo::exists(FRun->folder() + QStringLiteral("/cache")));

    // The kiosk session's check refuses the same switches with the same line, without a display.
    QProcess check;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    check.setProcessEnvironment(environment);
    check.setWorkingDirectory(FRun->folder());
    check.start(E2e::programPath(), QStringList{QStringLiteral("--quessel-check-settings")} + arguments);
    QVERIFY(check.waitForFinished(15000));
    QCOMPARE(check.exitStatus(), QProcess::NormalExit);
    QCOMPARE(check.exitCode(), 1);
    QCOMPARE(QString::fromLocal8Bit(check.readAllStandardError()).trimmed(), lines.first());
    QVERIFY(check.readAllStandardOutput().isEmpty());
  }
};

QTEST_GUILESS_MAIN(TestLockdownRuns)
#include "TestLockdownRuns.moc"
