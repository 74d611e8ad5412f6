// The real quessel when the portal cannot be reached or does not answer. Quessel's own page takes the place of the
// one that failed, in the window or in the pop-up that asked for it, and tries again on its
// schedule; once the portal answers the page the user was going to comes (the login page after
// a form: a form is never sent twice); stderr has one line when the outage starts and one when
// it ends. A page engine killed on a form's answer brings the login page, not the form again.
#include <signal.h>

#include <algorithm>

#include <QFile>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include "CdpClient.h"
#include "E2eEnvironment.h"
#include "FixtureServer.h"
#include "PortalRunTest.h"
#include "QuesselRun.h"

namespace {

const QString kLoginPath = QStringLiteral("/tulma/barex/Login.aspx");
const QString kResultsPath = QStringLiteral("/tulma/barex/Results.aspx");
const QString kSubmitPath = QStringLiteral("/tulma/barex/Submit.aspx");
const QString kPopupPath = QStringLiteral("/tulma/barex/Popup.aspx");
const QString kRetryUrl = QStringLiteral("source://retry");

const QByteArray kLoginPage = R"(<!DOCTYPE html><html><head><meta charset="utf-8"><title>Login</title></head>
<body><form method="post" action="/tulma/barex/Submit.aspx"><input name="user" value="candidate">
<input type="submit" value="Sign in"></form></body></html>)";
const QByteArray kPage = R"(<!DOCTYPE html><html><head><meta charset="utf-8"><title>Portal</title></head>
<body><p>Portal page</p></body></html>)";

constexpr int kSettleMs = 20000;
const QString kOutageStarts = QStringLiteral(" cannot be reached (");
const QString kOutageEnds = QStringLiteral(" can be reached again");

int CountLinesWith(const QString& text, const QString& part) {
  int n = 0;
  for (const QString& line : text.split(u'\n'))
    if (line.startsWith(u"Quessel: ") && line.contains(part)) ++n;
  return n;
}

// Answers every request with a broken answer, then hangs up. (Bytes that do not even start like
// HTTP would be an old-style answer to Chromium on the portal's port 80, and a download; headers
// broken off are taken as whole.)
class GarbageServer : public QTcpServer {
 public:
  QByteArray Answer;
  int Connections = 0;

  GarbageServer() {
    connect(this, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* socket = nextPendingConnection()) {
        ++Connections;
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
          socket->readAll();
          socket->write(Answer);
          socket->disconnectFromHost();
        });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      }
    });
  }
};

// The proportional set size of the processes' own memory (anonymous and shared memory), in KiB:
// each page counted once, split among the processes of the run that share it. Pages of files
// are left out: how a library's pages split depends on what else runs the same engine (another
// test, side by side), not on this run.
qint64 PssKiB(const QList<ProcessInfo>& processes) {
  static const QRegularExpression own(QStringLiteral("^Pss_(?:Anon|Shmem):\\s+(\\d+) kB"),
                                      QRegularExpression::MultilineOption);
  qint64 total = 0;
  for (const ProcessInfo& process : processes) {
    QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(process.pid));
    if (!rollup.open(QIODevice::ReadOnly)) continue;
    const QString text = QString::fromLatin1(rollup.readAll());
    for (auto match = own.globalMatch(text); match.hasNext();) total += match.next().captured(1).toLongLong();
  }
  return total;
}

}  // namespace

class TestNetwork : public PortalRunTest {
  Q_OBJECT

 private:
  CdpClient FPage;
  quint16 FPort = 0;
  GarbageServer FGarbage;

  int requests(const QString& path, const QByteArray& method = "GET") const {
    int n = 0;
    for (const FixtureRequest& request : FPortal.requestsFor(path)) n += request.method == method;
    return n;
  }
  QString diagnosis() const { return FRun ? QStringLiteral("\n--- quessel output ---\n") + FRun->output() : QString(); }

  // What the first page shows, for failure messages.
  QString shownText() {
    CdpClient any;
    if (!any.attachToPage([](const QString&) { return true; }, 2000)) return any.errorString();
    const std::optional<QJsonValue> text = any.evaluate(QStringLiteral("document.body.innerText"));
    return text ? QStringLiteral("\n--- page ---\n") + text->toString() : any.errorString();
  }

