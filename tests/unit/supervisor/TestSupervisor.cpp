// The supervisor without the engine: the password hash file as a start checks it (through the
// program's entry routine: one line naming the file, exit status 1), passwords against hashes
// mkpasswd makes at test time, the wait after wrong tries, and the panel over a window whose
// stand-in page counts every key and click it gets: none while the panel shows.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <QVBoxLayout>

#include "app/Quessel.h"
#include "app/TSupervisorOptions.h"
#include "app/TEventLog.h"
#include "kiosk/TSupervisor.h"
#include "kiosk/TSupervisorPassword.h"

namespace {

// Both hashes are made from this one password, and cleanup() searches the log for it, so a row
// that types it also tests that it stays out of the log.
const QString kPassword = QStringLiteral("correct horse");

// Runs the external mkpasswd and gives the password on stdin, not as an argument. An empty result
// stands for failure: the tool is missing, takes over ten seconds or exits with an error.
// initTestCase() catches that by the missing prefix.
QByteArray MakeHash(const QString& method, const QString& password) {
  QProcess mkpasswd;
  mkpasswd.start(QStringLiteral("mkpasswd"), {QStringLiteral("-m"), method, QStringLiteral("--stdin")});
  mkpasswd.write(password.toUtf8() + '\n');
  // The end of input has to reach mkpasswd before the wait below, or a reader that waits for more
  // would run into the timeout.
  mkpasswd.closeWriteChannel();
  if (!mkpasswd.waitForFinished(10000) || mkpasswd.exitCode() != 0) return {};
  return mkpasswd.readAllStandardOutput().trimmed();
}

bool IsModifier(int key) {
  return key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Shift || key == Qt::Key_Meta;
}

// A page's stand-in: it counts the input that reaches it. The chord's modifiers, pressed before
// its key, reach the page as any Ctrl or Shift does: no one can tell yet what they will become.
class TCountingPage : public QWidget {
 public:
  using QWidget::QWidget;
  // Counts events, not keystrokes: an ordinary key adds one for its press and one for its release.
  // The tests compare it with 0, so the difference does not matter to them.
  int Keys = 0;
  int Clicks = 0;

 protected:
  // The bool adds 1 or 0. No handler calls its base class, so the events stay accepted and end
  // here instead of going on to the parent window.
  void keyPressEvent(QKeyEvent* event) override { Keys += !IsModifier(event->key()); }
  void keyReleaseEvent(QKeyEvent* event) override { Keys += !IsModifier(event->key()); }
  void inputMethodEvent(QInputMethodEvent*) override { ++Keys; }
  void mousePressEvent(QMouseEvent*) override { ++Clicks; }
  void wheelEvent(QWheelEvent*) override { ++Clicks; }
};

// One event copied out of the log listener, so it can be checked after the call that logged it has
// returned.
struct TLogged {
  QByteArray Name;
  QString Line;
  TEventLog::Fields Fields;
  // Gives the first field with that name. A missing field and an empty one look the same to the
  // caller.
  QString Field(const QByteArray& name) const {
    for (const auto& [key, value] : Fields)
      if (key == name) return value;
    return {};
  }
};

// What the entry routine prints on stderr and returns for `arguments`.
int RunEntry(const QStringList& arguments, QString& printed) {
  // A file needs no reader while the entry routine writes, whereas a pipe could fill up and block
  // it. If it can't be opened, -1 comes back and `printed` keeps its old value.
  QTemporaryFile capture;
  if (!capture.open()) return -1;
  // Text already buffered must leave before descriptor 2 changes hands, or it would land in the
  // capture. The second flush, before the restore, likewise puts the routine's last output into
  // the file.
  std::fflush(stderr);
  // Keeps the real stderr so it can be put back. Redirecting the descriptor catches stdio output
  // and direct writes alike.
  const int saved = ::dup(2);
  ::dup2(capture.handle(), 2);
  // Owns the characters that argv points into, so it has to outlive the call and must not change
  // once the pointers are taken. The first entry takes the place of the program's name.
  QList<QByteArray> bytes{QByteArrayLiteral("quessel")};
  for (const QString& argument : arguments) bytes << argument.toLocal8Bit();
  std::vector<char*> argv;
  for (QByteArray& b : bytes) argv.push_back(b.data());
  // argv ends with a null pointer by convention; the count passed below leaves it out.
  argv.push_back(nullptr);
  const int code = RunQuessel(int(bytes.size()), argv.data());
  std::fflush(stderr);
  ::dup2(saved, 2);
  ::close(saved);
  // Both descriptors share one file offset, which the writing has moved to the end, so reading
  // starts with going back.
  capture.seek(0);
  printed = QString::fromLocal8Bit(capture.readAll());
  return code;
}

}  // namespace

