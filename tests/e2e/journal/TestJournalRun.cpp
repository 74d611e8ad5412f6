// The real quessel, locked down, with a journal of its own: run through private-journal.sh, the
// test binds the journal's socket itself (writable by the kiosk's user, as journald's is) and,
// as root, runs Quessel as an unprivileged user. A candidate types an answer into the portal's
// field and sends it to a host that is not allowed; the page's renderer is killed; SIGTERM ends
// Quessel. Each of those events reaches the journal as one entry with its name and fields as
// deployment.md's table of events has them, its message the stderr line, and the typed answer
// in none. Without a journal (no socket, or one nobody reads any more) Quessel runs and logs the
// same lines.
#include <signal.h>

#include <algorithm>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>
#include <QUrl>

#include "E2eEnvironment.h"
#include "JournalSocket.h"
#include "PortalRunTest.h"
#include "QuesselRun.h"
#include "UnprivilegedUser.h"

namespace {

const QString kLoginPath = QStringLiteral("/tulma/barex/Login.aspx");
const QString kReportPath = QStringLiteral("/report");
const QString kSocket = QStringLiteral("/run/systemd/journal/socket");
const QString kUser = QStringLiteral("quessel-kiosk");
const QString kElsewhere = QStringLiteral("elsewhere.example");
// What the candidate types: in the refused address's query, never in the log.
const QString kAnswer = QStringLiteral("candidate-answer-4711");
constexpr int kStartMs = 45000;
constexpr int kSettleMs = 15000;

// The answer's field fills the top of the window; Return sends the form to a host the lock-down
// does not allow. The page tells the portal when it has loaded and when the answer is typed.
// (No raw string: moc loses the class after one with an address in it.)
const QByteArray kLoginPage =
    "<!DOCTYPE html><html><head><meta charset='utf-8'><title>Portal</title></head>\n"
    "<body style='margin:0'><form action='http://elsewhere.example/answer' method='get'>\n"
    "<input name='answer' id='answer' autocomplete='off' autofocus\n"
    " style='position:fixed;left:0;top:0;width:600px;height:120px;font-size:32px'></form>\n"
    "<script>\n"
    "onload = () => fetch('/report?loaded=1');\n"
    "answer.addEventListener('input', () => { if (answer.value === 'candidate-answer-4711') fetch('/report?typed=1'); });\n"
    "</script></body></html>";

using Documented = QMap<QByteArray, QMap<QByteArray, QStringList>>;  // event: field: its values (none: any)

// deployment.md's table of events: each event's fields and, where it names them, their values.
Documented DocumentedEvents(QString* error) {
  QFile file(QStringLiteral(QUESSEL_DEPLOYMENT_DOC));
  if (!file.open(QIODevice::ReadOnly)) return *error = file.fileName() + QStringLiteral(": ") + file.errorString(), Documented();
  static const QRegularExpression quoted(QStringLiteral("`([^`]+)`"));
  Documented events;
  bool inTable = false;
  for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
    if (line.startsWith(u"| Event | Fields |")) {
      inTable = true;
      continue;
    }
    if (!inTable) continue;
    if (!line.startsWith(u'|')) break;
    const QStringList cells = line.split(u'|');
    if (cells.size() < 4 || cells[1].trimmed().startsWith(u"---")) continue;
    // "`NAME` (`value`, `value`), `NAME` (a word)": split at the commas outside parentheses.
    QMap<QByteArray, QStringList> fields;
    QStringList items{QString()};
    int depth = 0;
    for (const QChar c : cells[2]) {
      depth += c == u'(' ? 1 : c == u')' ? -1 : 0;
      if (c == u',' && depth == 0)
        items << QString();
      else
        items.last() += c;
    }
    for (const QString& item : items) {
      QStringList names;
      for (const QRegularExpressionMatch& match : quoted.globalMatch(item)) names << match.captured(1);
      if (names.isEmpty()) continue;
      fields.insert(names.takeFirst().toLatin1(), names);
    }
    for (const QRegularExpressionMatch& match : quoted.globalMatch(cells[1])) events.insert(match.captured(1).toLatin1(), fields);
  }
  if (events.isEmpty()) *error = file.fileName() + QStringLiteral(": no table of events");
  return events;
}

// Root of the machine, not of a user namespace (where no account can be made).
bool IsMachineRoot() {
  QFile map(QStringLiteral("/proc/self/uid_map"));
  return E2e::isRoot() && map.open(QIODevice::ReadOnly) &&
         map.readAll().simplified() == QByteArray("0 0 4294967295");
}

bool Xdotool(const QStringList& arguments) {
  QProcess xdotool;
  xdotool.start(QStringLiteral("xdotool"), arguments);
  return xdotool.waitForFinished(5000) && xdotool.exitCode() == 0;
}

// An event as the journal should have it: its stderr line and its fields.
struct Expected {
  QByteArray name;
  QString line;
  JournalSocket::Entry fields;  // QUESSEL_<FIELD>
  QByteArray priority;
};