  // The page's own document, loaded: the target lists the address while its load is under way,
  // and the empty document before it is already complete.
  bool pageShown(const QString& path, QString* why) {
    if (!FPage.attachToPage([&](const QString& url) { return QUrl(url).path() == path; }, kSettleMs) ||
        !FPage.waitFor(QStringLiteral("location.pathname === '%1' && document.readyState === 'complete'").arg(path),
                       true, kSettleMs)) {
      *why = QStringLiteral("page %1 not shown: %2").arg(path, FPage.errorString());
      return false;
    }
    return true;
  }
  // The portal's port refuses, answers garbage, or the page never gets an answer (the
  // connection is taken and nothing comes back, as from a black hole).
  bool takeDown(const QString& how) {
    if (how == u"silent") {
      FixtureRoute never = FixtureRoute::html(kPage);
      never.delayMs = -1;
      FPortal.route(kResultsPath, never);
      return true;
    }
    FPortal.close();
    if (how == u"refuse") return true;
    FGarbage.Answer = how == u"garbage" ? QByteArray("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n"
                                                   "Transfer-Encoding: chunked\r\n\r\nzz\x01\xff\r\n")
                                        : QByteArray("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n"
                                                     "Content-Length: 5000\r\n\r\n<!DOCTYPE html><p>cut");
    return FGarbage.listen(QHostAddress::LocalHost, FPort);
  }
  bool bringUp() {
    FGarbage.close();
    FPortal.route(kResultsPath, FixtureRoute::html(kPage));
    return FPortal.port() || FPortal.listen(FPort);
  }

  // Quessel's page in place of the one that failed; the caption stays.
  void checkRetryPage(int windows) {
    CdpClient retry;
    QVERIFY2(retry.attachToPage([](const QString& url) { return url == kRetryUrl; }, kSettleMs),
             qPrintable(retry.errorString() + shownText() + diagnosis()));
    QVERIFY2(retry.waitFor(QStringLiteral("document.body.innerText.includes('cannot be reached right now') && "
                                          "document.getElementById('now').textContent === 'Try now' && "
                                          "/Trying again/.test(document.body.innerText)"),
                           true, kSettleMs),
             qPrintable(retry.errorString()));
    QVERIFY2(QTest::qWaitFor([&] { return windowsOf(*FRun).size() == windows; }, kSettleMs), qPrintable(diagnosis()));
    if (windows == 1) QCOMPARE(FDisplay.title(windowsOf(*FRun).first()), QStringLiteral("Quessel"));
    // Tries at 1 and 3 s fail without another line.
    QTest::qWait(3500);
    QVERIFY2(FRun->isRunning(), qPrintable(diagnosis()));
    QCOMPARE(CountLinesWith(FRun->output(), kOutageStarts), 1);
  }

 private slots:
  void initTestCase() {
    QString error;
    QVERIFY2(prepareStage(&error), qPrintable(error));
    FPort = FPortal.port();
    FPortal.route(kLoginPath, FixtureRoute::html(kLoginPage));
    FPortal.route(kResultsPath, FixtureRoute::html(kPage));
    FPortal.route(kSubmitPath, FixtureRoute::html(kPage));
    FPortal.route(kPopupPath, FixtureRoute::html(kPage));
  }

  void cleanup() {
    if (FRun) FRun->kill();
    FRun.reset();
    QVERIFY(bringUp());
    FPortal.clearLog();
  }

