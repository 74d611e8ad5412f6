// The real quessel with --quessel-screen on an X server of the test's own, 2560x1024, split by
// xrandr into two monitors as two screens side by side are: "left" (the output, primary) and
// "right". The window fills its screen and a plain cover fills the other; clicks of any button
// on the cover open nothing. A monitor unplugged is released and one plugged in is covered
// within 2 s; when the window's own screen goes it moves to the other. What X reports of the
// windows is read with xdotool, as an outside program sees them.
#include <QProcess>
#include <QRect>
#include <QTest>

#include "E2eEnvironment.h"
#include "PortalRunTest.h"
#include "PrivateDisplay.h"
#include "QuesselRun.h"

namespace {

constexpr int kStartMs = 45000;
// What a screen change may take to be followed.
constexpr int kFollowMs = 2000;
const QRect kLeft(0, 0, 1280, 1024);
const QRect kRight(1280, 0, 1280, 1024);
const QByteArray kPage = "<!DOCTYPE html><title>Login</title><p>Sign in, please.";

struct TWindow {
  QString Name;
  QRect Geometry;
};

}  // namespace

class TestScreens : public PortalRunTest {
  Q_OBJECT

 private:
  QString FScreenDisplay;

  QString diagnosis() const { return FRun ? QStringLiteral("\n--- quessel output ---\n") + FRun->output() : QString(); }

