#include "QuesselRun.h"

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <QFile>
#include <QSet>
#include <QTest>

#include "CdpClient.h"
#include "ListeningSockets.h"

namespace {
constexpr quint16 kDevToolsPort = CdpClient::kPort;
}  // namespace

QuesselRun::QuesselRun(const QString& name) : FFolder(name), FProcess(std::make_unique<QProcess>()) {}

QuesselRun::~QuesselRun() { kill(); }

QStringList QuesselRun::arguments() const {
  QStringList arguments;
  if (FPort) arguments << E2e::hostResolverRules(FPort);
  if (FAsRoot) arguments << QStringLiteral("--no-sandbox");
  return arguments + FExtraArguments;
}

bool QuesselRun::start() {
  // A run still ending (or another program) may hold the port; the engine would then serve no
  // DevTools protocol and the tests would talk to the other program. Any listener counts: one in
  // a Debian root has no process this one can see.
  if (FWaitForPort &&
      !QTest::qWaitFor([] { return ListeningSockets::addresses(kDevToolsPort).isEmpty(); }, 60000)) {
    FError = QStringLiteral("TCP port %1 stays taken by %2").arg(kDevToolsPort).arg(portOwners());
    return false;
  }
  if (FLauncher.isEmpty()) {
    FProcess->setProgram(FProgram);
    FProcess->setArguments(arguments());
  } else {
    FProcess->setProgram(FLauncher.first());
    FProcess->setArguments(FLauncher.mid(1) + QStringList{FProgram} + arguments());
  }
  FProcess->setWorkingDirectory(folder());
  FProcess->setStandardInputFile(QProcess::nullDevice());
  FProcess->setStandardOutputFile(FFolder.filePath(QStringLiteral("quessel.log")));
  FProcess->setStandardErrorFile(FFolder.filePath(QStringLiteral("quessel.log")), QIODevice::Append);
  // A session of its own: the run's processes are found, and ended, as one group. Should the
  // test itself die (a CTest timeout), the program goes with it and frees the DevTools port.
  FProcess->setChildProcessModifier([] {
    ::setsid();
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  });
  QObject::connect(FProcess.get(), &QProcess::finished, [this] { FEndedAfterMs = FClock.elapsed(); });
  FClock.start();
  FProcess->start();
  if (!FProcess->waitForStarted(10000)) {
    FError = FProcess->errorString();
    return false;
  }
  FPid = FProcess->processId();
  return true;
}

bool QuesselRun::isRunning() const { return FProcess->state() != QProcess::NotRunning; }

bool QuesselRun::waitForExit(int timeoutMs) {
  return QTest::qWaitFor([this] { return !isRunning(); }, timeoutMs);
}

QString QuesselRun::portOwners() {
  QStringList owners;
  for (const qint64 pid : ListeningSockets::owners(kDevToolsPort)) {
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (cmdline.open(QIODevice::ReadOnly))
      owners << QStringLiteral("%1 (%2)").arg(pid).arg(QString::fromLocal8Bit(cmdline.readAll().replace('\0', ' ')).trimmed());
  }
  if (!owners.isEmpty()) return owners.join(QStringLiteral(", "));
  return ListeningSockets::addresses(kDevToolsPort).isEmpty()
             ? QStringLiteral("nobody")
             : QStringLiteral("a process of another PID namespace (a Debian root?)");
}

bool QuesselRun::waitForDevTools(int timeoutMs) {
  FError.clear();
  const bool served = QTest::qWaitFor(
      [this] {
        const QList<qint64> owners = ListeningSockets::owners(kDevToolsPort);
        for (const ProcessInfo& process : processes())
          if (owners.contains(process.pid)) return true;
        return !isRunning();
      },
      timeoutMs) &&
                      isRunning();
  if (!served)
    FError = QStringLiteral("the run serves no DevTools protocol; port %1 is held by %2")
                 .arg(kDevToolsPort)
                 .arg(portOwners());
  return served;
}

QList<ProcessInfo> QuesselRun::processes() const {
  if (!FPid) return {};
  QList<ProcessInfo> run = ProcessInfo::runOf(FPid);
  // The leader's own entry lingers as a zombie until QProcess reaps it.
  if (!isRunning()) run.removeIf([this](const ProcessInfo& process) { return process.pid == FPid; });
  return run;
}

QList<ProcessInfo> QuesselRun::renderers() const {
  const QList<ProcessInfo> run = processes();
  QSet<qint64> zygotes, parents;
  for (const ProcessInfo& process : run) {
    parents << process.parent;
    if (process.arguments.contains(QStringLiteral("--type=zygote"))) zygotes << process.pid;
  }
  QList<ProcessInfo> renderers;
  for (const ProcessInfo& process : run)
    if (zygotes.contains(process.parent) && !parents.contains(process.pid)) renderers << process;
  return renderers;
}

QString QuesselRun::output() const {
  QFile log(FFolder.filePath(QStringLiteral("quessel.log")));
  if (!log.open(QIODevice::ReadOnly)) return {};
  return QString::fromLocal8Bit(log.readAll().right(8000));
}

void QuesselRun::kill() {
  if (!FPid) return;
  auto signalAll = [this](int signal) {
    ::kill(-pid_t(FPid), signal);  // the session's process group
    for (const ProcessInfo& process : processes()) ::kill(pid_t(process.pid), signal);
  };
  if (isRunning() || !processes().isEmpty()) {
    signalAll(SIGTERM);
    if (!QTest::qWaitFor([this] { return !isRunning() && processes().isEmpty(); }, 3000)) {
      signalAll(SIGKILL);
      (void)QTest::qWaitFor([this] { return !isRunning() && processes().isEmpty(); }, 5000);
    }
  }
  FProcess->waitForFinished(1000);
}
