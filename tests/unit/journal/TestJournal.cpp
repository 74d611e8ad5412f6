// The journal's listener as libsystemd really sends: run through private-journal.sh, the test
// binds its own datagram socket where the journal's is, logs events of its own and reads each
// entry back in the journal's native protocol ("NAME=value" lines, and a name line, a 64-bit
// little-endian length and the bytes for a value with a newline in it). Without a journal's
// socket (none, a plain file there, or a socket nobody reads) nothing is sent and stderr has the
// same line as always.
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryFile>
#include <QTest>

#include "app/TEventLog.h"
#include "kiosk/TJournal.h"
#include "tests/support/JournalEntry.h"

Q_DECLARE_METATYPE(TEventLog::Fields)

namespace {

using Entry = QMap<QByteArray, QByteArray>;

// A datagram socket bound where libsystemd sends its entries.
class TJournalSocket {
 public:
  TJournalSocket() {
    FFd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, TJournal::kSocket, sizeof address.sun_path - 1);
    ::unlink(TJournal::kSocket);
    FBound = FFd >= 0 && ::bind(FFd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~TJournalSocket() { Close(); }
  bool IsBound() const { return FBound; }
  // Closed, the socket's file stays: a journal that went away.
  void Close() {
    if (FFd >= 0) ::close(FFd);
    FFd = -1;
  }
  // The next datagram; empty when none came within `timeoutMs`.
  QByteArray Receive(int timeoutMs) {
    pollfd ready{FFd, POLLIN, 0};
    if (::poll(&ready, 1, timeoutMs) != 1) return {};
    QByteArray data(1 << 20, '\0');
    const ssize_t size = ::recv(FFd, data.data(), size_t(data.size()), MSG_DONTWAIT);
    return size > 0 ? data.left(size) : QByteArray();
  }

 private:
  int FFd = -1;
  bool FBound = false;
};

Entry Parse(const QByteArray& data, QSet<QByteArray>* binary, QString* error) {
  return JournalEntry::Parse(data, error, binary);
}

// What `log` writes to stderr, fd 2 going to a file meanwhile.
template <typename Log>
QByteArray StderrOf(Log log) {
  QTemporaryFile file;
  if (!file.open()) return "(no temporary file)";
  std::fflush(stderr);
  const int saved = ::dup(2);
  ::dup2(file.handle(), 2);
  log();
  std::fflush(stderr);
  ::dup2(saved, 2);
  ::close(saved);
  file.seek(0);
  return file.readAll();
}

QString Described(const Entry& entry) {
  QString text;
  for (auto it = entry.cbegin(); it != entry.cend(); ++it)
    text += QString::fromUtf8("\n  " + it.key() + '=' + it.value());
  return text;
}

}  // namespace

class TestJournal : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    // Anywhere else the test would write into the machine's journal.
    if (qEnvironmentVariableIsEmpty("QUESSEL_PRIVATE_JOURNAL"))
      QSKIP("needs a journal folder of its own: run through private-journal.sh");
  }

  // Each event is one entry with its message, name, fields and priority, whatever the values
  // hold; stderr has the line as before.
  void eventBecomesOneEntry_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("line");
    QTest::addColumn<TEventLog::Fields>("fields");
    QTest::addColumn<Entry>("sent");  // besides MESSAGE, QUESSEL_EVENT and SYSLOG_IDENTIFIER
    QTest::addColumn<QSet<QByteArray>>("binary");

    QTest::newRow("no fields") << QByteArray("session-started") << "the session started" << TEventLog::Fields{}
                               << Entry{{"PRIORITY", "6"}} << QSet<QByteArray>{};
    // The priority is the name's: a field's value saying "crashed" is no warning.
    QTest::newRow("fields") << QByteArray("renderer-ended") << "the page's renderer ended (crashed); showing it again"
                            << TEventLog::Fields{{"STATUS", "crashed"}, {"HOST", "portal.example"}}
                            << Entry{{"PRIORITY", "6"}, {"QUESSEL_STATUS", "crashed"}, {"QUESSEL_HOST", "portal.example"}}
                            << QSet<QByteArray>{};
    QTest::newRow("a refusal is a warning")
        << QByteArray("navigation-refused") << "refused a page of elsewhere.example"
        << TEventLog::Fields{{"HOST", "elsewhere.example"}}
        << Entry{{"PRIORITY", "4"}, {"QUESSEL_HOST", "elsewhere.example"}} << QSet<QByteArray>{};
    QTest::newRow("a failure is a warning") << QByteArray("start-failed") << "cannot start" << TEventLog::Fields{}
                                            << Entry{{"PRIORITY", "4"}} << QSet<QByteArray>{};
    QTest::newRow("a crash is a warning") << QByteArray("renderer-crashed") << "the renderer crashed" << TEventLog::Fields{}
                                          << Entry{{"PRIORITY", "4"}} << QSet<QByteArray>{};
    QTest::newRow("an unreachable portal is a warning")
        << QByteArray("portal-unreachable") << "the portal cannot be reached" << TEventLog::Fields{{"SECONDS", "0"}}
        << Entry{{"PRIORITY", "4"}, {"QUESSEL_SECONDS", "0"}} << QSet<QByteArray>{};
    QTest::newRow("only whole words count") << QByteArray("refusedness-failedover") << "neither" << TEventLog::Fields{}
                                            << Entry{{"PRIORITY", "6"}} << QSet<QByteArray>{};
    QTest::newRow("values with newlines")
        << QByteArray("settings-read") << "two\nlines" << TEventLog::Fields{{"DETAIL", "first\nsecond=2\n"}, {"PLAIN", "a=b"}}
        << Entry{{"PRIORITY", "6"}, {"QUESSEL_DETAIL", "first\nsecond=2\n"}, {"QUESSEL_PLAIN", "a=b"}}
        << QSet<QByteArray>{"MESSAGE", "QUESSEL_DETAIL"};
    QTest::newRow("UTF-8") << QByteArray("hall-named") << QString::fromUtf8("Saal 3 – Prüfung")
                           << TEventLog::Fields{{"HALL", QString::fromUtf8("Saal 3 – Prüfung")}}
                           << Entry{{"PRIORITY", "6"}, {"QUESSEL_HALL", "Saal 3 \xe2\x80\x93 Pr\xc3\xbc" "fung"}}
                           << QSet<QByteArray>{};
    // The event's own name is not overwritten by a field, and names the journal would drop are
    // not sent at all.
    QTest::newRow("names the journal would not take")
        << QByteArray("odd-fields") << "odd"
        << TEventLog::Fields{{"lower", "1"}, {"WITH-DASH", "2"}, {"EVENT", "3"}, {"", "4"}, {QByteArray(57, 'A'), "5"}, {"OK_1", "6"}}
        << Entry{{"PRIORITY", "6"}, {"QUESSEL_OK_1", "6"}} << QSet<QByteArray>{};
  }
  void eventBecomesOneEntry() {
    QFETCH(QByteArray, name);
    QFETCH(QString, line);
    QFETCH(TEventLog::Fields, fields);
    QFETCH(Entry, sent);
    QFETCH(QSet<QByteArray>, binary);

    TJournalSocket journal;
    QVERIFY2(journal.IsBound(), std::strerror(errno));
    const int listener = TJournal::ListenIfThere();
    QVERIFY(listener != 0);
    const auto unlisten = qScopeGuard([listener] { TEventLog::Unlisten(listener); });

    const QByteArray written = StderrOf([&] { TEventLog::Event(name, line, fields); });
    QCOMPARE(written, "Quessel: " + line.toLocal8Bit() + '\n');

    const QByteArray datagram = journal.Receive(2000);
    QVERIFY2(!datagram.isEmpty(), "no entry reached the journal's socket");
    QSet<QByteArray> sentBinary;
    QString error;
    const Entry entry = Parse(datagram, &sentBinary, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error + QString::fromUtf8("\n" + datagram.toPercentEncoding(" =_-"))));
    Entry expected = sent;
    expected.insert("MESSAGE", "Quessel: " + line.toUtf8());
    expected.insert("QUESSEL_EVENT", name);
    expected.insert("SYSLOG_IDENTIFIER", "quessel");
    QVERIFY2(entry == expected, qPrintable("sent:" + Described(entry) + "\nexpected:" + Described(expected)));
    QCOMPARE(sentBinary, binary);
    QVERIFY2(journal.Receive(100).isEmpty(), "one event, more than one entry");
  }

  // Without a journal to take them, events go to stderr as always and nothing waits or breaks.
  void withoutAJournalNothingChanges_data() {
    QTest::addColumn<QString>("socket");  // what lies where the journal's socket would be
    QTest::addColumn<bool>("listens");

    QTest::newRow("nothing") << "none" << false;
    QTest::newRow("a plain file") << "file" << false;
    QTest::newRow("a socket nobody reads") << "closed" << true;
  }
  void withoutAJournalNothingChanges() {
    QFETCH(QString, socket);
    QFETCH(bool, listens);

    TJournalSocket journal;
    QVERIFY(journal.IsBound());
    journal.Close();
    if (socket != u"closed") QVERIFY(QFile::remove(QString::fromLatin1(TJournal::kSocket)));
    if (socket == u"file") {
      QFile file(QString::fromLatin1(TJournal::kSocket));
      QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const auto cleanup = qScopeGuard([] { QFile::remove(QString::fromLatin1(TJournal::kSocket)); });

    const int listener = TJournal::ListenIfThere();
    const auto unlisten = qScopeGuard([listener] { TEventLog::Unlisten(listener); });
    QCOMPARE(listener != 0, listens);
    TJournal::Send(TJournal::Entry("quessel-ended", QStringLiteral("Quessel ends"), {}));

    QElapsedTimer timer;
    timer.start();
    const QByteArray written =
        StderrOf([] { TEventLog::Event("download-refused", QStringLiteral("refused a download"), {{"SIZE", "12"}}); });
    QCOMPARE(written, QByteArray("Quessel: refused a download\n"));
    QVERIFY2(timer.elapsed() < 1000, qPrintable(QStringLiteral("an event took %1 ms").arg(timer.elapsed())));
  }
};

QTEST_GUILESS_MAIN(TestJournal)
#include "TestJournal.moc"
