// Clears the cache folder of everything but its lock and the current browsing session's folder.
// When a session ends, Chromium lets go of the old profile's files only some time after the
// profile object is deleted, and may create the old folder again meanwhile (the HTTP cache
// writes its index while it closes). So after a session switch the folder is watched for
// kWindDownMs, and whatever of an old session shows up in it is removed as it appears; what
// could still come later goes at the next switch, at start and at exit. Relies on Qt Core only.
#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>

class EngineSessionSweeper : public QObject {
  Q_OBJECT

 public:
  // How long after a switch anything of an old session is removed as soon as it shows up.
  static constexpr int kWindDownMs = 4000;

  // cachePath: the absolute cache folder; lockName: the lock file's name in it.
  EngineSessionSweeper(const QString& cachePath, const QString& lockName, QObject* parent = nullptr);

  // Removes every entry of the cache folder but the lock and keptFolder's (a session folder's
  // name); says on stderr what could not go unless quiet. True when nothing else is left.
  static bool Sweep(const QString& cachePath, const QString& lockName, const QString& keptFolder, bool quiet);

  // A new session's folder is keptFolder: the others go now and for the next kWindDownMs.
  void SessionSwitched(const QString& keptFolder);

 private:
  void SweepNow(bool quiet);

  const QString FCachePath;
  const QString FLockName;
  QString FKept;
  QFileSystemWatcher FWatcher;
  QTimer FRetry;   // removals that failed while Chromium was still writing
  QTimer FWindow;  // the end of the watch
};
