// The real quessel as an unprivileged user keeps Chromium's sandbox: the login page loads, every
// renderer runs under seccomp in a user namespace other than the browser's, and a page's local
// time is the system's, whether TZ or /etc/localtime sets the zone, also after it changes.
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include "CdpClient.h"
#include "E2eEnvironment.h"
#include "FixtureServer.h"
#include "QuesselRun.h"
#include "UnprivilegedUser.h"

namespace {

const QString kLoginPath = QStringLiteral("/tulma/barex/Login.aspx");
const QString kSummerPath = QStringLiteral("/tulma/barex/Summer.aspx");
const QString kUser = QStringLiteral("quessel-sandbox");

// One instant in winter and one in summer (daylight saving time in the northern hemisphere).
const QDateTime kWinter(QDate(2026, 1, 15), QTime(12, 0), Qt::UTC);
const QDateTime kSummer(QDate(2026, 7, 15), QTime(12, 0), Qt::UTC);

// The login page was last modified in winter, the frame in it in summer: document.lastModified
// tells the page's local time of those instants as the renderer's C library computes it.
const QByteArray kLoginPage = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Portal</title></head>
<body><form method="post"><input name="user"><input type="password" name="password"></form>
<iframe src="Summer.aspx"></iframe></body></html>)";

constexpr int kStartMs = 45000;
constexpr int kSettleMs = 15000;

QByteArray httpDate(const QDateTime& instant) {
  return QLocale::c().toString(instant, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'")).toLatin1();
}

FixtureRoute modifiedAt(const QByteArray& body, const QDateTime& instant) {
  FixtureRoute route = FixtureRoute::html(body);
  route.headers.append({"Last-Modified", httpDate(instant)});
  return route;
}

QString statusField(qint64 pid, const QByteArray& name) {
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly)) return {};
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith(name + ':')) return QString::fromLatin1(line.mid(name.size() + 1)).trimmed();
  return {};
}

// "user:[<inode>]", the link's own text (Qt would resolve it into a path).
QString userNamespace(qint64 pid) {
  char target[64] = {};
  const QByteArray link = QStringLiteral("/proc/%1/ns/user").arg(pid).toLatin1();
  const ssize_t size = ::readlink(link.constData(), target, sizeof target - 1);
  return size > 0 ? QString::fromLatin1(target, size) : QString();
}

// What the page shows for the two instants: for each the Date offset and wall-clock time, then
// document.lastModified of the page (winter) and of its frame (summer).
QString pageClock() {
  return QStringLiteral(R"(
    [%1, %2].map(ms => { const d = new Date(ms); return `${d.getTimezoneOffset()} ${d.getHours()}:${d.getMinutes()}`; })
      .concat([document.lastModified, frames[0].document.lastModified]).join(' | '))")
      .arg(kWinter.toMSecsSinceEpoch())
      .arg(kSummer.toMSecsSinceEpoch());
}

// The same computed here for `zone`.
QString expectedClock(const QTimeZone& zone) {
  QStringList parts;
  for (const QDateTime& instant : {kWinter, kSummer}) {
    const QDateTime local = instant.toTimeZone(zone);
    parts << QStringLiteral("%1 %2:%3")
                 .arg(-zone.offsetFromUtc(instant) / 60)
                 .arg(local.time().hour())
                 .arg(local.time().minute());
  }
  for (const QDateTime& instant : {kWinter, kSummer})
    parts << instant.toTimeZone(zone).toString(QStringLiteral("MM/dd/yyyy HH:mm:ss"));
  return parts.join(QStringLiteral(" | "));
}

}  // namespace

class TestSandbox : public QObject {
  Q_OBJECT

 private:
  UnprivilegedUser FUser{kUser};
  FixtureServer FPortal;
  std::unique_ptr<QuesselRun> FRun;
  CdpClient FPage;