QString Described(const JournalSocket::Entry& entry) {
  QString text;
  for (auto it = entry.cbegin(); it != entry.cend(); ++it) text += QString::fromUtf8("\n  " + it.key() + '=' + it.value());
  return text;
}

}  // namespace

class TestJournalRun : public PortalRunTest {
  Q_OBJECT

 private:
  UnprivilegedUser FUser{kUser};
  bool FAsUser = false;
  Documented FDocumented;

  int reports(const QString& query) const {
    int count = 0;
    for (const FixtureRequest& request : FPortal.requestsFor(kReportPath)) count += request.query == query;
    return count;
  }
  QString diagnosis() const { return FRun ? QStringLiteral("\n--- quessel output ---\n") + FRun->output() : QString(); }

  // The browser process: the program without a --type= of Chromium's helpers.
  qint64 browserPid() const {
    const QString program = QFileInfo(FRun->program()).canonicalFilePath();
    for (const ProcessInfo& process : FRun->processes())
      if (process.executable == program &&
          std::none_of(process.arguments.cbegin(), process.arguments.cend(),
                       [](const QString& argument) { return argument.startsWith(u"--type="); }))
        return process.pid;
    return 0;
  }

  bool start() {
    FRun = std::make_unique<QuesselRun>(QStringLiteral("journal"));
    FRun->mapHostsTo(FPortal.port());
    FRun->addArguments({QStringLiteral("--quessel-lockdown")});
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (FAsUser) {
      // The kiosk's user, with Chromium's sandbox; the build folder may lie where it cannot
      // reach, so it runs a copy.
      if (!FUser.take(FRun->folder()) || !FUser.environmentFor(FRun->folder(), &environment)) {
        qWarning("%s", qPrintable(FUser.errorString()));
        return false;
      }
      const QString copy = E2e::copyProgramInto(FRun->folder() + QStringLiteral("/program"));
      if (copy.isEmpty()) return false;
      FRun->setProgram(copy);
      FRun->setLauncher(FUser.launcher(), false);
    }
    FRun->setEnvironment(environment);
    if (!FRun->start()) {
      qWarning("%s", qPrintable(FRun->errorString()));
      return false;
    }
    return true;
  }

 private slots:
  void initTestCase() {
    // Anywhere else Quessel would write into the machine's journal.
    if (qEnvironmentVariableIsEmpty("QUESSEL_PRIVATE_JOURNAL"))
      QSKIP("needs a journal folder of its own: run through private-journal.sh");
    QString problem;
    QVERIFY2(prepareStage(&problem), qPrintable(problem));
    FDocumented = DocumentedEvents(&problem);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    FAsUser = IsMachineRoot();
    if (FAsUser) QVERIFY2(FUser.ensure(), qPrintable(FUser.errorString()));
    FPortal.route(kLoginPath, FixtureRoute::html(kLoginPage));
    FPortal.route(kReportPath, FixtureRoute::html("ok"));
  }

  void cleanup() {
    FRun.reset();
    QFile::remove(kSocket);
  }

