// The real quessel with the on-screen keyboard and a supervisor, without and with the lock-down:
// the chord from the X server's keyboard opens the supervisor's panel, whose password field gets
// the on-screen keyboard at once; the password typed with clicks on its keys and Enter from the
// keyboard is accepted, Enter again hands the machine over, and the page heard none of these
// keys (it reports every key it gets to the fixture) but the chord's modifiers.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QUrlQuery>

#include <sys/stat.h>

#include "E2eEnvironment.h"
#include "PortalRunTest.h"
#include "QuesselRun.h"

namespace {

const QString kLoginPath = QStringLiteral("/tulma/barex/Login.aspx");
constexpr int kStartMs = 45000;
constexpr int kKeyboardMs = 8000;
// Letters of the keyboard's top row only, so that clicks there type it.
const QString kPassword = QStringLiteral("type");
const QString kTopRow = QStringLiteral("qwertyuiop");
constexpr double kLetterRowY = 0.15;

const QByteArray kPage = R"(<!DOCTYPE html><html><head><title>Portal</title></head><body>
<p>The exam.</p>
<script>
function send(p) { fetch(p + '&t=' + Date.now()).catch(function () {}); }
addEventListener('keydown', function (e) { send('/key?k=' + encodeURIComponent(e.key)); }, true);
send('/ready?x=1');
</script></body></html>)";

bool Xdotool(const QStringList& arguments) {
  QProcess xdotool;
  xdotool.start(QStringLiteral("xdotool"), arguments);
  return xdotool.waitForFinished(10000) && xdotool.exitCode() == 0;
}

}  // namespace

class TestSupervisorKeyboard : public PortalRunTest {
  Q_OBJECT

  xcb_window_t mainWindow() {
    for (xcb_window_t window : windowsOf(*FRun))
      if (FDisplay.title(window) == QStringLiteral("Quessel")) return window;
    return 0;
  }

