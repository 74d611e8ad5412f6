#include "EngineResourceDevice.h"

#include <algorithm>
#include <cstring>

#include <QPointer>

#include "EngineResourceCallback.h"

namespace {
constexpr int kPieceSize = 64 * 1024;
}  // namespace

EngineResourceDevice::EngineResourceDevice(CefRefPtr<CefResourceHandler> handler)
    : FHandler(std::move(handler)) {
  // A handler that has no bytes yet answers true with none and continues through the callback.
  QPointer<EngineResourceDevice> self(this);
  FCallback = new EngineResourceCallback(
      [self] {
        if (self) self->Fill();
      },
      [self] {
        if (self) self->End();
      });
}

EngineResourceDevice::~EngineResourceDevice() {
  // A response abandoned before its end is cancelled at the handler.
  std::lock_guard l(FLock);
  if (!FEnded && FHandler) FHandler->Cancel();
}

bool EngineResourceDevice::atEnd() const {
  std::lock_guard l(FLock);
  return FEnded && FBuffer.isEmpty();
}

qint64 EngineResourceDevice::bytesAvailable() const {
  std::lock_guard l(FLock);
  return FBuffer.size() + QIODevice::bytesAvailable();
}

qint64 EngineResourceDevice::readData(char* data, qint64 maxSize) {
  std::lock_guard l(FLock);
  const qint64 n = std::min<qint64>(maxSize, FBuffer.size());
  if (n > 0) {
    std::memcpy(data, FBuffer.constData(), size_t(n));
    FBuffer.remove(0, n);
  }
  // Qt WebEngine 6.4 finishes a sequential body only on -1; after 0 it waits for readyRead.
  if (n == 0 && FEnded) return -1;
  if (FBuffer.isEmpty() && !FEnded && !FFilling) {
    // Ask ahead. The device outlives every read, so it may be the context of the call.
    FFilling = true;
    QMetaObject::invokeMethod(this, &EngineResourceDevice::Fill, Qt::QueuedConnection);
  }
  return n;
}

void EngineResourceDevice::Fill() {
  {
    std::lock_guard l(FLock);
    if (FEnded) return;
  }
  QByteArray piece(kPieceSize, Qt::Uninitialized);
  int bytesRead = 0;
  const bool more = FHandler->ReadResponse(piece.data(), kPieceSize, bytesRead, FCallback);
  if (!more) {
    End();
    return;
  }
  if (bytesRead <= 0) return;  // the callback calls again
  {
    std::lock_guard l(FLock);
    FBuffer.append(piece.constData(), std::min(bytesRead, kPieceSize));
    FFilling = false;
  }
  emit readyRead();
}

void EngineResourceDevice::End() {
  {
    std::lock_guard l(FLock);
    if (FEnded) return;
    FEnded = true;
    FFilling = false;
  }
  emit readyRead();
}
