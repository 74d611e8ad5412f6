// The candidate's zoom on the real engine, with the window in the test process: the zoom keys
// and Ctrl with the wheel come from the X server as a user's would (xdotool), and the page
// itself says what it got (window.devicePixelRatio follows the zoom; a plain wheel scrolls).
// A two-finger touch pinch is the engine's own zoom (visualViewport.scale). Each row runs open
// and locked down. A hall's starting zoom holds on every page of a host, a page of another
// host starts there again, and so does the next candidate.
#include <memory>

#include <QApplication>
#include <QPointingDevice>
#include <QProcess>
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
const QString kOther = QStringLiteral("elsewhere.example");
const QByteArray kPage =
    "<!DOCTYPE html><meta name=viewport content='width=device-width'><title>Page</title>"
    "<style>body { margin: 0; height: 5000px; font: 20px sans-serif }</style><p>Question one.";

bool Xdotool(const QStringList& arguments) {
  QProcess xdotool;
  xdotool.start(QStringLiteral("xdotool"), arguments);
  return xdotool.waitForFinished(5000) && xdotool.exitStatus() == QProcess::NormalExit && xdotool.exitCode() == 0;
}

}  // namespace

class TestZoom : public QObject {
  Q_OBJECT

 public:
  explicit TestZoom(quint16 port) : FPort(port) {}

 private:
  quint16 FPort;
  FixtureServer FServer;
  std::unique_ptr<TMainForm> FForm;

  QString Url(const QString& path, const QString& host = E2e::portalHost()) const {
    return QStringLiteral("http://%1%2").arg(host, path);
  }
  QWebEngineView* MainView() const { return qobject_cast<QWebEngineView*>(FForm->crm->HostedWindow()); }
  QString MainUrl() const { return MainView()->url().toString(); }
  QWidget* Input() const { return MainView()->focusProxy() ? MainView()->focusProxy() : MainView(); }

  QVariant RunScript(const QString& script, QWebEngineView* view = nullptr) {
    auto answer = std::make_shared<std::pair<QVariant, bool>>();
    (view ? view : MainView())->page()->runJavaScript(script, [answer](const QVariant& v) { *answer = {v, true}; });
    if (!RunUntil([&] { return answer->second; }, kTimeoutMs)) qWarning() << "no answer to" << script;
    return answer->first;
  }
  // The zoom the page sees, in percent.
  int PagePercent() { return qRound(RunScript(QStringLiteral("window.devicePixelRatio")).toDouble() * 100); }
  bool PageShowsPercent(int percent) {
    return RunUntil([&] { return PagePercent() == percent; }, kTimeoutMs);
  }