  // Starts quessel as the user in a fresh folder of its own, without --no-sandbox; `zoneSetup`
  // comes before the user's launcher (it ends by running what follows it).
  bool start(std::unique_ptr<QuesselRun>& run, const QString& name, QProcessEnvironment environment,
             const QStringList& zoneSetup = {}) {
    run = std::make_unique<QuesselRun>(name);
    run->mapHostsTo(FPortal.port());
    if (E2e::isRoot()) {
      if (!FUser.take(run->folder()) || !FUser.environmentFor(run->folder(), &environment)) {
        qWarning("%s", qPrintable(FUser.errorString()));
        return false;
      }
      // The build folder may lie where the user cannot reach (below /root): the program and its
      // engine library run from a copy in the run's folder, side by side as installed.
      const QString copy = E2e::copyProgramInto(run->folder() + QStringLiteral("/program"));
      if (copy.isEmpty()) return false;
      run->setProgram(copy);
      run->setLauncher(zoneSetup + FUser.launcher(), false);
    }
    run->setEnvironment(environment);
    if (!run->start()) {
      qWarning("%s", qPrintable(run->errorString()));
      return false;
    }
    return true;
  }

  // Attaches `page` to the run's login page once it has loaded, frame included.
  bool attachToLoadedPage(QuesselRun& run, CdpClient& page) {
    if (!run.waitForDevTools(kStartMs)) return false;
    if (!page.attachToPage([](const QString& url) { return QUrl(url).path() == kLoginPath; }, kStartMs)) return false;
    return page.waitFor(QStringLiteral("document.readyState == 'complete' && frames.length == 1 && "
                                       "frames[0].document.readyState == 'complete' && "
                                       "frames[0].location.pathname == '%1'").arg(kSummerPath),
                        true, kSettleMs);
  }

  static QString diagnosis(const QuesselRun& run, const CdpClient& page) {
    return QStringLiteral("%1 %2\n--- quessel output ---\n%3").arg(run.errorString(), page.errorString(), run.output());
  }

 private slots:
  void initTestCase() {
    const QString problem = E2e::displayProblem();
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    if (E2e::isRoot()) QVERIFY2(FUser.ensure(), qPrintable(FUser.errorString()));
    QVERIFY2(FPortal.listen(), qPrintable(FPortal.errorString()));
    FPortal.route(kLoginPath, modifiedAt(kLoginPage, kWinter));
    FPortal.route(kSummerPath, modifiedAt("<!DOCTYPE html><title>Summer</title>", kSummer));
    QVERIFY(start(FRun, QStringLiteral("sandbox"), QProcessEnvironment::systemEnvironment()));
  }

  void loginPageLoads() {
    QVERIFY2(attachToLoadedPage(*FRun, FPage), qPrintable(diagnosis(*FRun, FPage)));
    const QList<FixtureRequest> requests = FPortal.requestsFor(kLoginPath);
    QVERIFY(!requests.isEmpty());
    QCOMPARE(requests.first().method, QByteArray("GET"));
    QCOMPARE(QString::fromLatin1(requests.first().host), E2e::portalHost());
  }

  // Every renderer (a zygote-born leaf) is confined.
  void renderersAreConfined() {
    QVERIFY2(FRun->isRunning(), qPrintable(FRun->output()));
    const QString program = QFileInfo(FRun->program()).canonicalFilePath();
    const QList<ProcessInfo> processes = FRun->processes();
    qint64 browser = 0;
    QString listing;
    for (const ProcessInfo& process : processes) {
      listing += QStringLiteral("\n%1 (parent %2) Seccomp %3 %4 %5 %6")
                     .arg(process.pid).arg(process.parent)
                     .arg(statusField(process.pid, "Seccomp"), userNamespace(process.pid), process.executable,
                          process.arguments.join(u' '));
      if (process.executable != program) continue;
      if (process.arguments.filter(QStringLiteral("--type=")).isEmpty()) browser = process.pid;
    }
    QVERIFY2(browser, qPrintable("no browser process" + listing));
    int renderers = 0;
    for (const ProcessInfo& process : FRun->renderers()) {
      ++renderers;
      QVERIFY2(statusField(process.pid, "Seccomp") == u"2", qPrintable(listing));
      QVERIFY2(!userNamespace(process.pid).isEmpty() && userNamespace(process.pid) != userNamespace(browser),
               qPrintable(listing));
    }
    QVERIFY2(renderers >= 1, qPrintable("no renderer" + listing));
  }

