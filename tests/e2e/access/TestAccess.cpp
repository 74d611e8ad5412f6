// The real quessel for candidates who need help, each row without and with the lock-down (which
// has no DevTools, so the page tells the fixture what happened): the on-screen keyboard shows
// for a text field, clicks on its keys type into the field, a number field and a text field
// marked inputmode=numeric get the digits, a field low on the page stays in view above it, and
// it goes when the focus leaves; an AT-SPI client on a private session bus finds the page's
// heading and its button by name; and bad keyboard input (an unknown layout, the keyboard or a
// module its QML imports not installed) ends the start with one line naming what to install.
#include <array>
#include <utility>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTest>
#include <QUrlQuery>

#include "E2eEnvironment.h"
#include "PortalRunTest.h"
#include "QuesselRun.h"

namespace {

const QString kLoginPath = QStringLiteral("/tulma/barex/Login.aspx");
constexpr int kStartMs = 45000;
constexpr int kKeyboardMs = 8000;

// Fields with fixed places; the page reports every input, every focus, and where the focused
// field is in its viewport, to the fixture.
const QByteArray kPage = R"(<!DOCTYPE html><html><head><title>Portal</title>
<style>body{margin:0;font:16px sans-serif}input,button{display:block;box-sizing:border-box;height:28px;width:240px;margin:0 0 12px 8px}
h1{margin:0;padding:8px;height:48px;box-sizing:border-box;font-size:28px}</style></head><body>
<h1 id="heading">Sign in to the exam</h1>
<input id="name" type="text">
<input id="count" type="number">
<input id="pin" type="text" inputmode="numeric">
<button id="go">Start the exam</button>
<a id="open" href="#" onclick="window.open('/popup', 'form', 'left=0,top=0,width=1000,height=960'); return false">The form</a>
<div style="height:660px"></div>
<input id="low" type="text">
<div style="height:2000px"></div>
<script>
function send(p) { fetch(p + '&t=' + Date.now()).catch(function () {}); }
function place(e) { var r = e.getBoundingClientRect(); return Math.round(r.left + 20) + ',' + Math.round((r.top + r.bottom) / 2); }
document.querySelectorAll('input').forEach(function (f) {
  f.addEventListener('input', function () { send('/typed?f=' + f.id + '&v=' + encodeURIComponent(f.value)); });
});
setInterval(function () {
  var f = document.activeElement;
  if (!f || !f.id) return;
  var r = f.getBoundingClientRect();
  send('/seen?f=' + f.id + '&top=' + Math.round(r.top) + '&bottom=' + Math.round(r.bottom) + '&vh=' + innerHeight);
}, 300);
send('/layout?heading=' + place(document.getElementById('heading')) + '&name=' + place(document.getElementById('name')) +
     '&count=' + place(document.getElementById('count')) + '&pin=' + place(document.getElementById('pin')) + '&low=' + place(document.getElementById('low')) +
     '&open=' + place(document.getElementById('open')));
</script></body></html>)";

// A pop-up with a field low in it, reporting as the page does.
const QByteArray kPopup = R"(<!DOCTYPE html><html><head><title>Form</title><style>body{margin:0}
input{display:block;box-sizing:border-box;height:28px;width:240px;margin:0 0 0 8px}</style></head><body>
<div style="height:760px"></div><input id="plow" type="text"><div style="height:2000px"></div>
<script>
function send(p) { fetch(p + '&t=' + Date.now()).catch(function () {}); }
var f = document.getElementById('plow');
f.addEventListener('input', function () { send('/typed?f=plow&v=' + encodeURIComponent(f.value)); });
setInterval(function () {
  var r = f.getBoundingClientRect();
  send('/seen?f=plow&top=' + Math.round(r.top) + '&bottom=' + Math.round(r.bottom) + '&vh=' + innerHeight +
       '&focused=' + (document.activeElement === f ? 1 : 0));
}, 300);
send('/layoutp?plow=' + Math.round(f.getBoundingClientRect().left + 20) + ',' + Math.round((f.getBoundingClientRect().top + f.getBoundingClientRect().bottom) / 2));
</script></body></html>)";