  void outage_data() {
    QTest::addColumn<QString>("down");     // "start": before the program starts; "session": on the login page
    QTest::addColumn<QString>("how");      // "refuse", "garbage", "cut" (mid-page) or "silent"
    QTest::addColumn<QString>("action");   // script run in the login page once the portal is down
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("windows");      // the program's windows while the portal is down
    QTest::addColumn<QString>("retried");  // asked for by GET once the portal is back; empty: never back
    const QString noAction;
    QTest::newRow("portal down at start, up later") << "start" << "refuse" << noAction << QStringList() << 1 << kLoginPath;
    QTest::newRow("connection refused mid-session")
        << "session" << "refuse" << QStringLiteral("location.href = '%1'").arg(kResultsPath) << QStringList() << 1
        << kResultsPath;
    QTest::newRow("an answer that makes no sense")
        << "session" << "garbage" << QStringLiteral("location.href = '%1'").arg(kResultsPath) << QStringList() << 1
        << kResultsPath;
    QTest::newRow("an answer cut off mid-page")
        << "session" << "cut" << QStringLiteral("location.href = '%1'").arg(kResultsPath) << QStringList() << 1
        << kResultsPath;
    QTest::newRow("a page that never gets an answer")
        << "session" << "silent" << QStringLiteral("location.href = '%1'").arg(kResultsPath) << QStringList() << 1
        << kResultsPath;
    QTest::newRow("a form's POST to a portal that is down")
        << "session" << "refuse" << QStringLiteral("document.forms[0].submit()") << QStringList() << 1 << kLoginPath;
    QTest::newRow("pop-up whose target is down")
        << "session" << "refuse"
        << QStringLiteral("window.open('%1', '_blank', 'width=400,height=300'), 1").arg(kPopupPath) << QStringList()
        << 2 << kPopupPath;
    QTest::newRow("name that does not resolve")
        << "start" << "refuse" << noAction
        << QStringList{QStringLiteral("--host-resolver-rules=MAP %1 ~NOTFOUND").arg(E2e::portalHost())} << 1
        << QString();
  }
  void outage() {
    QFETCH(QString, down);
    QFETCH(QString, how);
    QFETCH(QString, action);
    QFETCH(QStringList, arguments);
    QFETCH(int, windows);
    QFETCH(QString, retried);

    if (down == u"start") QVERIFY(takeDown(how));
    FRun = std::make_unique<QuesselRun>(QStringLiteral("network"));
    FRun->mapHostsTo(FPort);
    FRun->addArguments(arguments);
    QVERIFY2(FRun->start(), qPrintable(FRun->errorString()));
    QString why;
    if (down == u"session") {
      QVERIFY2(pageShown(kLoginPath, &why), qPrintable(why + diagnosis()));
      QVERIFY(takeDown(how));
      QVERIFY2(FPage.evaluate(action), qPrintable(FPage.errorString()));
    }

    if (how == u"silent") {
      // Given up after a while; the portal answers again before the first try (1 s later),
      // which would otherwise wait as long again.
      QVERIFY2(QTest::qWaitFor([&] { return CountLinesWith(FRun->output(), kOutageStarts) == 1; }, 45000),
               qPrintable(diagnosis()));
      QVERIFY(FRun->output().contains(QStringLiteral("cannot be reached (no answer)")));
    } else {
      checkRetryPage(windows);
    }
    if (QTest::currentTestFailed()) return;
    if (retried.isEmpty()) return;

    const int posts = requests(kSubmitPath, "POST");
    const int before = requests(retried);
    QVERIFY(bringUp());
    // The next try (7 s after the failure) finds it.
    QVERIFY2(QTest::qWaitFor([&] { return requests(retried) > before; }, kSettleMs),
             qPrintable(QStringLiteral("%1 was not asked for again").arg(retried) + diagnosis()));
    QVERIFY2(pageShown(retried, &why), qPrintable(why + diagnosis()));
    QCOMPARE(requests(kSubmitPath, "POST"), posts);  // never a form again
    QCOMPARE(requests(kSubmitPath, "GET"), 0);
    QVERIFY2(QTest::qWaitFor([&] { return CountLinesWith(FRun->output(), kOutageEnds) == 1; }, kSettleMs),
             qPrintable(diagnosis()));
    QCOMPARE(CountLinesWith(FRun->output(), kOutageStarts), 1);
    QCOMPARE(windowsOf(*FRun).size(), windows);  // a pop-up does not close for it
  }

  // The page engine killed on a form's answer: the login page comes, and the fixture saw the
  // form once.
  void killedOnAFormsAnswerSendsNoFormAgain() {
    FRun = std::make_unique<QuesselRun>(QStringLiteral("network-kill"));
    FRun->mapHostsTo(FPort);
    QVERIFY2(FRun->start(), qPrintable(FRun->errorString()));
    QString why;
    QVERIFY2(pageShown(kLoginPath, &why), qPrintable(why + diagnosis()));
    QVERIFY(FPage.evaluate(QStringLiteral("document.forms[0].submit()")));
    QVERIFY2(pageShown(kSubmitPath, &why), qPrintable(why + diagnosis()));
    QCOMPARE(requests(kSubmitPath, "POST"), 1);
    const int logins = requests(kLoginPath);
    int killed = 0;
    for (const ProcessInfo& process : FRun->renderers()) killed += ::kill(pid_t(process.pid), SIGKILL) == 0;
    QVERIFY2(killed > 0, qPrintable(QStringLiteral("no renderer") + diagnosis()));
    QVERIFY2(QTest::qWaitFor([&] { return requests(kLoginPath) > logins; }, kSettleMs),
             qPrintable(QStringLiteral("the login page did not come") + diagnosis()));
    QVERIFY2(pageShown(kLoginPath, &why), qPrintable(why + diagnosis()));
    QTest::qWait(1000);
    QCOMPARE(requests(kSubmitPath, "POST"), 1);
    QCOMPARE(CountLinesWith(FRun->output(), QStringLiteral("the page was a form's answer, loading the login page")), 1);
  }