  QString Run(const QString& program, const QStringList& arguments, bool* ok = nullptr) const {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), FScreenDisplay);
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    const bool finished = process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit;
    if (ok) *ok = finished && process.exitCode() == 0;
    return QString::fromLocal8Bit(process.readAllStandardOutput());
  }
  bool Xrandr(const QString& arguments) const {
    bool ok = false;
    Run(QStringLiteral("xrandr"), arguments.split(u' '), &ok);
    return ok;
  }

  // Quessel's visible windows, as X has them.
  QList<TWindow> Windows() const {
    QList<TWindow> windows;
    const QStringList ids = Run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                            QStringLiteral("--name"), QStringLiteral("^Quessel")})
                                .split(u'\n', Qt::SkipEmptyParts);
    for (const QString& id : ids) {
      TWindow window;
      window.Name = Run(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), id}).trimmed();
      int x = 0, y = 0, width = 0, height = 0;
      for (const QString& line : Run(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), id}).split(u'\n')) {
        const QString value = line.section(u'=', 1);
        if (line.startsWith(u"X=")) x = value.toInt();
        if (line.startsWith(u"Y=")) y = value.toInt();
        if (line.startsWith(u"WIDTH=")) width = value.toInt();
        if (line.startsWith(u"HEIGHT=")) height = value.toInt();
      }
      window.Geometry = QRect(x, y, width, height);
      windows << window;
    }
    return windows;
  }
  // "window x,y wxh" and "cover x,y wxh", sorted, for comparing.
  QString Layout() const {
    QStringList layout;
    for (const TWindow& w : Windows())
      layout << QStringLiteral("%1 %2,%3 %4x%5")
                    .arg(w.Name == u"Quessel" ? QStringLiteral("window") : w.Name == u"Quessel screen cover" ? QStringLiteral("cover") : w.Name)
                    .arg(w.Geometry.x()).arg(w.Geometry.y()).arg(w.Geometry.width()).arg(w.Geometry.height());
    layout.sort();
    return layout.join(QStringLiteral("; "));
  }
  static QString Expected(const QRect& window, const QList<QRect>& covers) {
    QStringList layout;
    const auto text = [](const QString& name, const QRect& r) {
      return QStringLiteral("%1 %2,%3 %4x%5").arg(name).arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    };
    layout << text(QStringLiteral("window"), window);
    for (const QRect& cover : covers) layout << text(QStringLiteral("cover"), cover);
    layout.sort();
    return layout.join(QStringLiteral("; "));
  }
  bool LayoutBecomes(const QString& expected, int timeoutMs) const {
    return QTest::qWaitFor([&] { return Layout() == expected; }, timeoutMs);
  }

  bool StartOn(PrivateDisplay& display, const QStringList& arguments, QString* why) {
    if (!display.start()) {
      *why = display.errorString();
      return false;
    }
    FScreenDisplay = display.name();
    if (!Xrandr(QStringLiteral("--setmonitor left 1280/0x1024/0+0+0 screen")) ||
        !Xrandr(QStringLiteral("--setmonitor right 1280/0x1024/0+1280+0 none"))) {
      *why = QStringLiteral("xrandr cannot make the two monitors");
      return false;
    }
    FRun = std::make_unique<QuesselRun>(QStringLiteral("screens"));
    FRun->mapHostsTo(FPortal.port());
    FRun->addArguments(arguments);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), FScreenDisplay);
    FRun->setEnvironment(environment);
    if (!FRun->start()) {
      *why = FRun->errorString();
      return false;
    }
    return true;
  }

 private slots:
  void initTestCase() {
    QString error;
    QVERIFY2(prepareStage(&error), qPrintable(error));
    FPortal.route(QStringLiteral("/tulma/barex/Login.aspx"), FixtureRoute::html(kPage));
  }

  void everyOtherScreenCovered_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QRect>("home");
    QTest::addColumn<QRect>("other");
    QTest::newRow("primary") << QStringList{"--quessel-screen=primary"} << kLeft << kRight;
    QTest::newRow("primary, locked down") << QStringList{"--quessel-screen=primary", "--quessel-lockdown"} << kLeft << kRight;
    QTest::newRow("by name") << QStringList{"--quessel-screen=right"} << kRight << kLeft;
  }
  void everyOtherScreenCovered() {
    QFETCH(QStringList, arguments);
    QFETCH(QRect, home);
    QFETCH(QRect, other);
    PrivateDisplay display(QStringLiteral("2560x1024x24"));
    QString why;
    QVERIFY2(StartOn(display, arguments, &why), qPrintable(why));
    const QString both = Expected(home, {other});
    QVERIFY2(LayoutBecomes(both, kStartMs), qPrintable(Layout() + diagnosis()));

    // Clicks of every button on the cover: nothing opens, nothing moves.
    const QPoint onCover = other.center();
    for (const char* button : {"1", "2", "3"}) {
      bool ok = false;
      Run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(onCover.x()), QString::number(onCover.y()),
                                      QStringLiteral("click"), QLatin1String(button)}, &ok);
      QVERIFY(ok);
    }
    QTest::qWait(1000);
    QCOMPARE(Layout(), both);

    if (home == kLeft) {
      // The other screen unplugged: released; plugged in again: covered.
      QVERIFY(Xrandr(QStringLiteral("--delmonitor right")));
      QVERIFY2(LayoutBecomes(Expected(home, {}), kFollowMs), qPrintable(Layout()));
      QVERIFY(Xrandr(QStringLiteral("--setmonitor right 1280/0x1024/0+1280+0 none")));
      QVERIFY2(LayoutBecomes(both, kFollowMs), qPrintable(Layout()));
    } else {
      // The window's own screen unplugged: it moves to the one left, which needs no cover.
      QVERIFY(Xrandr(QStringLiteral("--delmonitor right")));
      QVERIFY2(LayoutBecomes(Expected(other, {}), kFollowMs), qPrintable(Layout()));
      // Back: the window returns to its screen, the other is covered again.
      QVERIFY(Xrandr(QStringLiteral("--setmonitor right 1280/0x1024/0+1280+0 none")));
      QVERIFY2(LayoutBecomes(both, kFollowMs), qPrintable(Layout()));
    }
    QVERIFY(FRun->isRunning());
  }

  // A screen that is not there: one line, exit code 1, no window.
  void screenThatIsNotThere() {
    PrivateDisplay display(QStringLiteral("2560x1024x24"));
    QString why;
    QVERIFY2(StartOn(display, {QStringLiteral("--quessel-screen=HDMI-9")}, &why), qPrintable(why));
    QVERIFY2(FRun->waitForExit(kStartMs), qPrintable(diagnosis()));
    QCOMPARE(FRun->exitCode(), 1);
    QVERIFY2(FRun->output().contains(u"Quessel: --quessel-screen=HDMI-9: no screen is called HDMI-9 (the screens: left, right)\n"),
             qPrintable(FRun->output()));
    QCOMPARE(Layout(), QString());
  }
};

QTEST_GUILESS_MAIN(TestScreens)
#include "TestScreens.moc"
