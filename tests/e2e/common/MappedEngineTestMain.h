// main() for QtTest cases with the real engine in the test process whose pages must reach a
// loopback fixture under the program's host names. Chromium reads --host-resolver-rules once,
// at engine start, so the fixture's port is chosen before the engine starts and handed to the
// test object, which listens on it.
//
//   class TestSomething : public QObject {
//     Q_OBJECT
//    public:
//     explicit TestSomething(quint16 port);  // listen there: the hosts lead to it
//     …
//   };
//   QUESSEL_MAPPED_ENGINE_TEST_MAIN(TestSomething, "homes", "home.example")  // further hosts
//   #include "TestSomething.moc"
#pragma once

#include <functional>

#include <QStringList>

#include "EngineTestMain.h"

namespace E2e {

// A loopback TCP port that was free when asked (bound, then let go); 0 when none could be had.
quint16 freeLoopbackPort();

// "--host-resolver-rules=…" sending the portal host, the search host and `hosts` to
// 127.0.0.1:port.
QString hostResolverRules(quint16 port, const QStringList& hosts);

}  // namespace E2e

// RunEngineTest with the portal host, the search host and `hosts` mapped to a free loopback
// port on the engine's command line; `tests` gets that port. The engine's sub-processes (which
// inherit the mapping from the browser process) run as RunEngineTest runs them.
int RunMappedEngineTest(int argc, char** argv, const QStringList& hosts,
                        const std::function<int(quint16 port, int, char**)>& tests);

#define QUESSEL_MAPPED_ENGINE_TEST_MAIN(TestObject, ...)                                  \
  int main(int argc, char** argv) {                                                        \
    return RunMappedEngineTest(argc, argv, QStringList{__VA_ARGS__},                       \
                               [](quint16 port, int testArgc, char** testArgv) {           \
                                 TestObject test(port);                                    \
                                 return QTest::qExec(&test, testArgc, testArgv);           \
                               });                                                         \
  }
