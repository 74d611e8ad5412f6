// Opens and closes of one file as the kernel reports them (inotify), timed from the watch's
// start: the benchmark learns when the browser has read a file to its end without polling /proc,
// which would take CPU from the browser while it streams. Linux only.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>

class QSocketNotifier;

class FileUseWatch : public QObject {
 public:
  explicit FileUseWatch(const QString& path);
  ~FileUseWatch() override;

  bool isValid() const { return FFd >= 0; }
  int opens() const { return FOpens; }
  // Opened and not yet closed again.
  int openNow() const { return FOpens - FCloses; }
  // When it was last closed, ns after the watch started; -1 before any close.
  qint64 lastCloseNs() const { return FLastCloseNs; }

 private:
  void ReadEvents();

  int FFd = -1;
  QSocketNotifier* FNotifier = nullptr;
  QElapsedTimer FClock;
  int FOpens = 0;
  int FCloses = 0;
  qint64 FLastCloseNs = -1;
};