  // An outage that lasts: 150 tries ("Try now" asks for each at once; the schedule would take 75
  // minutes) leave the run's memory and processes where they were after the first ones. Each
  // try reaches the portal's port, which answers garbage.
  void longOutageKeepsMemoryFlat() {
    QVERIFY(takeDown(QStringLiteral("garbage")));
    FRun = std::make_unique<QuesselRun>(QStringLiteral("network-long"));
    FRun->mapHostsTo(FPort);
    QVERIFY2(FRun->start(), qPrintable(FRun->errorString()));
    CdpClient retry;
    QVERIFY2(retry.attachToPage([](const QString& url) { return url == kRetryUrl; }, kSettleMs),
             qPrintable(retry.errorString() + diagnosis()));
    const auto tries = [&](int count) {
      for (int i = 0; i < count; ++i) {
        // Each try ends on a new retry page: the mark set on this one is gone there.
        if (!retry.evaluate(QStringLiteral("window.mark = 1; document.getElementById('now').click(); 1")) ||
            !retry.waitFor(QStringLiteral("location.href === '%1' && window.mark === undefined && "
                                          "document.readyState === 'complete'").arg(kRetryUrl),
                           true, kSettleMs)) {
          const std::optional<QJsonValue> state = retry.evaluate(QStringLiteral("[location.href, window.mark, document.readyState].join(' ')"));
          qWarning().noquote() << "try" << i << retry.errorString() << (state ? state->toString() : QString());
          return false;
        }
      }
      return true;
    };
    // The least of a few readings: the engine's heaps breathe by tens of MiB from one second to
    // the next.
    const auto settledPss = [&] {
      qint64 least = 0;
      for (int i = 0; i < 4; ++i) {
        QTest::qWait(1000);
        const qint64 now = PssKiB(FRun->processes());
        least = i == 0 ? now : std::min(least, now);
      }
      return least;
    };
    // Which process holds what, for the message.
    const auto eachProcess = [&] {
      QStringList each;
      for (const ProcessInfo& process : FRun->processes())
        each << QStringLiteral("%1 %2 KiB").arg(process.arguments.filter(QStringLiteral("--type=")).value(0, QStringLiteral("browser")))
                    .arg(PssKiB({process}));
      return each.join(QStringLiteral(", "));
    };
    QVERIFY2(tries(20), qPrintable(diagnosis()));
    QVERIFY2(FGarbage.Connections >= 20, qPrintable(QString::number(FGarbage.Connections)));
    const qint64 earlyPss = settledPss();
    const QList<ProcessInfo> early = FRun->processes();
    const QString earlyEach = eachProcess();
    QVERIFY2(tries(150), qPrintable(diagnosis()));
    QVERIFY2(FGarbage.Connections >= 170, qPrintable(QString::number(FGarbage.Connections)));
    const qint64 latePss = settledPss();
    // Counted once the last try has settled: a page engine that the last navigation left
    // behind takes a moment to end, one kept per try would stay.
    QList<ProcessInfo> late;
    QTest::qWaitFor([&] { late = FRun->processes(); return late.size() <= early.size(); }, kSettleMs);
    qInfo("PSS of the run's own memory after 20 tries %lld KiB, after 170 %lld KiB; processes %lld -> %lld", earlyPss, latePss,
          qint64(early.size()), qint64(late.size()));
    qInfo().noquote() << "  each process after 20:" << earlyEach << "\n   after 170:" << eachProcess();
    QVERIFY(late.size() <= early.size());
    // The engine's caches still grow here, as over any hundred navigations: by 10 to 55 MiB in
    // runs on a busy machine; a page or a process kept per try would add hundreds of MiB.
    constexpr qint64 kCacheGrowthKiB = 100 * 1024;
    QVERIFY2(latePss < earlyPss + kCacheGrowthKiB, qPrintable(QStringLiteral("%1 -> %2 KiB").arg(earlyPss).arg(latePss)));
    QVERIFY(FRun->isRunning());
    QCOMPARE(CountLinesWith(FRun->output(), kOutageStarts), 1);
  }

  void cleanupTestCase() { FRun.reset(); }
};

QTEST_GUILESS_MAIN(TestNetwork)
#include "TestNetwork.moc"