// Where the keys are, as fractions of the keyboard's rectangle: the letters' top row has ten
// keys across; the number pad (for numbers) has its digits in three columns right of the
// middle, the digit pad (for digits only) in a square block in the middle.
constexpr double kLetterRowY = 0.15;
const QString kTopRow = QStringLiteral("qwertyuiop");
struct Digit {
  char digit;
  double x, y;
};
using Pad = std::array<Digit, 10>;
constexpr Pad kNumberPad = {{{'7', 0.520, 0.15}, {'8', 0.597, 0.15}, {'9', 0.673, 0.15},
                             {'4', 0.520, 0.395}, {'5', 0.597, 0.395}, {'6', 0.673, 0.395},
                             {'1', 0.520, 0.64}, {'2', 0.597, 0.64}, {'3', 0.673, 0.64},
                             {'0', 0.597, 0.885}}};
constexpr Pad kDigitPad = {{{'7', 0.384, 0.13}, {'8', 0.462, 0.13}, {'9', 0.538, 0.13},
                            {'4', 0.384, 0.375}, {'5', 0.462, 0.375}, {'6', 0.538, 0.375},
                            {'1', 0.384, 0.625}, {'2', 0.462, 0.625}, {'3', 0.538, 0.625},
                            {'0', 0.462, 0.87}}};

QString python() { return QStringLiteral("/usr/bin/python3"); }

}  // namespace

class TestAccess : public PortalRunTest {
  Q_OBJECT

  // The run's main window ("Quessel").
  xcb_window_t mainWindow() {
    for (xcb_window_t window : windowsOf(*FRun))
      if (FDisplay.title(window) == QStringLiteral("Quessel")) return window;
    return 0;
  }

  // The keyboard's rectangle on the screen while a window of the run shows it: the keyboard
  // window covers the screen and takes input only in its shape.
  QRect keyboardRect() {
    static const QRegularExpression extents(QStringLiteral("Window shape extents:\\s+(\\d+)x(\\d+)\\+(-?\\d+)\\+(-?\\d+)"));
    // It is not always among the window manager's clients: every visible window of the program.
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

  static void click(const QPoint& at) {
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(at.x()),
                                                  QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")});
    QTest::qWait(250);
  }

  // The last value of a query item the page sent to `path` for field `field`.
  QString lastReport(const QString& path, const QString& field, const QString& item) {
    QString value;
    for (const FixtureRequest& request : FPortal.requestsFor(path)) {
      const QUrlQuery query(request.query);
      if (query.queryItemValue(QStringLiteral("f")) == field) value = query.queryItemValue(item, QUrl::FullyDecoded);
    }
    return value;
  }
  bool typed(const QString& field, const QString& value, int timeoutMs) {
    return QTest::qWaitFor([&] { return lastReport(QStringLiteral("/typed"), field, QStringLiteral("v")) == value; }, timeoutMs);
  }

  // A field's place on the screen from the page's layout report and the main window's area.
  QPoint onScreen(const QString& name) {
    const QList<FixtureRequest> layout = FPortal.requestsFor(QStringLiteral("/layout"));
    if (layout.isEmpty()) return {};
    const QStringList xy = QUrlQuery(layout.last().query).queryItemValue(name).split(u',');
    return FDisplay.geometry(mainWindow()).topLeft() + QPoint(xy.value(0).toInt(), xy.value(1).toInt());
  }

  // The environment of a login session, whose runtime folder a run as root otherwise lacks (Qt
  // then says so on every start, beside the start's own line).
  static QProcessEnvironment sessionEnvironment(const QString& folder) {
    const QString runtime = folder + QStringLiteral("/runtime");
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    return environment;
  }

  // Starts quessel with `arguments` inside `launcher` and expects it to end at once with exit
  // code 1 and the one line `message` (its start), without a window and without a process left.
  // Switches are read before the engine starts, so a bad one leaves no cache either; what the
  // keyboard loads needs the application object, which comes after the engine's start.
  void expectStartEnds(const QStringList& launcher, const QStringList& arguments, const QString& message,
                       bool beforeEngine) {
    FRun = std::make_unique<QuesselRun>(QStringLiteral("access-bad"));
    FRun->mapHostsTo(FPortal.port());
    FRun->setDevToolsPortMayBeTaken(true);
    FRun->setEnvironment(sessionEnvironment(FRun->folder()));
    if (!launcher.isEmpty()) FRun->setLauncher(launcher, E2e::isRoot());
    FRun->addArguments(arguments);
    QVERIFY2(FRun->start(), qPrintable(FRun->errorString()));
    QVERIFY2(FRun->waitForExit(15000), qPrintable(FRun->output()));
    QCOMPARE(FRun->exitCode(), 1);
    const QStringList lines = FRun->output().trimmed().split(u'\n');
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().startsWith(message), qPrintable(lines.first()));
    QVERIFY(windowsOf(*FRun).isEmpty());
    QVERIFY(FRun->processes().isEmpty());
    if (beforeEngine) QVERIFY(!QFileInfo::exists(FRun->folder() + QStringLiteral("/cache")));
  }

