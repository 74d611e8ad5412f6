// Drags on the real engine in the test process, the mouse moved by the X server (xdotool) as a
// candidate's hand moves it: a drag that starts in the program's own window (an element dropped
// on a box, selected text moved within a field or to another one) works open and locked down;
// a drag from another program (a small Qt program of its own, offering text or a file) reaches
// the page open and is refused locked down.
#include <memory>

#include <QApplication>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "E2eEnvironment.h"
#include "FixtureServer.h"
#include "MappedEngineTestMain.h"
#include "RunUntil.h"
#include "components/TChromium.h"
#include "ui/TMainForm.h"

namespace {

constexpr int kTimeoutMs = 20000;
// How long a refused drop gets to arrive all the same before the row counts it refused.
constexpr int kQuietMs = 2500;
// The other program's window, beside the test's.
const QRect kOtherWindow(1050, 100, 200, 200);

// A question answered by dragging: an element onto a box, and two text fields. The page notes
// each drop it sees, and each mouse press.
const QByteArray kDragsPage =
    "<!DOCTYPE html><title>Drags</title>"
    "<style>body { margin: 0; font: 24px monospace } div { position: absolute }"
    "#item { left: 20px; top: 20px; width: 160px; height: 60px; background: #c33 }"
    "#box { left: 300px; top: 20px; width: 250px; height: 160px; background: #39c }"
    "input { position: absolute; left: 20px; width: 500px; font: 24px monospace; padding: 0; border: 1px solid #000 }"
    "#field { top: 250px } #other { top: 330px }</style>"
    "<div id=item draggable=true>Answer B</div><div id=box></div>"
    "<input id=field value='alpha beta'><input id=other value='gamma'>"
    "<script>"
    "window.drops = []; window.presses = 0;"
    "document.addEventListener('mousedown', () => ++window.presses);"
    "item.addEventListener('dragstart', e => e.dataTransfer.setData('text/plain', 'answer B'));"
    "box.addEventListener('dragover', e => e.preventDefault());"
    "box.addEventListener('drop', e => { e.preventDefault(); const d = e.dataTransfer;"
    "  drops.push('box: ' + (d.files.length ? 'file ' + d.files[0].name : d.getData('text/plain'))); });"
    "for (const f of [field, other]) f.addEventListener('drop', () => drops.push(f.id));"
    "</script>";

}  // namespace

class TestLockdownDrags : public QObject {
  Q_OBJECT

 public:
  explicit TestLockdownDrags(quint16 port) : FPort(port) {}

 private:
  quint16 FPort;
  FixtureServer FServer;
  std::unique_ptr<TMainForm> FForm;
  bool FLocked = false;

  QString Url(const QString& path) const { return QStringLiteral("http://%1%2").arg(E2e::portalHost(), path); }
  QWebEngineView* MainView() const { return qobject_cast<QWebEngineView*>(FForm->crm->HostedWindow()); }
  QWidget* Input() const { return MainView()->focusProxy() ? MainView()->focusProxy() : MainView(); }

  QVariant RunScript(const QString& script) {
    auto answer = std::make_shared<std::pair<QVariant, bool>>();
    MainView()->page()->runJavaScript(script, [answer](const QVariant& v) { *answer = {v, true}; });
    if (!RunUntil([&] { return answer->second; }, kTimeoutMs)) qWarning() << "no answer to" << script;
    return answer->first;
  }
  // A point of the page, in the screen's coordinates.
  QPoint OnScreen(const QVariant& pagePoint) const {
    const QVariantList xy = pagePoint.toList();
    return Input()->mapToGlobal(QPoint(xy.value(0).toInt(), xy.value(1).toInt()));
  }
  // The centre of the element with id `id`, or a point `offset` pixels right of its left edge.
  QPoint Element(const QString& id, int offset = -1) {
    return OnScreen(RunScript(QStringLiteral("(r => [Math.round(%2 < 0 ? r.x + r.width / 2 : r.x + %2), Math.round(r.y + r.height / 2)])"
                                             "(document.getElementById('%1').getBoundingClientRect())")
                                  .arg(id).arg(offset)));
  }

