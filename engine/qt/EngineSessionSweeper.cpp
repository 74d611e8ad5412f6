#include "EngineSessionSweeper.h"

#include <cstdio>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

constexpr int kRetryMs = 250;

}  // namespace

EngineSessionSweeper::EngineSessionSweeper(const QString& cachePath, const QString& lockName, QObject* parent)
    : QObject(parent), FCachePath(cachePath), FLockName(lockName) {
  FRetry.setInterval(kRetryMs);
  FWindow.setSingleShot(true);
  connect(&FWatcher, &QFileSystemWatcher::directoryChanged, this, [this] { SweepNow(true); });
  connect(&FRetry, &QTimer::timeout, this, [this] { SweepNow(true); });
  connect(&FWindow, &QTimer::timeout, this, [this] {
    FRetry.stop();
    // The inotify watch goes with the window: the main loop need not poll it all day.
    FWatcher.removePaths(FWatcher.directories());
    SweepNow(false);
  });
}

bool EngineSessionSweeper::Sweep(const QString& cachePath, const QString& lockName, const QString& keptFolder,
                                 bool quiet) {
  if (cachePath.isEmpty()) return true;
  bool clean = true;
  const QDir cache(cachePath);
  for (const QFileInfo& entry :
       cache.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
    if (entry.fileName() == keptFolder || entry.fileName() == lockName) continue;
    if (entry.isDir() && !entry.isSymLink())
      QDir(entry.filePath()).removeRecursively();
    else
      QFile::remove(entry.filePath());
    // A folder emptied while something writes into it may come back: looked at again.
    const QFileInfo after(entry.filePath());
    if (!after.exists() && !after.isSymLink()) continue;
    clean = false;
    if (!quiet)
      std::fprintf(stderr, "Quessel: cannot remove %s of an earlier browsing session\n", qPrintable(entry.filePath()));
  }
  return clean;
}

void EngineSessionSweeper::SessionSwitched(const QString& keptFolder) {
  FKept = keptFolder;
  if (FCachePath.isEmpty()) return;
  if (!FWatcher.directories().contains(FCachePath)) FWatcher.addPath(FCachePath);
  FRetry.start();
  FWindow.start(kWindDownMs);
  SweepNow(true);
}

void EngineSessionSweeper::SweepNow(bool quiet) { Sweep(FCachePath, FLockName, FKept, quiet); }