  // The kiosk session's check of `arguments` inside `launcher`, without a display: its exit code
  // and what it wrote.
  static std::pair<int, QString> checkSettings(const QStringList& launcher, const QStringList& arguments) {
    QProcess check;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    check.setProcessEnvironment(environment);
    const QStringList command = launcher + QStringList{E2e::programPath(), QStringLiteral("--quessel-check-settings")} + arguments;
    check.start(command.first(), command.mid(1));
    if (!check.waitForFinished(15000)) return {-1, QStringLiteral("the check did not end")};
    return {check.exitCode(), QString::fromLocal8Bit(check.readAllStandardOutput() + check.readAllStandardError()).trimmed()};
  }

  void startWithKeyboard(const QString& name, bool locked, const QProcessEnvironment& environment = {}) {
    FPortal.clearLog();
    FRun = std::make_unique<QuesselRun>(name);
    FRun->mapHostsTo(FPortal.port());
    if (!environment.isEmpty()) FRun->setEnvironment(environment);
    QStringList arguments{QStringLiteral("--quessel-on-screen-keyboard"), QStringLiteral("--quessel-keyboard-layouts=en_GB")};
    if (locked) arguments << QStringLiteral("--quessel-lockdown");
    FRun->addArguments(arguments);
    QVERIFY2(FRun->start(), qPrintable(FRun->errorString()));
    QVERIFY2(QTest::qWaitFor([&] { return !FPortal.requestsFor(QStringLiteral("/layout")).isEmpty() && mainWindow(); }, kStartMs),
             qPrintable(FRun->output()));
    // The window is maximized by now; the page reports its layout again once it has its size.
    QTest::qWait(1500);
  }

 private slots:
  void initTestCase() {
    QString problem;
    QVERIFY2(prepareStage(&problem), qPrintable(problem));
    FPortal.route(kLoginPath, FixtureRoute::html(kPage));
    FPortal.route(QStringLiteral("/popup"), FixtureRoute::html(kPopup));
    for (const char* path : {"/typed", "/seen", "/layout", "/layoutp"})
      FPortal.route(QString::fromLatin1(path), FixtureRoute::withType("text/plain", "ok"));
  }

  void cleanup() {
    if (FRun) FRun->kill();
    FRun.reset();
    if (FBus) {
      FBus->kill();
      FBus->waitForFinished(5000);
      FBus.reset();
    }
  }