// Qt Test calls initTestCase() once, then for each row of a `_data` function init(), the test and
// cleanup(). The hashes last for the whole run; the log and the window belong to a single row.
// Tests that need the panel build their window with MakeWindow() and drive it with key and mouse
// events, then compare the panel, the signals, the log and the page's counters.
class TestSupervisor : public QObject {
  Q_OBJECT

  QByteArray FYescrypt;
  QByteArray FSha512;
  // Filled by the listener from initTestCase() and emptied by init(), so a row sees its own events
  // in the order they came.
  QList<TLogged> FLog;
  int FListener = 0;
  // Owns the page through Qt's parent link. Resetting it in cleanup() ends the page too, so FPage
  // is good from MakeWindow() until then.
  std::unique_ptr<QWidget> FWindow;
  TCountingPage* FPage = nullptr;
  TSupervisor* FSupervisor = nullptr;

  QString Logged() const {
    QStringList lines;
    for (const TLogged& event : FLog) lines << event.Line;
    return lines.join(u'\n');
  }
  // The WAIT field of each refusal, oldest first and as text: three wrong tries with the waits let
  // pass give "1", "2", "4".
  QStringList Waits() const {
    QStringList waits;
    for (const TLogged& event : FLog)
      if (event.Name == "supervisor-refused") waits << event.Field("WAIT");
    return waits;
  }
  // The window with its page focused, and a supervisor.
  void MakeWindow() {
    FWindow = std::make_unique<QWidget>();
    FWindow->resize(800, 600);
    auto* layout = new QVBoxLayout(FWindow.get());
    FPage = new TCountingPage(FWindow.get());
    // A plain QWidget takes no focus from a click or Tab; with this policy the page does, as a
    // real one would.
    FPage->setFocusPolicy(Qt::StrongFocus);
    layout->addWidget(FPage);
    // The panel is opened against the yescrypt hash. The function's fixed text is what actions()
    // expects to read on the state page.
    FSupervisor = new TSupervisor(FYescrypt, TSupervisorOptions::DefaultKeys(),
                                  [] { return QStringLiteral("Lock-down: on"); }, FWindow.get());
    FWindow->show();
    FWindow->activateWindow();
    // A failing QVERIFY returns from this helper alone, not from the test. That is why callers ask
    // QTest::currentTestFailed() afterwards, before they use the window. Without an active window
    // there may be no focus widget to send keys to.
    QVERIFY(QTest::qWaitForWindowActive(FWindow.get()));
    FPage->setFocus();
    QVERIFY(FPage->hasFocus());
  }
  // The chord, as the focused widget gets it.
  void Chord() { QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier); }
  // Sends to whatever holds the focus, as a keyboard would, and looks it up again for Return
  // because typing may have moved it.
  void Type(const QString& text) {
    QTest::keyClicks(QApplication::focusWidget(), text);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  }
  // Gets past the password page for tests about what follows. Its checks leave just this function
  // when they fail, so the caller has to test for failure itself.
  void OpenAndAccept() {
    Chord();
    QVERIFY(FSupervisor->Panel());
    Type(kPassword);
    QCOMPARE(FSupervisor->Panel()->PageName(), QStringLiteral("actions"));
  }

 private slots:
  void initTestCase() {
    FYescrypt = MakeHash(QStringLiteral("yescrypt"), kPassword);
    FSha512 = MakeHash(QStringLiteral("sha512crypt"), kPassword);
    // An empty hash from MakeHash() fails here, with a hint at the package, instead of as puzzling
    // failures in the later tests.
    QVERIFY2(FYescrypt.startsWith("$y$") && FSha512.startsWith("$6$"), "mkpasswd (whois) is needed");
    // The lambda holds `this`, so it has to be unregistered in cleanupTestCase() while the object
    // still lives.
    FListener = TEventLog::Listen([this](const QByteArray& name, const QString& line, const TEventLog::Fields& fields) {
      FLog << TLogged{name, line, fields};
    });
  }
  void cleanupTestCase() { TEventLog::Unlisten(FListener); }
  void init() { FLog.clear(); }
  // Runs after failed rows too. The window goes before the log is searched, so anything logged
  // while it is torn down is searched as well.
  void cleanup() {
    FSupervisor = nullptr;
    FWindow.reset();
    // Nothing of any password reached the log.
    QVERIFY2(!Logged().contains(kPassword) && !Logged().contains(u"wrong one"), qPrintable(Logged()));
  }

  // The file as a start (and the session's settings check) sees it.
  void hashFile_data() {
    QTest::addColumn<QByteArray>("content");  // "@yescrypt", "@sha512crypt": a hash made now; "@none": no file
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("kind");   // "file", "folder", "fifo"
    QTest::addColumn<QString>("error");  // after the file's name; empty: loads
    QTest::newRow("yescrypt, root and group") << QByteArray("@yescrypt\n") << 0640 << "file" << QString();
    QTest::newRow("sha512crypt, owner only") << QByteArray("@sha512crypt") << 0600 << "file" << QString();
    QTest::newRow("missing") << QByteArray("@none") << 0640 << "file" << "no such file";
    QTest::newRow("others can read it") << QByteArray("@yescrypt") << 0644 << "file"
                                        << "other users can read it (mode 0644); allow only its owner and group";
    QTest::newRow("others can change it") << QByteArray("@yescrypt") << 0642 << "file"
                                          << "other users can change it (mode 0642)";
    // Its mode gives others nothing, so the row can fail on the kind of file alone; the pipe's
    // does the same.
    QTest::newRow("a folder") << QByteArray() << 0750 << "folder" << "not a plain file";
    QTest::newRow("a pipe") << QByteArray() << 0640 << "fifo" << "not a plain file";
    // One byte over the limit of 1024.
    QTest::newRow("too large") << QByteArray(1025, 'a') << 0640 << "file" << "holds more than 1024 bytes";
    QTest::newRow("empty") << QByteArray("\n") << 0640 << "file" << "is empty";
    QTest::newRow("two lines") << QByteArray("@yescrypt\n@sha512crypt\n") << 0640 << "file" << "holds more than one line";
    QTest::newRow("a method libcrypt does not know") << QByteArray("$9$abcdefgh$xyz\n") << 0640 << "file"
                                                     << "libcrypt does not check its hash method";
    QTest::newRow("md5crypt, too weak") << QByteArray("$1$brjQhYcl$XghJ0g33jctmubTOEalzB.\n") << 0640 << "file"
                                        << "its hash method is too weak (or it is no hash)";
    QTest::newRow("a plain password") << QByteArray("secret\n") << 0640 << "file"
                                      << "its hash method is too weak (or it is no hash)";
    QTest::newRow("sha512crypt's salt alone") << QByteArray("$6$g7tEBG0MGIgsYBNi\n") << 0640 << "file"
                                               << "it holds no whole hash, only its method and salt";
    QTest::newRow("yescrypt's salt alone") << QByteArray("$y$j9T$347INmIr.AzYBVezOStq.0\n") << 0640 << "file"
                                           << "it holds no whole hash, only its method and salt";
    QTest::newRow("a hash cut short") << QByteArray("$6$g7tEBG0MGIgsYBNi$U19W2us0oDCX\n") << 0640 << "file"
                                      << "it holds no whole hash, only its method and salt";
  }
  void hashFile() {
    QFETCH(QByteArray, content);
    QFETCH(int, mode);
    QFETCH(QString, kind);
    QFETCH(QString, error);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("supervisor"));
    // After this `content` is what the file really holds, so the loaded hash can be compared with
    // it. "@none" has no marker to replace and stays as it is, which leaves the file unmade.
    content.replace("@yescrypt", FYescrypt).replace("@sha512crypt", FSha512);
    if (kind == u"folder") {
      QVERIFY(QDir().mkdir(file));
    } else if (kind == u"fifo") {
      // Opening a pipe for reading normally blocks until a writer comes, and none does here: a
      // check that opened it that way would hang instead of reporting an error.
      QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0640), 0);
    } else if (content != "@none") {
      QFile out(file);
      QVERIFY(out.open(QIODevice::WriteOnly));
      out.write(content);
    }
    // Set explicitly because the umask takes bits away from newly made files, and rows such as
    // 0642 depend on the exact mode. With "@none" there is nothing to change.
    if (QFile::exists(file)) QCOMPARE(::chmod(QFile::encodeName(file).constData(), mode_t(mode)), 0);

    TSupervisorOptions options;
    QString message;
    // The same file goes through the parser directly and then through the entry routine, so the
    // message and the exit status are both checked.
    const bool loaded = TSupervisorOptions::Parse({QStringLiteral("--quessel-supervisor=") + file}, options, message);
    QString printed;
    const int code = RunEntry({QStringLiteral("--quessel-check-settings"), QStringLiteral("--quessel-supervisor=") + file}, printed);
    if (error.isEmpty()) {
      QVERIFY2(loaded, qPrintable(message));
      // The loaded hash comes without the line end that the file may have.
      QCOMPARE(options.Hash, content.trimmed());
      QCOMPARE(code, 0);
      QCOMPARE(printed, QString());
      return;
    }
    QVERIFY(!loaded);
    QVERIFY(!options.Enabled());
    // For the "empty" row this is the option's name, the file's path and "is empty", joined by
    // colons. Messages are compared by their start, so they may say more after it.
    const QString expected = QStringLiteral("--quessel-supervisor: %1: %2").arg(file, error);
    QVERIFY2(message.startsWith(expected), qPrintable(message));
    // The start: one line, exit status 1, and nothing of what the file holds.
    QCOMPARE(code, 1);
    // One newline in total, and that at the end, means exactly one line.
    QVERIFY2(printed.startsWith(QStringLiteral("Quessel: ") + expected) && printed.count(u'\n') == 1 && printed.endsWith(u'\n'),
             qPrintable(printed));
    // The first 20 characters cover the method and some of what follows, enough to notice a hash
    // repeated in the message.
    if (content.startsWith('$')) QVERIFY2(!printed.contains(QString::fromLatin1(content.trimmed().left(20))), qPrintable(printed));
  }

  void keys_data() {
    QTest::addColumn<QString>("keys");
    QTest::addColumn<bool>("valid");
    QTest::newRow("Ctrl+Alt+F12") << "Ctrl+Alt+F12" << true;
    QTest::newRow("Meta+Shift+K") << "Meta+Shift+K" << true;
    QTest::newRow("a plain letter") << "S" << false;
    // Shift with a letter is ordinary typing, so it is refused like the bare letter; the valid
    // rows hold Ctrl, Alt or Meta.
    QTest::newRow("Shift alone") << "Shift+S" << false;
    QTest::newRow("two chords") << "Ctrl+A, Ctrl+B" << false;
    QTest::newRow("no key") << "Ctrl+Nonsense" << false;
  }
  void keys() {
    QFETCH(QString, keys);
    QFETCH(bool, valid);
    TSupervisorOptions options;
    QString error;
    QCOMPARE(TSupervisorOptions::Parse({QStringLiteral("--quessel-supervisor-keys=") + keys}, options, error), valid);
    if (valid) QCOMPARE(options.Keys, QKeySequence::fromString(keys));
    else QVERIFY2(error.startsWith(QStringLiteral("--quessel-supervisor-keys: '%1' is not one key").arg(keys)), qPrintable(error));
  }

  void password_data() {
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("matches");
    for (const char* method : {"yescrypt", "sha512crypt"}) {
      QTest::addRow("%s, the password", method) << method << kPassword << true;
      // Differs from the password by a trailing space alone, so a check that trimmed its input
      // would fail here.
      QTest::addRow("%s, a wrong one", method) << method << QStringLiteral("correct horse ") << false;
      QTest::addRow("%s, nothing", method) << method << QString() << false;
      QTest::addRow("%s, beyond ASCII", method) << method << QStringLiteral("corréct horse") << false;
    }
    QTest::newRow("a hash libcrypt refuses") << "refused" << kPassword << false;
  }
  void password() {
    QFETCH(QString, method);
    QFETCH(QString, typed);
    QFETCH(bool, matches);
    // "*0" is what libcrypt gives back as a failure token. It must not match even though this row
    // types the right password.
    const QByteArray hash = method == u"yescrypt" ? FYescrypt : method == u"sha512crypt" ? FSha512 : QByteArray("*0");
    QCOMPARE(TSupervisorPassword::Matches(hash, typed), matches);
    // The typed text does not outlive the check.
    QVERIFY(typed.isEmpty());
  }

  // The wait is 1 second after the first wrong try and doubles from there: 1, 2, 4 and so on to 32
  // at the sixth. The seventh would be 64 and is held at 60. The row with 1000 tries guards
  // against a doubling that overflows before the limit applies.
  void waitSchedule_data() {
    QTest::addColumn<int>("wrongTries");
    QTest::addColumn<int>("seconds");
    QTest::newRow("none yet") << 0 << 0;
    QTest::newRow("first") << 1 << 1;
    QTest::newRow("second") << 2 << 2;
    QTest::newRow("third") << 3 << 4;
    QTest::newRow("sixth") << 6 << 32;
    QTest::newRow("seventh: the longest") << 7 << 60;
    QTest::newRow("a long run") << 1000 << 60;
  }
  void waitSchedule() {
    QFETCH(int, wrongTries);
    QFETCH(int, seconds);
    QCOMPARE(TSupervisorPassword::WaitSeconds(wrongTries), seconds);
  }

  // Tries at the panel: "@wait" lets the wait pass; the page never gets a key of them.
  void tries_data() {
    QTest::addColumn<QStringList>("tries");
    QTest::addColumn<QString>("page");  // where the panel ends
    QTest::addColumn<QStringList>("waits");
    QTest::newRow("the password") << QStringList{kPassword} << "actions" << QStringList{};
    QTest::newRow("a wrong one") << QStringList{QStringLiteral("wrong one")} << "password" << QStringList{"1"};
    // The right password brings neither acceptance nor a second refusal here: the panel stays on
    // its password page and one wait is logged.
    QTest::newRow("the password within the wait is not tried")
        << QStringList{QStringLiteral("wrong one"), kPassword} << "password" << QStringList{"1"};
    QTest::newRow("the wait doubles") << QStringList{QStringLiteral("wrong one"), QStringLiteral("@wait"), QStringLiteral("wrong one"),
                                                     QStringLiteral("@wait"), QStringLiteral("wrong one")}
                                      << "password" << QStringList{"1", "2", "4"};
    QTest::newRow("the password after the wait")
        << QStringList{QStringLiteral("wrong one"), QStringLiteral("@wait"), kPassword} << "actions" << QStringList{"1"};
  }
  void tries() {
    QFETCH(QStringList, tries);
    QFETCH(QString, page);
    QFETCH(QStringList, waits);
    MakeWindow();
    if (QTest::currentTestFailed()) return;
    Chord();
    TSupervisorPanel* panel = FSupervisor->Panel();
    QVERIFY(panel);
    QCOMPARE(QApplication::focusWidget(), panel->PasswordField());
    QCOMPARE(panel->PasswordField()->echoMode(), QLineEdit::Password);
    for (const QString& typed : tries) {
      if (typed == u"@wait") {
        // A row may say "@wait" only after a refused try, as otherwise there is no wait to let
        // pass.
        QVERIFY(FSupervisor->WaitSecondsLeft() > 0);
        // Real time passes here, 1 and then 2 seconds in the longest row. The field must also be
        // writable again, since keys typed into a read-only one are lost.
        QVERIFY(QTest::qWaitFor([&] { return FSupervisor->WaitSecondsLeft() == 0 && !panel->PasswordField()->isReadOnly(); }, 10000));
        continue;
      }
      Type(typed);
    }
    QCOMPARE(panel->PageName(), page);
    QCOMPARE(Waits(), waits);
    if (!waits.isEmpty() && page == u"password") {
      QVERIFY2(panel->StatusText().startsWith(u"Not accepted"), qPrintable(panel->StatusText()));
      // Read right after the last try, so the countdown still stands at its full value, such as 4
      // after three refusals.
      QCOMPARE(FSupervisor->WaitSecondsLeft(), waits.last().toInt());
    }
    // The focus decides what a bare Enter does next, which the "Enter starts clean" row of
    // actions() relies on.
    if (page == u"actions") QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("SupervisorStartClean"));
    // Neither the chord nor a key typed in the panel reached the page, nor a click on it.
    QTest::mouseClick(FPage, Qt::LeftButton);
    // Aimed at the page itself and not at the focus widget, so the panel has to stop input even
    // when it is addressed to the page.
    QTest::keyClick(FPage, Qt::Key_A);
    QCOMPARE(FPage->Keys, 0);
    QCOMPARE(FPage->Clicks, 0);
    QCOMPARE(FLog.first().Name, QByteArray("supervisor-opened"));
    QCOMPARE(std::count_if(FLog.begin(), FLog.end(), [](const TLogged& e) { return e.Name == "supervisor-accepted"; }),
             page == u"actions" ? 1 : 0);
  }

  // Each action after the password, as a supervisor picks it.
  void actions_data() {
    QTest::addColumn<QStringList>("presses");  // "@enter" on the focused button, else a button's name
    QTest::addColumn<QString>("action");       // the logged ACTION, empty: none
    QTest::addColumn<QString>("outcome");      // "startClean", "endSession", "closed", or the page left showing
    QTest::newRow("Enter starts clean") << QStringList{"@enter"} << "start-clean" << "startClean";
    QTest::newRow("back to the exam") << QStringList{"SupervisorBack"} << "back" << "closed";
    QTest::newRow("the kiosk's state") << QStringList{"SupervisorState"} << "state" << "state";
    QTest::newRow("the end asks once more") << QStringList{"SupervisorEnd"} << "" << "end";
    // The second Enter leads back and ends nothing, so the confirming page must open with its
    // focus away from the button that ends the session.
    QTest::newRow("the end, and Enter again: back") << QStringList{"SupervisorEnd", "@enter"} << "back" << "closed";
    QTest::newRow("the end, confirmed") << QStringList{"SupervisorEnd", "SupervisorEndConfirmed"} << "end-confirmed"
                                        << "endSession";
  }
  void actions() {
    QFETCH(QStringList, presses);
    QFETCH(QString, action);
    QFETCH(QString, outcome);
    MakeWindow();
    if (QTest::currentTestFailed()) return;
    // The spies have to be in place before the panel opens, as they record only what is emitted
    // after they are made.
    QSignalSpy startClean(FSupervisor, &TSupervisor::startClean);
    QSignalSpy endSession(FSupervisor, &TSupervisor::endSession);
    OpenAndAccept();
    if (QTest::currentTestFailed()) return;
    TSupervisorPanel* panel = FSupervisor->Panel();
    for (const QString& press : presses) {
      // Looked up anew for each press because an earlier one may have changed the page. The
      // visibility check rejects a button that exists on a page not showing.
      QWidget* target = press == u"@enter" ? QApplication::focusWidget() : panel->findChild<QPushButton*>(press);
      QVERIFY2(target && target->isVisible(), qPrintable(press));
      if (press == u"@enter")
        QTest::keyClick(target, Qt::Key_Return);
      else
        QTest::mouseClick(target, Qt::LeftButton);
    }
    QCOMPARE(startClean.count(), outcome == u"startClean" ? 1 : 0);
    QCOMPARE(endSession.count(), outcome == u"endSession" ? 1 : 0);
    // Starting clean and ending the session close the panel as well, so the focus must be back on
    // the page in all three cases.
    const bool closed = outcome == u"startClean" || outcome == u"endSession" || outcome == u"closed";
    QCOMPARE(FSupervisor->Panel() == nullptr, closed);
    if (!closed) QCOMPARE(FSupervisor->Panel()->PageName(), outcome);
    if (outcome == u"state") QCOMPARE(FSupervisor->Panel()->StateText(), QStringLiteral("Lock-down: on"));
    if (closed) QVERIFY(FPage->hasFocus());
    QStringList actions;
    for (const TLogged& event : FLog)
      if (event.Name == "supervisor-action") actions << event.Field("ACTION");
    // At most one action is logged per row. Asking for the end logs nothing until it is confirmed
    // or turned down.
    QCOMPARE(actions, action.isEmpty() ? QStringList{} : QStringList{action});
    QCOMPARE(FPage->Keys, 0);
  }

  // The panel goes by itself after its time without input, and with Escape, before or after the
  // password; input in it keeps it.
  void closing_data() {
    QTest::addColumn<bool>("accepted");
    // "timeout" and "escape" are also the exact text expected in the log's WHY field.
    QTest::addColumn<QString>("how");  // "timeout", "escape", "input keeps it"
    for (bool accepted : {false, true}) {
      const char* when = accepted ? "after the password" : "before the password";
      QTest::addRow("timeout, %s", when) << accepted << "timeout";
      QTest::addRow("escape, %s", when) << accepted << "escape";
      QTest::addRow("input keeps it, %s", when) << accepted << "input keeps it";
    }
  }
  void closing() {
    QFETCH(bool, accepted);
    QFETCH(QString, how);
    MakeWindow();
    if (QTest::currentTestFailed()) return;
    constexpr int kCloseMs = 600;
    // Set before the chord, so the panel opens with the short time already in force.
    FSupervisor->SetIdleCloseMs(kCloseMs);
    if (accepted)
      OpenAndAccept();
    else
      Chord();
    if (QTest::currentTestFailed()) return;
    QVERIFY(FSupervisor->Panel());
    if (how == u"escape") {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
      QVERIFY(!FSupervisor->Panel());
    } else if (how == u"timeout") {
      // Allows up to 2400 ms for a close due after 600, which leaves room for a slow machine.
      QVERIFY(QTest::qWaitFor([&] { return !FSupervisor->Panel(); }, kCloseMs * 4));
    } else {
      // Four rounds of 300 ms make 1200, twice the closing time. The panel can last that long only
      // if the keys start its time afresh.
      for (int i = 0; i < 4; ++i) {
        QTest::qWait(kCloseMs / 2);
        // Tab moves the focus among the buttons without pressing one; before the password an X is
        // simply typed into the field.
        QTest::keyClick(QApplication::focusWidget(), accepted ? Qt::Key_Tab : Qt::Key_X);
      }
      QVERIFY(FSupervisor->Panel());
      // The panel is still open, so the checks on closing below don't apply; cleanup() takes it
      // down with the window.
      return;
    }
    QCOMPARE(FLog.last().Name, QByteArray("supervisor-closed"));
    QCOMPARE(FLog.last().Field("WHY"), how);
    QVERIFY(FPage->hasFocus());
    QCOMPARE(FPage->Keys, 0);
  }
};

// Makes the QApplication that the widgets need and runs the private slots. The moc output is
// included below because a class with Q_OBJECT is defined in this source file.
QTEST_MAIN(TestSupervisor)
#include "TestSupervisor.moc"
