// The body of a response, read from the resource handler piece by piece as Qt WebEngine asks
// for it (on its I/O thread), so that a large file is never held in memory whole. A read that
// gives no bytes ends the body.
#pragma once

#include <mutex>

#include <QIODevice>

#include "cef_resource_handler.h"

class EngineResourceDevice : public QIODevice {
  Q_OBJECT

 public:
  explicit EngineResourceDevice(CefRefPtr<CefResourceHandler> handler);
  ~EngineResourceDevice() override;

  bool isSequential() const override { return true; }
  bool atEnd() const override;
  qint64 bytesAvailable() const override { return 0; }

 protected:
  qint64 readData(char* data, qint64 maxSize) override;
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  mutable std::recursive_mutex FLock;
  CefRefPtr<CefResourceHandler> FHandler;
  CefRefPtr<CefCallback> FCallback;
  bool FFinished = false;
};