  void keyboardTypesIntoTheField_data() {
    QTest::addColumn<bool>("locked");
    QTest::newRow("open") << false;
    QTest::newRow("locked") << true;
  }
  void keyboardTypesIntoTheField() {
    QFETCH(bool, locked);
    startWithKeyboard(QStringLiteral("access-keyboard"), locked);
    QVERIFY(keyboardRect().isEmpty());

    // A text field: the keyboard shows; its top row types the letters.
    click(onScreen(QStringLiteral("name")));
    QRect keyboard;
    QVERIFY2(QTest::qWaitFor([&] { return !(keyboard = keyboardRect()).isEmpty(); }, kKeyboardMs), qPrintable(FRun->output()));
    QCOMPARE(keyboard.bottom(), FDisplay.screenSize().height() - 1);
    QTest::qWait(500);
    for (QChar letter : QStringLiteral("pretty")) {
      const int column = kTopRow.indexOf(letter);
      click(QPoint(keyboard.x() + int(keyboard.width() * (column + 0.5) / 10), keyboard.y() + int(keyboard.height() * kLetterRowY)));
    }
    QVERIFY2(typed(QStringLiteral("name"), QStringLiteral("pretty"), 5000),
             qPrintable(lastReport(QStringLiteral("/typed"), QStringLiteral("name"), QStringLiteral("v"))));

    // Leaving the field for the page's text hides it.
    click(onScreen(QStringLiteral("heading")));
    QVERIFY(QTest::qWaitFor([&] { return keyboardRect().isEmpty(); }, kKeyboardMs));

    // A number field gets the number pad; a text field that asks for digits by its inputmode
    // gets the digit pad.
    const struct {
      QString field;
      const Pad& pad;
    } numeric[] = {{QStringLiteral("count"), kNumberPad}, {QStringLiteral("pin"), kDigitPad}};
    for (const auto& [field, pad] : numeric) {
      click(onScreen(field));
      QVERIFY(QTest::qWaitFor([&] { return !(keyboard = keyboardRect()).isEmpty(); }, kKeyboardMs));
      QTest::qWait(500);
      for (char digit : {'4', '2', '7'}) {
        for (const Digit& key : pad)
          if (key.digit == digit)
            click(QPoint(keyboard.x() + int(keyboard.width() * key.x), keyboard.y() + int(keyboard.height() * key.y)));
      }
      QVERIFY2(typed(field, QStringLiteral("427"), 5000),
               qPrintable(field + QStringLiteral(": ") + lastReport(QStringLiteral("/typed"), field, QStringLiteral("v"))));
      click(onScreen(QStringLiteral("heading")));
      QVERIFY(QTest::qWaitFor([&] { return keyboardRect().isEmpty(); }, kKeyboardMs));
    }

    // A field where the keyboard comes: the page makes room and shows the field above it.
    const QPoint low = onScreen(QStringLiteral("low"));
    QVERIFY2(low.y() < FDisplay.screenSize().height(), "the low field is on the screen before the keyboard shows");
    click(low);
    QVERIFY(QTest::qWaitFor([&] { return !(keyboard = keyboardRect()).isEmpty(); }, kKeyboardMs));
    QVERIFY2(low.y() > keyboard.top(), "the low field is where the keyboard comes");
    const int clientTop = FDisplay.geometry(mainWindow()).top();
    auto clear = [&] {
      const int top = lastReport(QStringLiteral("/seen"), QStringLiteral("low"), QStringLiteral("top")).toInt();
      const int bottom = lastReport(QStringLiteral("/seen"), QStringLiteral("low"), QStringLiteral("bottom")).toInt();
      const int viewport = lastReport(QStringLiteral("/seen"), QStringLiteral("low"), QStringLiteral("vh")).toInt();
      return top >= 0 && bottom <= viewport && clientTop + viewport <= keyboard.top() + 1;
    };
    QVERIFY2(QTest::qWaitFor(clear, 5000),
             qPrintable(QStringLiteral("field %1..%2 in a viewport of %3 from %4; keyboard from %5")
                            .arg(lastReport(QStringLiteral("/seen"), QStringLiteral("low"), QStringLiteral("top")),
                                 lastReport(QStringLiteral("/seen"), QStringLiteral("low"), QStringLiteral("bottom")),
                                 lastReport(QStringLiteral("/seen"), QStringLiteral("low"), QStringLiteral("vh")))
                            .arg(clientTop)
                            .arg(keyboard.top())));
    // And it is still the field the keys type into.
    click(QPoint(keyboard.x() + int(keyboard.width() * 0.05), keyboard.y() + int(keyboard.height() * kLetterRowY)));
    QVERIFY(typed(QStringLiteral("low"), QStringLiteral("q"), 5000));
    // When the keyboard goes, the page has its whole height back.
    click(onScreen(QStringLiteral("heading")).y() > clientTop ? onScreen(QStringLiteral("heading")) : QPoint(600, clientTop + 5));
    QVERIFY(QTest::qWaitFor([&] { return keyboardRect().isEmpty(); }, kKeyboardMs));
  }

