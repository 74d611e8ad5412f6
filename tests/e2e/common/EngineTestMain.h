// main() for QtTest cases that run the real engine in the test process. The test executable is
// also the engine's sub-process executable: like quessel, it first starts the engine, and when
// that reports a finished sub-process it ends with exit code 0 before any test code runs.
//
//   class TestSomething : public QObject { Q_OBJECT … };
//   QUESSEL_ENGINE_TEST_MAIN(TestSomething)
//   #include "TestSomething.moc"
#pragma once

#include <functional>

#include <QString>
#include <QTest>

#include "cef_browser.h"

class QWidget;

// Starts the engine as quessel's entry routine does (in a fresh working folder, --no-sandbox
// when root), then runs `tests` with a QApplication and shuts the engine down. Chromium
// switches ("--…") go to the engine only; the rest of argv goes to QTest.
int RunEngineTest(int argc, char** argv, const std::function<int(int, char**)>& tests);

// Runs the program's side until `done` holds: Qt events and the engine's work pump, as the
// program's timer does. False when `timeoutMs` passes first.
bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 30000);

// The window info of an engine view that fills `parent` at its present size.
CefWindowInfo InfoFilling(QWidget& parent);
// A browser of `client` showing `url` in a view that fills `parent`, as the program's view
// creates its own; none when the engine makes none.
CefRefPtr<CefBrowser> CreateBrowserIn(QWidget& parent, CefRefPtr<CefClient> client,
                                      const QString& url = {});

#define QUESSEL_ENGINE_TEST_MAIN(TestObject)                                    \
  int main(int argc, char** argv) {                                             \
    return RunEngineTest(argc, argv, [](int testArgc, char** testArgv) {        \
      TestObject test;                                                          \
      return QTest::qExec(&test, testArgc, testArgv);                           \
    });                                                                         \
  }