  // Runs xdotool to its end while the event loop runs: a drag holds the loop of its own until
  // the button goes up.
  static bool Xdotool(const QStringList& arguments) {
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), arguments);
    if (!xdotool.waitForStarted(5000)) return false;
    const bool ended = RunUntil([&] { return xdotool.state() == QProcess::NotRunning; }, kTimeoutMs);
    return ended && xdotool.exitStatus() == QProcess::NormalExit && xdotool.exitCode() == 0;
  }
  // Presses at `from`, moves in steps to `to` and lets go there, as a hand does.
  static bool Drag(const QPoint& from, const QPoint& to) {
    const QPoint middle = (from + to) / 2;
    QStringList steps{"mousemove", QString::number(from.x()), QString::number(from.y()), "sleep", "0.3", "mousedown", "1"};
    for (const QPoint& at : {from + QPoint(6, 0), from + QPoint(14, 2), middle, to - QPoint(6, 0), to})
      steps << "sleep" << "0.3" << "mousemove" << QString::number(at.x()) << QString::number(at.y());
    steps << "sleep" << "0.5" << "mouseup" << "1";
    return Xdotool(steps);
  }

  void Open(bool locked) {
    if (FForm && FLocked == locked) return;
    FForm.reset();
    RunFor(200);
    TLockdownOptions options;
    options.Enabled = locked;
    FForm = std::make_unique<TMainForm>(nullptr, options);
    FLocked = locked;
    FForm->setGeometry(0, 0, 1000, 800);
    FForm->show();
    FForm->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(FForm.get()));
    QVERIFY(RunUntil([&] { return MainView()->url().path().endsWith(u"Login.aspx") && !FForm->Loading(); }, kTimeoutMs));
  }

  // The drags page, taking input: a new page's first frames may come before the engine takes
  // input, so a press in an empty place is given until the page has seen one.
  bool ShowDragsPage() {
    FForm->crm->Load(Url(QStringLiteral("/drags.html")));
    if (!RunUntil([&] { return MainView()->url().path() == u"/drags.html" && !FForm->Loading(); }, kTimeoutMs)) return false;
    const QPoint empty = Input()->mapToGlobal(QPoint(700, 600));
    for (int click = 0; click < 5; ++click) {
      if (!Xdotool({"mousemove", QString::number(empty.x()), QString::number(empty.y()), "click", "1"})) return false;
      if (RunUntil([&] { return RunScript(QStringLiteral("window.presses")).toInt() > 0; }, 2000)) return true;
    }
    return false;
  }

 private slots:
  void initTestCase() {
    QVERIFY2(E2e::displayProblem().isEmpty(), qPrintable(E2e::displayProblem()));
    QVERIFY2(FServer.listen(FPort), qPrintable(FServer.errorString()));
    FServer.route(QStringLiteral("/tulma/barex/Login.aspx"), FixtureRoute::html("<!DOCTYPE html><title>Login</title>"));
    FServer.route(QStringLiteral("/drags.html"), FixtureRoute::html(kDragsPage));
  }
  void cleanupTestCase() {
    FForm.reset();
    RunFor(200);
  }

  void drags_data() {
    QTest::addColumn<QString>("way");
    QTest::addColumn<bool>("locked");
    QTest::addColumn<bool>("dropped");  // whether the page gets the drop
    for (bool locked : {false, true}) {
      const char* mode = locked ? "locked" : "open";
      QTest::addRow("element onto the box, %s", mode) << "element onto the box" << locked << true;
      QTest::addRow("text within a field, %s", mode) << "text within a field" << locked << true;
      QTest::addRow("text to another field, %s", mode) << "text to another field" << locked << true;
      QTest::addRow("another program's file onto the box, %s", mode) << "other's file onto the box" << locked << !locked;
      QTest::addRow("another program's text onto a field, %s", mode) << "other's text onto a field" << locked << !locked;
    }
  }
  void drags() {
    QFETCH(QString, way);
    QFETCH(bool, locked);
    QFETCH(bool, dropped);
    Open(locked);
    if (QTest::currentTestFailed()) return;
    QVERIFY(ShowDragsPage());

    std::unique_ptr<QProcess> other;
    const auto endOther = qScopeGuard([&other] {
      if (!other) return;
      other->kill();
      other->waitForFinished(5000);
    });
    QPoint from;
    QPoint to;
    if (way.startsWith(u"other")) {
      other = std::make_unique<QProcess>();
      other->setProcessChannelMode(QProcess::ForwardedErrorChannel);
      other->start(QStringLiteral(QUESSEL_OTHER_DRAG_SOURCE),
                   {QString::number(kOtherWindow.x()), QString::number(kOtherWindow.y()),
                    QString::number(kOtherWindow.width()), QString::number(kOtherWindow.height()),
                    way.contains(u"file") ? QStringLiteral("file") : QStringLiteral("text")});
      QVERIFY(other->waitForStarted(5000));
      QVERIFY(RunUntil([&] { return other->canReadLine() && other->readLine() == "shown\n"; }, kTimeoutMs));
      // The window manager's placing, if any, and the first frame.
      RunFor(500);
      from = kOtherWindow.center();
      to = Element(way.endsWith(u"box") ? QStringLiteral("box") : QStringLiteral("other"));
    } else if (way == u"element onto the box") {
      from = Element(QStringLiteral("item"));
      to = Element(QStringLiteral("box"));
    } else {
      // "alpha" selected in the first field; pressed on its third letter.
      const int letter = RunScript(QStringLiteral("(c => { c.font = getComputedStyle(field).font; return Math.round(c.measureText('a').width); })"
                                                  "(document.createElement('canvas').getContext('2d'))")).toInt();
      QVERIFY(letter > 0);
      RunScript(QStringLiteral("field.focus(); field.setSelectionRange(0, 5); true"));
      from = Element(QStringLiteral("field"), 1 + 2 * letter + letter / 2);
      to = way == u"text within a field" ? Element(QStringLiteral("field"), 400) : Element(QStringLiteral("other"), 300);
    }
    QVERIFY(Drag(from, to));
    if (other) {
      // The other program's drag has ended once it says so.
      QVERIFY(RunUntil([&] { return other->canReadLine(); }, kTimeoutMs));
      qInfo("the other program: %s", other->readLine().trimmed().constData());
    }

    const QString expected = way == u"element onto the box" ? QStringLiteral("box: answer B")
                             : way == u"other's file onto the box" ? QStringLiteral("box: file hostname")
                             : way == u"text within a field" ? QStringLiteral("field")
                                                             : QStringLiteral("other");
    auto drops = [&] { return RunScript(QStringLiteral("window.drops.join('|')")).toString(); };
    auto values = [&] { return RunScript(QStringLiteral("field.value + '|' + other.value")).toString(); };
    if (dropped) {
      QVERIFY2(RunUntil([&] { return drops() == expected; }, kTimeoutMs), qPrintable(drops() + QStringLiteral(" / ") + values()));
      // What the drop did to the fields: text moved, or put where it was dropped.
      const QStringList fields = values().split(u'|');
      if (way == u"text within a field") {
        QVERIFY2(fields[0].indexOf(u"beta") < fields[0].indexOf(u"alpha") && fields[0].count(u"alpha") == 1, qPrintable(fields[0]));
      } else if (way == u"text to another field") {
        QVERIFY2(!fields[0].contains(u"alpha") && fields[1].contains(u"alpha"), qPrintable(values()));
      } else if (way == u"other's text onto a field") {
        QVERIFY2(fields[1].contains(u"from another program"), qPrintable(values()));
      }
    } else {
      RunFor(kQuietMs);
      QVERIFY2(drops().isEmpty(), qPrintable(drops()));
      QCOMPARE(values(), QStringLiteral("alpha beta|gamma"));
      QCOMPARE(MainView()->url().path(), QStringLiteral("/drags.html"));
    }
  }
};

QUESSEL_MAPPED_ENGINE_TEST_MAIN(TestLockdownDrags)
#include "TestLockdownDrags.moc"