  // The keyboard's rectangle while it shows: its window covers the screen and takes input only in
  // its shape.
  QRect keyboardRect() {
    static const QRegularExpression extents(QStringLiteral("Window shape extents:\\s+(\\d+)x(\\d+)\\+(-?\\d+)\\+(-?\\d+)"));
    QProcess search;
    search.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                                             QString::number(FRun->pid())});
    search.waitForFinished(5000);
    for (const QByteArray& id : search.readAllStandardOutput().split('\n')) {
      const qulonglong window = id.trimmed().toULongLong();
      if (!window) continue;
      QProcess info;
      info.start(QStringLiteral("xwininfo"), {QStringLiteral("-shape"), QStringLiteral("-id"), QString::number(window)});
      if (!info.waitForFinished(5000)) continue;
      const QString text = QString::fromLocal8Bit(info.readAllStandardOutput());
      if (!text.contains(QStringLiteral("IsViewable"))) continue;
      const QRegularExpressionMatch m = extents.match(text);
      if (m.hasMatch()) return QRect(m.captured(3).toInt(), m.captured(4).toInt(), m.captured(1).toInt(), m.captured(2).toInt());
    }
    return {};
  }

  // The keys the page heard, but the modifiers'.
  QStringList pageKeys() const {
    QStringList keys;
    for (const FixtureRequest& request : FPortal.requestsFor(QStringLiteral("/key"))) {
      const QString key = QUrlQuery(request.query).queryItemValue(QStringLiteral("k"), QUrl::FullyDecoded);
      if (key != u"Control" && key != u"Alt" && key != u"Shift" && key != u"Meta") keys << key;
    }
    return keys;
  }

 private slots:
  void initTestCase() {
    QString problem;
    QVERIFY2(prepareStage(&problem), qPrintable(problem));
    FPortal.route(kLoginPath, FixtureRoute::html(kPage));
    for (const char* path : {"/key", "/ready"}) FPortal.route(QString::fromLatin1(path), FixtureRoute::withType("text/plain", "ok"));
  }
  void cleanup() {
    if (FRun) FRun->kill();
    FRun.reset();
  }

  void keyboardTypesThePassword_data() {
    QTest::addColumn<bool>("locked");
    QTest::newRow("open") << false;
    QTest::newRow("locked") << true;
  }
  void keyboardTypesThePassword() {
    QFETCH(bool, locked);
    FPortal.clearLog();
    FRun = std::make_unique<QuesselRun>(QStringLiteral("supervisor-keyboard"));
    FRun->mapHostsTo(FPortal.port());
    const QString hashFile = FRun->folder() + QStringLiteral("/supervisor");
    QProcess mkpasswd;
    mkpasswd.start(QStringLiteral("mkpasswd"), {QStringLiteral("-m"), QStringLiteral("yescrypt"), kPassword});
    QVERIFY2(mkpasswd.waitForFinished(10000) && mkpasswd.exitCode() == 0, "mkpasswd (whois) is needed");
    QFile file(hashFile);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(mkpasswd.readAllStandardOutput());
    file.close();
    QVERIFY(::chmod(QFile::encodeName(hashFile).constData(), 0640) == 0);
    QStringList arguments{QStringLiteral("--quessel-on-screen-keyboard"), QStringLiteral("--quessel-keyboard-layouts=en_GB"),
                          QStringLiteral("--quessel-supervisor=") + hashFile};
    if (locked) arguments << QStringLiteral("--quessel-lockdown");
    FRun->addArguments(arguments);
    QVERIFY2(FRun->start(), qPrintable(FRun->errorString()));
    QVERIFY2(QTest::qWaitFor([&] { return !FPortal.requestsFor(QStringLiteral("/ready")).isEmpty() && mainWindow(); }, kStartMs),
             qPrintable(FRun->output()));
    QTest::qWait(1500);
    QVERIFY(keyboardRect().isEmpty());
    const int logins = int(FPortal.requestsFor(kLoginPath).size());

    QVERIFY(Xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(mainWindow())}));
    QVERIFY(Xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+shift+s")}));
    QVERIFY2(QTest::qWaitFor([&] { return FRun->output().contains(u"the supervisor's panel opened"); }, 5000),
             qPrintable(FRun->output() + pageKeys().join(u' ')));
    // The field has the keyboard without a click on it.
    QRect keyboard;
    QVERIFY2(QTest::qWaitFor([&] { return !(keyboard = keyboardRect()).isEmpty(); }, kKeyboardMs), qPrintable(FRun->output()));
    QTest::qWait(500);
    for (QChar letter : kPassword) {
      const int column = kTopRow.indexOf(letter);
      QVERIFY(Xdotool({QStringLiteral("mousemove"), QString::number(keyboard.x() + int(keyboard.width() * (column + 0.5) / 10)),
                       QString::number(keyboard.y() + int(keyboard.height() * kLetterRowY)), QStringLiteral("click"),
                       QStringLiteral("1")}));
      QTest::qWait(250);
    }
    QVERIFY(Xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
    QVERIFY2(QTest::qWaitFor([&] { return FRun->output().contains(u"the supervisor's password was accepted"); }, 5000),
             qPrintable(FRun->output()));
    // Enter again: the first choice, the hand-over.
    QVERIFY(Xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
    QVERIFY2(QTest::qWaitFor([&] { return int(FPortal.requestsFor(kLoginPath).size()) > logins; }, 10000), qPrintable(FRun->output()));
    QVERIFY2(FRun->output().contains(u"supervisor: start-clean"), qPrintable(FRun->output()));
    QVERIFY2(!FRun->output().contains(kPassword), qPrintable(FRun->output()));
    QTest::qWait(1000);
    QTest::qWait(1000);
    // None of the keys pressed for the panel: the chord's own, the password's, Enter.
    QStringList heard = pageKeys();
    // After the hand-over, with the on-screen keyboard in use, Qt hands the engine's view a Tab
    // of its own (not the X server's, sent to the view's offscreen window) once the focus is back
    // on the page: no key of the panel's.
    heard.removeAll(QStringLiteral("Tab"));
    QVERIFY2(heard.isEmpty(), qPrintable(heard.join(u' ')));
  }
};

QTEST_GUILESS_MAIN(TestSupervisorKeyboard)
#include "TestSupervisorKeyboard.moc"