  // In a pop-up the same: the pop-up makes room, its field stays in view and takes the keys.
  void keyboardInAPopUp_data() {
    QTest::addColumn<bool>("locked");
    QTest::newRow("open") << false;
    QTest::newRow("locked") << true;
  }
  void keyboardInAPopUp() {
    QFETCH(bool, locked);
    startWithKeyboard(QStringLiteral("access-popup"), locked);
    const xcb_window_t main = mainWindow();
    click(onScreen(QStringLiteral("open")));
    xcb_window_t popup = 0;
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                   for (xcb_window_t window : windowsOf(*FRun))
                     if (window != main && FDisplay.geometry(window).height() > 500) popup = window;
                   return popup && !FPortal.requestsFor(QStringLiteral("/layoutp")).isEmpty();
                 },
                 kStartMs),
             qPrintable(FRun->output()));
    QTest::qWait(1000);
    const QRect area = FDisplay.geometry(popup);
    const QStringList xy = QUrlQuery(FPortal.requestsFor(QStringLiteral("/layoutp")).last().query)
                               .queryItemValue(QStringLiteral("plow")).split(u',');
    const QPoint field = area.topLeft() + QPoint(xy.value(0).toInt(), xy.value(1).toInt());
    click(field);
    QRect keyboard;
    QVERIFY(QTest::qWaitFor([&] { return !(keyboard = keyboardRect()).isEmpty(); }, kKeyboardMs));
    QVERIFY2(field.y() > keyboard.top(), "the pop-up's field is where the keyboard comes");
    auto clear = [&] {
      const int top = lastReport(QStringLiteral("/seen"), QStringLiteral("plow"), QStringLiteral("top")).toInt();
      const int bottom = lastReport(QStringLiteral("/seen"), QStringLiteral("plow"), QStringLiteral("bottom")).toInt();
      const int viewport = lastReport(QStringLiteral("/seen"), QStringLiteral("plow"), QStringLiteral("vh")).toInt();
      return top >= 0 && bottom <= viewport && area.top() + bottom <= keyboard.top() + 1;
    };
    QVERIFY2(QTest::qWaitFor(clear, 5000),
             qPrintable(QStringLiteral("field %1..%2 in a viewport of %3 from %4; keyboard from %5")
                            .arg(lastReport(QStringLiteral("/seen"), QStringLiteral("plow"), QStringLiteral("top")),
                                 lastReport(QStringLiteral("/seen"), QStringLiteral("plow"), QStringLiteral("bottom")),
                                 lastReport(QStringLiteral("/seen"), QStringLiteral("plow"), QStringLiteral("vh")))
                            .arg(area.top())
                            .arg(keyboard.top())));
    click(QPoint(keyboard.x() + int(keyboard.width() * 0.05), keyboard.y() + int(keyboard.height() * kLetterRowY)));
    QVERIFY(typed(QStringLiteral("plow"), QStringLiteral("q"), 5000));
  }

  void screenReaderFindsThePage_data() {
    QTest::addColumn<bool>("locked");
    QTest::newRow("open") << false;
    QTest::newRow("locked") << true;
  }
  void screenReaderFindsThePage() {
    QFETCH(bool, locked);
    // A session bus of the test's own; the accessibility bus is started on it when asked for.
    FBus = std::make_unique<QProcess>();
    FBus->start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    QVERIFY(FBus->waitForStarted(5000));
    QVERIFY(QTest::qWaitFor([&] { return FBus->canReadLine(); }, 5000));
    const QString address = QString::fromLocal8Bit(FBus->readLine()).trimmed();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
    // The screen reader's part: accessibility on, before Quessel starts.
    QProcess enable;
    enable.setProcessEnvironment(environment);
    enable.start(python(), {QStringLiteral(QUESSEL_ATSPI_PROBE), QStringLiteral("enable")});
    QVERIFY(enable.waitForFinished(20000));
    QVERIFY2(enable.exitCode() == 0, enable.readAllStandardError().constData());

    FPortal.clearLog();
    FRun = std::make_unique<QuesselRun>(QStringLiteral("access-reader"));
    FRun->mapHostsTo(FPortal.port());
    FRun->setEnvironment(environment);
    if (locked) FRun->addArguments({QStringLiteral("--quessel-lockdown")});
    QVERIFY2(FRun->start(), qPrintable(FRun->errorString()));
    QVERIFY2(QTest::qWaitFor([&] { return !FPortal.requestsFor(QStringLiteral("/layout")).isEmpty(); }, kStartMs),
             qPrintable(FRun->output()));
    QString tree;
    auto found = [&] {
      QProcess probe;
      probe.setProcessEnvironment(environment);
      probe.start(python(), {QStringLiteral(QUESSEL_ATSPI_PROBE), QStringLiteral("find"), QString::number(FRun->pid())});
      if (!probe.waitForFinished(30000)) return false;
      tree = QString::fromUtf8(probe.readAllStandardOutput());
      const QStringList nodes = tree.split(u'\n');
      return nodes.contains(QStringLiteral("heading\tSign in to the exam")) &&
             (nodes.contains(QStringLiteral("push button\tStart the exam")) ||  // at-spi2 2.46
              nodes.contains(QStringLiteral("button\tStart the exam")));         // later ones
    };
    QVERIFY2(QTest::qWaitFor(found, 40000), qPrintable(tree));
  }

  void badKeyboardInputEndsTheStart_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("hidden");  // a folder made empty for the run
    QTest::addColumn<QString>("message");
    const QString plugins = QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforminputcontexts");
    const QString qml = QLibraryInfo::path(QLibraryInfo::QmlImportsPath) + QStringLiteral("/QtQuick/VirtualKeyboard");
    QTest::newRow("unknown layout") << QStringList{"--quessel-on-screen-keyboard", "--quessel-keyboard-layouts=en_GB,xx_XX"}
                                    << QString() << "Quessel: --quessel-keyboard-layouts: the keyboard has no layout 'xx_XX'";
    QTest::newRow("not a layout name") << QStringList{"--quessel-on-screen-keyboard", "--quessel-keyboard-layouts=english"}
                                       << QString() << "Quessel: --quessel-keyboard-layouts: 'english' is not a layout name";
    QTest::newRow("empty layouts") << QStringList{"--quessel-on-screen-keyboard", "--quessel-keyboard-layouts="}
                                   << QString() << "Quessel: --quessel-keyboard-layouts needs a value";
    QTest::newRow("keyboard with a value") << QStringList{"--quessel-on-screen-keyboard=yes"}
                                           << QString() << "Quessel: --quessel-on-screen-keyboard takes no value";
    QTest::newRow("input method plugin missing") << QStringList{"--quessel-on-screen-keyboard"} << plugins
        << "Quessel: --quessel-on-screen-keyboard: the on-screen keyboard is not installed (install the Debian package qt6-virtualkeyboard-plugin)";
    QTest::newRow("QML module missing") << QStringList{"--quessel-on-screen-keyboard"} << qml
        << "Quessel: --quessel-on-screen-keyboard: the on-screen keyboard is not installed (install the Debian package qml6-module-qtquick-virtualkeyboard)";
  }
  void badKeyboardInputEndsTheStart() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, hidden);
    QFETCH(QString, message);
    // What is not installed is hidden by an empty folder over it, in a mount namespace of the run.
    QStringList launcher;
    if (!hidden.isEmpty())
      launcher = QStringList{QStringLiteral("bwrap"), QStringLiteral("--dev-bind"), QStringLiteral("/"), QStringLiteral("/"),
                             QStringLiteral("--tmpfs"), hidden, QStringLiteral("--")};
    expectStartEnds(launcher, arguments, message, hidden.isEmpty());
    if (QTest::currentTestFailed()) return;
    const QString line = FRun->output().trimmed();

    // The kiosk session's check gives the same line without a display.
    const auto [exitCode, output] = checkSettings(launcher, arguments);
    QCOMPARE(exitCode, 1);
    QCOMPARE(output, line);
  }

  // What the keyboard is made of, hidden from a run by empty folders over it or an empty file
  // in a library's place (in a mount namespace of the run's, which takes root): the kiosk
  // session's check, without a display, and a start end with one line naming every Debian
  // package missing, the modules its QML imports as much as its own; with everything there the
  // check passes.
  void missingKeyboardPartsAreNamed_data() {
    QTest::addColumn<QStringList>("hidden");  // folders made empty, files emptied
    QTest::addColumn<QStringList>("arguments");  // besides --quessel-on-screen-keyboard
    QTest::addColumn<QString>("packages");       // empty: nothing missing
    const QString qml = QLibraryInfo::path(QLibraryInfo::QmlImportsPath) + u'/';
    const QString plugins = QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforminputcontexts");
    QTest::newRow("everything there") << QStringList() << QStringList() << "";
    QTest::newRow("everything there, layouts") << QStringList() << QStringList{"--quessel-keyboard-layouts=de_DE,en_GB"} << "";
    QTest::newRow("QtQuick.Layouts") << QStringList{qml + "QtQuick/Layouts"} << QStringList() << "qml6-module-qtquick-layouts";
    QTest::newRow("QtQuick.Window") << QStringList{qml + "QtQuick/Window"} << QStringList() << "qml6-module-qtquick-window";
    QTest::newRow("QtQuick.Window and QtQuick.Layouts")
        << QStringList{qml + "QtQuick/Window", qml + "QtQuick/Layouts"} << QStringList()
        << "qml6-module-qtquick-layouts qml6-module-qtquick-window";
    QTest::newRow("QtQuick.Layouts' plugin does not load") << QStringList{qml + "QtQuick/Layouts/libqquicklayoutsplugin.so"}
                                                           << QStringList() << "qml6-module-qtquick-layouts";
#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
    // Qt 6.8's QtQml resolves it without its folder.
    QTest::newRow("QtQml.WorkerScript") << QStringList{qml + "QtQml/WorkerScript"} << QStringList() << "qml6-module-qtqml-workerscript";
#endif
    QTest::newRow("Qt.labs.folderlistmodel")
        << QStringList{qml + "Qt/labs/folderlistmodel"} << QStringList() << "qml6-module-qt-labs-folderlistmodel";
    QTest::newRow("the keyboard's styles") << QStringList{qml + "QtQuick/VirtualKeyboard/Styles"} << QStringList()
                                           << "qml6-module-qtquick-virtualkeyboard";
    QTest::newRow("the keyboard's layouts, layouts asked for")
        << QStringList{qml + "QtQuick/VirtualKeyboard/Layouts"} << QStringList{"--quessel-keyboard-layouts=en_GB"}
        << "qml6-module-qtquick-virtualkeyboard";
    QTest::newRow("the input method plugin and QtQuick.Window") << QStringList{plugins, qml + "QtQuick/Window"} << QStringList()
                                                                << "qml6-module-qtquick-window qt6-virtualkeyboard-plugin";
  }
  void missingKeyboardPartsAreNamed() {
    QFETCH(QStringList, hidden);
    QFETCH(QStringList, arguments);
    QFETCH(QString, packages);
    if (!E2e::isRoot()) QSKIP("hiding installed files takes root (a mount namespace of the run's)");
    QStringList launcher{QStringLiteral("bwrap"), QStringLiteral("--dev-bind"), QStringLiteral("/"), QStringLiteral("/")};
    for (const QString& path : hidden) {
      QVERIFY2(QFileInfo::exists(path), qPrintable(path));
      if (QFileInfo(path).isDir())
        launcher << QStringLiteral("--tmpfs") << path;
      else
        launcher << QStringLiteral("--ro-bind") << QStringLiteral("/dev/null") << path;
    }
    launcher << QStringLiteral("--");
    arguments.prepend(QStringLiteral("--quessel-on-screen-keyboard"));

    const auto [exitCode, output] = checkSettings(launcher, arguments);
    if (packages.isEmpty()) {
      QCOMPARE(output, QString());
      QCOMPARE(exitCode, 0);
      return;
    }
    const QString line = QStringLiteral("Quessel: --quessel-on-screen-keyboard: the on-screen keyboard is not installed "
                                        "(install the Debian %1 %2)")
                             .arg(packages.contains(u' ') ? QStringLiteral("packages") : QStringLiteral("package"), packages);
    QCOMPARE(output, line);
    QCOMPARE(exitCode, 1);
    expectStartEnds(launcher, arguments, line, false);
    if (QTest::currentTestFailed()) return;
    QCOMPARE(FRun->output().trimmed(), line);
  }

 private:
  std::unique_ptr<QProcess> FBus;
};

QTEST_GUILESS_MAIN(TestAccess)
#include "TestAccess.moc"