  void Open(bool locked, int startPercent = 100) {
    FForm.reset();
    RunFor(200);
    TLockdownOptions options;
    options.Enabled = locked;
    options.AllowedHosts = QStringList{kOther};
    FForm = std::make_unique<TMainForm>(nullptr, options);
    FForm->SetStartZoom(startPercent);
    FForm->setGeometry(0, 0, 1000, 800);
    FForm->show();
    FForm->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(FForm.get()));
    QVERIFY(RunUntil([&] { return MainUrl().endsWith(u"Login.aspx") && !FForm->Loading(); }, kTimeoutMs));
  }

  bool Load(const QString& url) {
    FForm->crm->Load(url);
    return RunUntil([&] { return MainUrl() == url && !FForm->Loading(); }, kTimeoutMs);
  }

 private slots:
  void initTestCase() {
    QVERIFY2(E2e::displayProblem().isEmpty(), qPrintable(E2e::displayProblem()));
    QVERIFY2(FServer.listen(FPort), qPrintable(FServer.errorString()));
    FServer.route(QStringLiteral("/tulma/barex/Login.aspx"), FixtureRoute::html(kPage));
    FServer.route(QStringLiteral("/page.html"), FixtureRoute::html(kPage));
    FServer.route(QStringLiteral("/other.html"), FixtureRoute::html(kPage));
  }
  void cleanupTestCase() { FForm.reset(); }

  // Input from the X server, one xdotool call per step; the pointer rests on the page.
  void keysAndWheel_data() {
    QTest::addColumn<bool>("locked");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<int>("percent");
    for (const bool locked : {false, true}) {
      const char* mode = locked ? "locked" : "open";
      QTest::addRow("%s: Ctrl+plus", mode) << locked << QStringList{"key ctrl+plus"} << 110;
      QTest::addRow("%s: Ctrl+equal", mode) << locked << QStringList{"key ctrl+equal"} << 110;
      QTest::addRow("%s: Ctrl+minus twice", mode) << locked << QStringList{"key ctrl+minus", "key ctrl+minus"} << 80;
      // The keypad's keys by their evdev key codes (86 plus, 82 minus): by name, xdotool may pick
      // a level of the key that needs Alt (seen on Debian unstable), and Ctrl+Alt+keypad plus is
      // the X server's own video mode key.
      QTest::addRow("%s: the keypad's plus and minus", mode) << locked << QStringList{"key ctrl+86", "key ctrl+86", "key ctrl+82"} << 110;
      QTest::addRow("%s: Ctrl+0 after plus", mode) << locked << QStringList{"key ctrl+plus", "key ctrl+plus", "key ctrl+0"} << 100;
      QTest::addRow("%s: Ctrl and the wheel up", mode) << locked << QStringList{"keydown ctrl click 4 keyup ctrl"} << 110;
      QTest::addRow("%s: Ctrl and the wheel down", mode) << locked << QStringList{"keydown ctrl click 5 click 5 keyup ctrl"} << 80;
    }
  }
  void keysAndWheel() {
    QFETCH(bool, locked);
    QFETCH(QStringList, steps);
    QFETCH(int, percent);
    Open(locked);
    QVERIFY(PageShowsPercent(100));
    const QPoint centre = FForm->mapToGlobal(FForm->rect().center());
    QVERIFY(Xdotool({QStringLiteral("mousemove"), QString::number(centre.x()), QString::number(centre.y())}));
    for (const QString& step : steps) {
      QVERIFY2(Xdotool(step.split(u' ')), qPrintable(step));
      RunFor(150);
    }
    QVERIFY2(PageShowsPercent(percent), qPrintable(QString::number(PagePercent())));
    // The zoom keys never reach the page; the wheel without Ctrl still scrolls it.
    QVERIFY(Xdotool({QStringLiteral("click"), QStringLiteral("5")}));
    QVERIFY(RunUntil([&] { return RunScript(QStringLiteral("window.scrollY")).toInt() > 0; }, kTimeoutMs));
    QCOMPARE(PagePercent(), percent);
  }

  // Two fingers on a touch screen move apart: the engine zooms into the page.
  void touchPinch_data() {
    QTest::addColumn<bool>("locked");
    QTest::newRow("open") << false;
    QTest::newRow("locked") << true;
  }
  void touchPinch() {
    QFETCH(bool, locked);
    Open(locked);
    static QPointingDevice* screen = QTest::createTouchDevice(QInputDevice::DeviceType::TouchScreen);
    QWidget* target = Input();
    const QPoint centre = target->rect().center();
    QTest::touchEvent(target, screen).press(0, centre - QPoint(40, 0)).press(1, centre + QPoint(40, 0));
    for (int step = 1; step <= 20; ++step) {
      RunFor(16);
      QTest::touchEvent(target, screen).move(0, centre - QPoint(40 + 10 * step, 0)).move(1, centre + QPoint(40 + 10 * step, 0));
    }
    RunFor(16);
    QTest::touchEvent(target, screen).release(0, centre - QPoint(240, 0)).release(1, centre + QPoint(240, 0));
    QVERIFY2(RunUntil([&] { return RunScript(QStringLiteral("visualViewport.scale")).toDouble() > 1.5; }, kTimeoutMs),
             qPrintable(RunScript(QStringLiteral("visualViewport.scale")).toString()));
  }

  // A pop-up zooms by itself, from the hall's starting zoom; the main window stays as it was.
  void popupZoomsByItself_data() {
    QTest::addColumn<bool>("locked");
    QTest::newRow("open") << false;
    QTest::newRow("locked") << true;
  }
  void popupZoomsByItself() {
    QFETCH(bool, locked);
    Open(locked, 125);
    RunScript(QStringLiteral("window.open('/page.html', '_blank', 'width=500,height=400'); true"));
    QWebEngineView* popup = nullptr;
    QVERIFY(RunUntil([&] {
      for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window == FForm.get() || !window->isVisible()) continue;
        auto* view = qobject_cast<QWebEngineView*>(window);
        if (!view) view = window->findChild<QWebEngineView*>();
        if (view && view->url().path() == u"/page.html") popup = view;
      }
      return popup && !popup->page()->isLoading();
    }, kTimeoutMs));
    const auto popupPercent = [&] { return qRound(RunScript(QStringLiteral("window.devicePixelRatio"), popup).toDouble() * 100); };
    QVERIFY(RunUntil([&] { return popupPercent() == 125; }, kTimeoutMs));
    QWidget* input = popup->focusProxy() ? popup->focusProxy() : popup;
    QTest::keyClick(input, Qt::Key_Equal, Qt::ControlModifier);
    QTest::keyClick(input, Qt::Key_Equal, Qt::ControlModifier);
    QVERIFY2(RunUntil([&] { return popupPercent() == 175; }, kTimeoutMs), qPrintable(QString::number(popupPercent())));
    QCOMPARE(PagePercent(), 125);
    popup->window()->close();
  }

  // A hall's starting zoom: every page of a host keeps the candidate's zoom, a page of another
  // host starts at the hall's zoom again, and so does the next candidate.
  void zoomStaysWithItsHost_data() {
    QTest::addColumn<bool>("locked");
    QTest::newRow("open") << false;
    QTest::newRow("locked") << true;
  }
  void zoomStaysWithItsHost() {
    QFETCH(bool, locked);
    Open(locked, 125);
    QVERIFY2(PageShowsPercent(125), qPrintable(QString::number(PagePercent())));
    QTest::keyClick(Input(), Qt::Key_Equal, Qt::ControlModifier);
    QVERIFY(PageShowsPercent(150));
    QVERIFY(Load(Url(QStringLiteral("/page.html"))));
    QVERIFY2(PageShowsPercent(150), qPrintable(QString::number(PagePercent())));
    QVERIFY(Load(Url(QStringLiteral("/other.html"), kOther)));
    QVERIFY2(PageShowsPercent(125), qPrintable(QString::number(PagePercent())));
    QTest::keyClick(Input(), Qt::Key_Minus, Qt::ControlModifier);
    QVERIFY(PageShowsPercent(110));
    FForm->ResetSession();
    QVERIFY(RunUntil([&] { return MainUrl().endsWith(u"Login.aspx") && !FForm->Loading(); }, kTimeoutMs));
    QVERIFY2(PageShowsPercent(125), qPrintable(QString::number(PagePercent())));
  }
};

QUESSEL_MAPPED_ENGINE_TEST_MAIN(TestZoom, "elsewhere.example")
#include "TestZoom.moc"