  void pageLocalTimeIsTheSystems_data() {
    QTest::addColumn<QString>("setting");     // "TZ" or "/etc/localtime"
    QTest::addColumn<QString>("startZone");
    QTest::addColumn<QString>("zone");        // the zone by the time the page is read
    QTest::newRow("TZ America/New_York") << "TZ" << "America/New_York" << "America/New_York";
    QTest::newRow("TZ Asia/Kolkata") << "TZ" << "Asia/Kolkata" << "Asia/Kolkata";
    QTest::newRow("/etc/localtime Asia/Kolkata") << "/etc/localtime" << "Asia/Kolkata" << "Asia/Kolkata";
    QTest::newRow("/etc/localtime Asia/Kolkata, then America/New_York")
        << "/etc/localtime" << "Asia/Kolkata" << "America/New_York";
  }
  void pageLocalTimeIsTheSystems() {
    QFETCH(QString, setting);
    QFETCH(QString, startZone);
    QFETCH(QString, zone);
    FRun.reset();  // one run at a time: they share the DevTools port
    QTemporaryDir overlay;  // root's, outside the user's reach; outlives the run
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QStringList zoneSetup;
    std::unique_ptr<QuesselRun> run;
    if (setting == u"TZ") {
      environment.insert(QStringLiteral("TZ"), startZone);
    } else {
      if (!E2e::isRoot()) QSKIP("setting /etc/localtime for one run needs root (a mount namespace)");
      environment.remove(QStringLiteral("TZ"));
      // The run's own mount namespace sees /etc through an overlay whose localtime links to the
      // zone, as a system set to that zone has it (the link's name names the zone, too).
      zoneSetup = QStringList{QStringLiteral("unshare"), QStringLiteral("-m"), QStringLiteral("--propagation"),
                              QStringLiteral("private"), QStringLiteral("sh"), QStringLiteral("-c"),
                              QStringLiteral(R"(set -e
mkdir -p "$1/upper" "$1/work"
mount -t overlay overlay -o "lowerdir=/etc,upperdir=$1/upper,workdir=$1/work" /etc
ln -sfn "/usr/share/zoneinfo/$2" /etc/localtime
shift 2
exec "$@")"),
                              QStringLiteral("sh")};
    }
    if (setting != u"TZ") zoneSetup << overlay.path() << startZone;
    QVERIFY(start(run, QStringLiteral("sandbox-zone"), environment, zoneSetup));
    CdpClient page;
    QVERIFY2(attachToLoadedPage(*run, page), qPrintable(diagnosis(*run, page)));

    if (zone != startZone) {
      QProcess relink;
      relink.setProcessChannelMode(QProcess::MergedChannels);
      relink.start(QStringLiteral("nsenter"),
                   {QStringLiteral("--mount=/proc/%1/ns/mnt").arg(run->pid()), QStringLiteral("ln"), QStringLiteral("-sfn"),
                    QStringLiteral("/usr/share/zoneinfo/") + zone, QStringLiteral("/etc/localtime")});
      QVERIFY(relink.waitForFinished(10000));
      QVERIFY2(relink.exitCode() == 0, relink.readAll().constData());
    }
    const QString expected = expectedClock(QTimeZone(zone.toLatin1()));
    QString shown;
    // A change reaches the page once the browser has noticed it.
    (void)QTest::qWaitFor(
        [&] {
          shown = page.evaluate(pageClock()).value_or(QJsonValue(page.errorString())).toString();
          return shown == expected;
        },
        zone == startZone ? 0 : kSettleMs);
    QCOMPARE(shown, expected);
  }
};

QTEST_GUILESS_MAIN(TestSandbox)
#include "TestSandbox.moc"
