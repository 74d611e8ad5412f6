#include "EngineTestMain.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QWidget>

#include "E2eEnvironment.h"
#include "EngineString.h"
#include "app/CefLib.h"
#include "app/CefWrappers.h"
#include "app/Quessel.h"
#include "components/TFileSchemeFactory.h"

namespace {

// The engine may keep pointers into argv for the life of the process.
std::vector<std::string> EngineArguments;
std::vector<char*> EngineArgv;
std::vector<char*> TestArgv;

bool isSwitch(const char* argument) { return std::strncmp(argument, "--", 2) == 0; }

}  // namespace

bool pumpUntil(const std::function<bool()>& done, int timeoutMs) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    CefDoMessageLoopWork();
    QTest::qWait(5);
  }
  return true;
}

CefWindowInfo InfoFilling(QWidget& parent) {
  CefWindowInfo info;
  info.parent_window = &parent;
  info.width = parent.width();
  info.height = parent.height();
  return info;
}

CefRefPtr<CefBrowser> CreateBrowserIn(QWidget& parent, CefRefPtr<CefClient> client,
                                      const QString& url) {
  CefWindowInfo info = InfoFilling(parent);
  info.style = WS_CHILD | WS_VISIBLE;
  return CefBrowserHostCreateBrowserSync(info, client, toCef(url), CefBrowserSettings());
}

int RunEngineTest(int argc, char** argv, const std::function<int(int, char**)>& tests) {
  bool subProcess = false;
  bool noSandbox = false;
  for (int i = 0; i < argc; ++i) {
    EngineArguments.emplace_back(argv[i]);
    subProcess = subProcess || std::strncmp(argv[i], "--type=", 7) == 0;
    noSandbox = noSandbox || std::strcmp(argv[i], "--no-sandbox") == 0;
  }
  if (E2e::isRoot() && !noSandbox) EngineArguments.emplace_back("--no-sandbox");
  for (std::string& argument : EngineArguments) EngineArgv.push_back(argument.data());
  EngineArgv.push_back(nullptr);

  // The engine's cache is relative to the working folder: each test run gets its own, and its
  // sub-processes inherit it.
  std::unique_ptr<E2e::RunFolder> folder;
  if (!subProcess) {
    folder = std::make_unique<E2e::RunFolder>(QFileInfo(QString::fromLocal8Bit(argv[0])).fileName());
    if (::chdir(QFile::encodeName(folder->path()).constData()) != 0) {
      std::perror("chdir to the run folder");
      return 1;
    }
  }

  // quessel's entry routine (the static initialisation is linked in with Quessel.cpp).
  try {
    if (!CefLoadLib(QuesselStartSettings(int(EngineArgv.size()) - 1, EngineArgv.data())))
      return CefSubProcessExitCode();
  } catch (const ECefError& error) {
    std::fprintf(stderr, "engine start failed: %s\n", error.what());
    return 1;
  }
  CefRegisterSchemeHandlerFactory(u"local", u"", new TFileSchemeFactory);

  for (int i = 0; i < argc; ++i)
    if (i == 0 || !isSwitch(argv[i])) TestArgv.push_back(argv[i]);
  TestArgv.push_back(nullptr);
  int testArgc = int(TestArgv.size()) - 1;

  int result = 0;
  {
    QApplication application(testArgc, TestArgv.data());
    result = tests(testArgc, TestArgv.data());
    CefShutDown();
  }
  // The cache folder stays locked until the process ends: Chromium closes its disk cache only
  // while the process winds down, so another instance must not take the folder before that.
  const int lock = ::open("cache/quessel.lock", O_RDWR | O_CLOEXEC);
  const bool stillLocked = lock >= 0 && ::flock(lock, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  if (lock >= 0) ::close(lock);
  if (!stillLocked) {
    std::fprintf(stderr, "FAIL: the cache folder's lock was released before the process ended\n");
    result = 1;
  }
  return result;
}