  // journal: a socket the test reads; none: no socket at all; gone: the socket's file of a
  // journal that no longer reads it.
  void eventsReachTheJournal_data() {
    QTest::addColumn<QString>("journal");
    QTest::newRow("a journal") << "reads";
    QTest::newRow("no journal") << "none";
    QTest::newRow("a journal that has gone") << "gone";
  }
  void eventsReachTheJournal() {
    QFETCH(QString, journal);
    JournalSocket socket;
    QFile::remove(kSocket);
    if (journal != u"none") QVERIFY2(socket.bind(kSocket), qPrintable(socket.errorString()));
    if (journal == u"gone") socket.close();

    FPortal.clearLog();
    QVERIFY(start());
    QVERIFY2(QTest::qWaitFor([&] { return reports(QStringLiteral("loaded=1")) == 1; }, kStartMs), qPrintable(diagnosis()));

    // Typed as a candidate types: through the X server into the field; Return sends it.
    QVERIFY2(QTest::qWaitFor([&] { return Xdotool({QStringLiteral("mousemove"), QStringLiteral("100"), QStringLiteral("60")}) &&
                                          Xdotool({QStringLiteral("click"), QStringLiteral("1")}) &&
                                          Xdotool({QStringLiteral("key"), QStringLiteral("ctrl+a")}) &&
                                          Xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), kAnswer}) &&
                                          QTest::qWaitFor([&] { return reports(QStringLiteral("typed=1")) > 0; }, 5000); },
                            kSettleMs * 2),
             qPrintable(diagnosis()));
    QVERIFY(Xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
    const QString refused = QStringLiteral("Quessel: refused a navigation to http://%1/answer (not an allowed address); the page stays\n").arg(kElsewhere);
    QVERIFY2(QTest::qWaitFor([&] { return FRun->output().contains(refused); }, kSettleMs), qPrintable(diagnosis()));

    // The page's renderer dies; the page comes back.
    const QList<ProcessInfo> renderers = FRun->renderers();
    QVERIFY2(!renderers.isEmpty(), qPrintable(diagnosis()));
    for (const ProcessInfo& renderer : renderers) ::kill(pid_t(renderer.pid), SIGKILL);
    QVERIFY2(QTest::qWaitFor([&] { return reports(QStringLiteral("loaded=1")) == 2; }, kSettleMs), qPrintable(diagnosis()));

    // To Quessel itself: runuser would end by the signal it passes on.
    const qint64 browser = browserPid();
    QVERIFY2(browser, qPrintable(diagnosis()));
    // As the kiosk's user, the socket's mode is what lets the entries in.
    if (FAsUser) QVERIFY(QFileInfo(QStringLiteral("/proc/%1").arg(browser)).ownerId() != 0);
    QVERIFY(::kill(pid_t(browser), SIGTERM) == 0);
    QVERIFY2(FRun->waitForExit(30000), qPrintable(diagnosis()));
    QCOMPARE(FRun->exitStatus(), QProcess::NormalExit);
    QCOMPARE(FRun->exitCode(), 0);

    const QList<Expected> expected{
        {"first-page", QStringLiteral("the first page has loaded from %1").arg(E2e::portalHost()),
         {{"QUESSEL_HOST", E2e::portalHost().toUtf8()}}, "6"},
        {"lockdown-refused", refused.mid(9).chopped(1), {{"QUESSEL_KIND", "navigation"}, {"QUESSEL_HOST", kElsewhere.toUtf8()}}, "4"},
        {"renderer-ended", QStringLiteral("the page's render process ended (killed); reloading the page"),
         {{"QUESSEL_BROWSER", "main"}, {"QUESSEL_HOW", "killed"}, {"QUESSEL_NEXT", "reload"}}, "6"},
        {"quit-signal", QStringLiteral("SIGTERM received; closing"), {{"QUESSEL_SIGNAL", "SIGTERM"}}, "6"},
        {"ended", QStringLiteral("the window has closed; Quessel ends"), {}, "6"},
    };
    // stderr has each line as always, in order, whichever journal there is, and no answer.
    const QStringList lines = FRun->output().split(u'\n');
    qsizetype at = 0;
    for (const Expected& event : expected) {
      at = lines.indexOf(QStringLiteral("Quessel: ") + event.line, at);
      QVERIFY2(at >= 0, qPrintable(event.line + diagnosis()));
    }
    QVERIFY2(!FRun->output().contains(kAnswer), qPrintable(diagnosis()));
    if (journal != u"reads") return;

    socket.readPending();
    QVERIFY2(socket.problems().isEmpty(), qPrintable(socket.problems().join(u'\n')));
    for (const QByteArray& datagram : socket.datagrams())
      QVERIFY2(!datagram.contains(kAnswer.toUtf8()), datagram.constData());
    // Every entry is an event of the table with the table's fields, its message a line of
    // stderr, in stderr's order.
    QList<JournalSocket::Entry> entries = socket.entries();
    at = 0;
    for (const JournalSocket::Entry& entry : entries) {
      const QByteArray name = entry.value("QUESSEL_EVENT");
      QVERIFY2(FDocumented.contains(name), qPrintable("not in the table of events:" + Described(entry)));
      QCOMPARE(entry.value("SYSLOG_IDENTIFIER"), QByteArray("quessel"));
      QVERIFY2(entry.value("MESSAGE").startsWith("Quessel: "), qPrintable(Described(entry)));
      at = lines.indexOf(QString::fromUtf8(entry.value("MESSAGE")), at);
      QVERIFY2(at >= 0, qPrintable("not a line of stderr, or out of order:" + Described(entry) + diagnosis()));
      for (auto it = entry.cbegin(); it != entry.cend(); ++it) {
        if (!it.key().startsWith("QUESSEL_") || it.key() == "QUESSEL_EVENT") continue;
        const QByteArray field = it.key().mid(8);
        QVERIFY2(FDocumented[name].contains(field), qPrintable("a field the table does not have:" + Described(entry)));
        const QStringList values = FDocumented[name][field];
        QVERIFY2(values.isEmpty() || values.contains(QString::fromUtf8(it.value())),
                 qPrintable("a value the table does not have:" + Described(entry)));
      }
    }
    // The run's events, each once, with exactly its fields.
    for (const Expected& event : expected) {
      QList<JournalSocket::Entry> found;
      for (const JournalSocket::Entry& entry : entries)
        if (entry.value("QUESSEL_EVENT") == event.name) found << entry;
      QVERIFY2(found.size() == 1, qPrintable(QStringLiteral("%1 entries of %2").arg(found.size()).arg(QString::fromLatin1(event.name))));
      JournalSocket::Entry wanted = event.fields;
      wanted.insert("MESSAGE", "Quessel: " + event.line.toUtf8());
      wanted.insert("QUESSEL_EVENT", event.name);
      wanted.insert("PRIORITY", event.priority);
      wanted.insert("SYSLOG_IDENTIFIER", "quessel");
      QVERIFY2(found.first() == wanted, qPrintable("sent:" + Described(found.first()) + "\nexpected:" + Described(wanted)));
    }
  }
};

QTEST_GUILESS_MAIN(TestJournalRun)
#include "TestJournalRun.moc"
