// The benchmark's floor: the same engine as Quessel with nothing of Quessel's. One Qt WebEngine
// view, maximized without a frame (as the kiosk's window is), on a profile stored in the working folder, showing the address it is given;
// a script's prompt() is answered at once.
// Arguments: <address> [--noop-timer] [Chromium switches…]; --noop-timer adds a timer that
// fires every 10 ms and does nothing (the price of a work pump's wake-ups alone).
// The switches of QTWEBENGINE_CHROMIUM_FLAGS are added to the arguments' ones.
#include <QApplication>
#include <QDir>
#include <QTimer>
#include <QUrl>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <vector>

#include "BarePage.h"

int main(int argc, char** argv) {
  QUrl address;
  bool noopTimer = false;
  // Qt WebEngine hands the switches after --webEngineArgs to Chromium.
  std::vector<char*> arguments{argv[0], const_cast<char*>("--webEngineArgs")};
  for (int i = 1; i < argc; ++i) {
    const QByteArray argument(argv[i]);
    if (argument == "--noop-timer")
      noopTimer = true;
    else if (argument.startsWith("--"))
      arguments.push_back(argv[i]);
    else
      address = QUrl(QString::fromLocal8Bit(argument));
  }
  // Switches from the environment count as well, as they do for Quessel (Qt WebEngine would
  // otherwise take them in place of the arguments).
  const QByteArray inherited = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
  qunsetenv("QTWEBENGINE_CHROMIUM_FLAGS");
  QList<QByteArray> inheritedSwitches = inherited.split(' ');
  for (QByteArray& s : inheritedSwitches)
    if (!s.isEmpty()) arguments.push_back(s.data());
  int count = int(arguments.size());
  arguments.push_back(nullptr);
  QApplication application(count, arguments.data());

  QWebEngineProfile profile(QStringLiteral("bench"));
  profile.setCachePath(QDir::current().filePath(QStringLiteral("cache")));
  profile.setPersistentStoragePath(QDir::current().filePath(QStringLiteral("cache/storage")));
  QWebEngineView view;
  view.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  view.setPage(new BarePage(&profile, &view));
  view.load(address);
  view.showMaximized();

  QTimer timer;
  if (noopTimer) {
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, [] {});
    timer.start(10);
  }
  return application.exec();
}
