// The candidate's zoom: keys and the wheel step through the stops from 25 to 500 percent, with
// the keyboard's and the keypad's keys, locked down or not; other keys and a plain wheel go to
// the page. A zoom stays while the pages come from the same web host, and a page of another
// host, or the next candidate, starts at the hall's starting zoom.
#include <cmath>

#include <QWheelEvent>

#include "TestMainForm.h"
#include "ui/TMainForm.h"
#include "components/TChromium.h"

namespace {

double PercentOfLevel(double level) { return std::round(100.0 * std::pow(1.2, level) * 10.0) / 10.0; }

double PercentNow() { return PercentOfLevel(FakeEngine::CreatedBrowser()->ZoomLevel); }

// Ctrl with the wheel, turned by delta (120 a notch).
bool Wheel(QWidget* target, int delta, Qt::KeyboardModifiers modifiers = Qt::ControlModifier) {
  const QPointF at(10, 10);
  QWheelEvent wheel(at, target->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(target, &wheel);
  return wheel.isAccepted();
}

}  // namespace

void TestMainForm::zoomKeysAndWheel_data() {
  QTest::addColumn<bool>("lockdown");
  QTest::addColumn<int>("start");     // the hall's starting zoom
  // + = - 0: the keys; p m z: the keypad's plus, minus and 0; w W: a wheel notch in, out;
  // h: half a notch in; s: a notch without Ctrl
  QTest::addColumn<QString>("input");
  QTest::addColumn<double>("percent");
  for (const bool lockdown : {false, true}) {
    const char* mode = lockdown ? "locked, " : "open, ";
    QTest::addRow("%sin", mode) << lockdown << 100 << "+" << 110.0;
    QTest::addRow("%sin with equals", mode) << lockdown << 100 << "=" << 110.0;
    QTest::addRow("%sout twice", mode) << lockdown << 100 << "--" << 80.0;
    QTest::addRow("%skeypad in and out", mode) << lockdown << 100 << "ppm" << 110.0;
    QTest::addRow("%swheel", mode) << lockdown << 100 << "wwW" << 110.0;
    QTest::addRow("%shalf notches add up", mode) << lockdown << 100 << "hhh" << 110.0;
    QTest::addRow("%splain wheel scrolls", mode) << lockdown << 100 << "s" << 100.0;
    QTest::addRow("%sreset to the hall's zoom", mode) << lockdown << 125 << "+++0" << 125.0;
    QTest::addRow("%skeypad reset", mode) << lockdown << 125 << "--z" << 125.0;
  }
  QTest::newRow("no further than 500") << false << 400 << "+++" << 500.0;
  QTest::newRow("no further than 25") << false << 33 << "---" << 25.0;
  QTest::newRow("a zoom between stops goes to the next") << false << 120 << "+" << 125.0;
  QTest::newRow("and down to the one before") << false << 120 << "-" << 110.0;
}
void TestMainForm::zoomKeysAndWheel() {
  QFETCH(bool, lockdown);
  QFETCH(int, start);
  QFETCH(QString, input);
  QFETCH(double, percent);
  TLockdownOptions options;
  options.Enabled = lockdown;
  auto form = std::make_unique<TMainForm>(nullptr, options);
  form->SetStartZoom(start);
  QCOMPARE(PercentNow(), double(start));
  QWidget* target = form->crm;
  for (const QChar c : input) {
    switch (c.unicode()) {
      case '+': QTest::keyClick(target, Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier); break;
      case '=': QTest::keyClick(target, Qt::Key_Equal, Qt::ControlModifier); break;
      case '-': QTest::keyClick(target, Qt::Key_Minus, Qt::ControlModifier); break;
      case '0': QTest::keyClick(target, Qt::Key_0, Qt::ControlModifier); break;
      case 'p': QTest::keyClick(target, Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier); break;
      case 'm': QTest::keyClick(target, Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier); break;
      case 'z': QTest::keyClick(target, Qt::Key_0, Qt::ControlModifier | Qt::KeypadModifier); break;
      case 'w': QVERIFY(Wheel(target, 120)); break;
      case 'W': QVERIFY(Wheel(target, -120)); break;
      case 'h': QVERIFY(Wheel(target, 60)); break;
      case 's': Wheel(target, 120, Qt::NoModifier); break;
    }
  }
  QCOMPARE(PercentNow(), percent);
}

void TestMainForm::zoomStaysWithItsHost_data() {
  QTest::addColumn<QStringList>("addresses");  // shown one after the other, with a zoom in after the first
  QTest::addColumn<double>("percent");
  QTest::newRow("same host") << QStringList{"http://portal.example/a", "http://portal.example/b?c"} << 150.0;
  QTest::newRow("same host, other scheme and port") << QStringList{"http://portal.example/a", "https://portal.example:8443/"} << 150.0;
  QTest::newRow("another host") << QStringList{"http://portal.example/a", "http://other.example/"} << 125.0;
  QTest::newRow("a retry page between") << QStringList{"http://portal.example/a", "source://retry/", "http://portal.example/a"} << 150.0;
  QTest::newRow("about:blank between") << QStringList{"http://portal.example/a", "about:blank", "http://portal.example/b"} << 150.0;
  QTest::newRow("there and back") << QStringList{"http://portal.example/a", "http://other.example/", "http://portal.example/a"} << 125.0;
}
void TestMainForm::zoomStaysWithItsHost() {
  QFETCH(QStringList, addresses);
  QFETCH(double, percent);
  auto form = MakeForm(FakeBrowserSetup{.id = 1});
  form->SetStartZoom(125);
  CefRefPtr<FakeBrowser> own = FakeEngine::CreatedBrowser();
  CefRefPtr<CefClient> client = form->crm->Handler();
  for (qsizetype i = 0; i < addresses.size(); ++i) {
    FakeEngine::AddressChange(client, own.get(), own->MainFrame.get(), addresses[i]);
    if (i == 0) {
      QCOMPARE(PercentNow(), 125.0);
      QTest::keyClick(form->crm, Qt::Key_Equal, Qt::ControlModifier);
    }
  }
  QCOMPARE(PercentNow(), percent);
  // The next candidate starts at the hall's zoom on the same host too.
  form->ResetSession();
  FakeEngine::AddressChange(client, own.get(), own->MainFrame.get(), addresses.first());
  QCOMPARE(PercentNow(), 125.0);
}
