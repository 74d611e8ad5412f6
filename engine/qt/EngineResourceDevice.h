// The body of a response, read from the resource handler piece by piece as Qt WebEngine asks
// for it, so that a large file is never held in memory whole. Qt WebEngine reads the device on
// its I/O thread; the handler is only ever called on the main thread, which keeps a bounded
// read-ahead filled that the I/O thread drains, so a read seldom has to wait for the main
// thread. The device lives on the main thread and is deleted there once Qt WebEngine has let
// go of the request, so the I/O thread never sees it deleted.
#pragma once

#include <deque>
#include <mutex>

#include <QByteArray>
#include <QIODevice>

#include "cef_resource_handler.h"

class EngineResourceDevice : public QIODevice {
  Q_OBJECT

 public:
  explicit EngineResourceDevice(CefRefPtr<CefResourceHandler> handler);
  ~EngineResourceDevice() override;

  bool isSequential() const override { return true; }
  bool atEnd() const override;
  qint64 bytesAvailable() const override;

 protected:
  qint64 readData(char* data, qint64 maxSize) override;
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  // Main thread: the next piece from the handler; asks again while the read-ahead is short.
  void Fill();
  void End();
  // The handler could not go on (a negative byte count): the body fails rather than wait for
  // bytes that never come or pass for whole.
  void Fail();
  // With the lock held: asks the main thread for more unless it is already on its way.
  void RequestFillLocked();

  CefRefPtr<CefResourceHandler> FHandler;  // main thread only
  CefRefPtr<CefCallback> FCallback;
  mutable std::mutex FLock;  // guards what follows
  std::deque<QByteArray> FPieces;  // filled pieces, oldest first
  qsizetype FOffset = 0;           // bytes of the first piece already read
  qint64 FBuffered = 0;            // unread bytes in all pieces
  bool FFilling = false;  // a fill has been asked for and has not finished
  bool FWaiting = false;  // the reader found nothing and waits for readyRead
  bool FEnded = false;    // the handler has nothing more
  bool FFailed = false;   // ... because it failed
};
