#include "FileUseWatch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <QFile>
#include <QSocketNotifier>

FileUseWatch::FileUseWatch(const QString& path) {
  FFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (FFd < 0) return;
  if (inotify_add_watch(FFd, QFile::encodeName(path).constData(), IN_OPEN | IN_CLOSE) < 0) {
    ::close(FFd);
    FFd = -1;
    return;
  }
  FNotifier = new QSocketNotifier(FFd, QSocketNotifier::Read, this);
  connect(FNotifier, &QSocketNotifier::activated, this, &FileUseWatch::ReadEvents);
  FClock.start();
}

FileUseWatch::~FileUseWatch() {
  delete FNotifier;
  if (FFd >= 0) ::close(FFd);
}

void FileUseWatch::ReadEvents() {
  alignas(inotify_event) char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(FFd, buffer, sizeof buffer);
    if (n <= 0) return;
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      if (event->mask & IN_OPEN) ++FOpens;
      if (event->mask & IN_CLOSE) {
        ++FCloses;
        FLastCloseNs = FClock.nsecsElapsed();
      }
      at += ssize_t(sizeof(inotify_event)) + event->len;
    }
  }
}
