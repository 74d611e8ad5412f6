#include "EngineResourceDevice.h"

#include <algorithm>
#include <climits>

#include <QPointer>

#include "EngineResourceCallback.h"

EngineResourceDevice::EngineResourceDevice(CefRefPtr<CefResourceHandler> handler)
    : FHandler(std::move(handler)) {
  // A handler that answers later says so through the callback: Qt then reads again.
  QPointer<EngineResourceDevice> self(this);
  FCallback = new EngineResourceCallback(
      [self] {
        if (self) emit self->readyRead();
      },
      [self] {
        if (!self) return;
        {
          std::lock_guard l(self->FLock);
          self->FFinished = true;
        }
        emit self->readyRead();
      });
}

EngineResourceDevice::~EngineResourceDevice() {
  std::lock_guard l(FLock);
  // A response abandoned before its end is cancelled at the handler.
  if (!FFinished && FHandler) FHandler->Cancel();
}

bool EngineResourceDevice::atEnd() const {
  std::lock_guard l(FLock);
  return FFinished;
}

qint64 EngineResourceDevice::readData(char* data, qint64 maxSize) {
  std::lock_guard l(FLock);
  // Qt WebEngine 6.4 finishes a sequential body only on -1; after 0 it waits for more.
  if (FFinished) return -1;
  int bytesRead = 0;
  const int wanted = static_cast<int>(std::min<qint64>(maxSize, INT_MAX));
  // false, or no bytes, ends the response.
  if (!FHandler->ReadResponse(data, wanted, bytesRead, FCallback) || bytesRead <= 0) {
    FFinished = true;
    return -1;
  }
  return bytesRead;
}
