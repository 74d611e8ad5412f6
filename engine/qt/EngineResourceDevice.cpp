#include "EngineResourceDevice.h"

#include <algorithm>
#include <cstring>

#include <QPointer>

#include "EngineResourceCallback.h"

namespace {
// Large pieces keep the handler calls and the main thread's turns few; the read-ahead lets the
// I/O thread go on while the main thread reads the next ones.
constexpr int kPieceSize = 256 * 1024;
constexpr qint64 kReadAhead = 1024 * 1024;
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
  // Start reading before Qt WebEngine asks, so its first read finds bytes.
  std::lock_guard l(FLock);
  RequestFillLocked();
}

EngineResourceDevice::~EngineResourceDevice() {
  // A response abandoned before its end is cancelled at the handler.
  std::lock_guard l(FLock);
  if (!FEnded && FHandler) FHandler->Cancel();
}

bool EngineResourceDevice::atEnd() const {
  std::lock_guard l(FLock);
  // Qt WebEngine takes a read of -1 before the end as a failed body.
  return FEnded && !FFailed && FBuffered == 0;
}

qint64 EngineResourceDevice::bytesAvailable() const {
  std::lock_guard l(FLock);
  return FBuffered + QIODevice::bytesAvailable();
}

qint64 EngineResourceDevice::readData(char* data, qint64 maxSize) {
  std::lock_guard l(FLock);
  qint64 n = 0;
  while (n < maxSize && !FPieces.empty()) {
    const QByteArray& piece = FPieces.front();
    const qint64 part = std::min<qint64>(maxSize - n, piece.size() - FOffset);
    std::memcpy(data + n, piece.constData() + FOffset, size_t(part));
    n += part;
    FOffset += part;
    if (FOffset == piece.size()) {
      FPieces.pop_front();
      FOffset = 0;
    }
  }
  FBuffered -= n;
  // Qt WebEngine 6.4 finishes a sequential body only on -1; after 0 it waits for readyRead.
  if (n == 0 && FEnded) return -1;
  FWaiting = n == 0;
  if (FBuffered < kReadAhead / 2) RequestFillLocked();
  return n;
}

void EngineResourceDevice::RequestFillLocked() {
  if (FEnded || FFilling) return;
  FFilling = true;
  // The device outlives every read, so it may be the context of the call.
  QMetaObject::invokeMethod(this, &EngineResourceDevice::Fill, Qt::QueuedConnection);
}

void EngineResourceDevice::Fill() {
  {
    std::lock_guard l(FLock);
    if (FEnded) return;
  }
  // The handler writes straight into the piece that the reader later copies out of.
  QByteArray piece(kPieceSize, Qt::Uninitialized);
  int bytesRead = 0;
  const bool more = FHandler->ReadResponse(piece.data(), kPieceSize, bytesRead, FCallback);
  // A negative count is a failure whatever the handler answered, not "more later".
  if (bytesRead < 0) {
    Fail();
    return;
  }
  if (!more) {
    End();
    return;
  }
  if (bytesRead == 0) return;  // the callback calls again
  piece.truncate(std::min(bytesRead, kPieceSize));
  bool wake = false;
  {
    std::lock_guard l(FLock);
    FBuffered += piece.size();
    FPieces.push_back(std::move(piece));
    wake = FWaiting;
    FWaiting = false;
    FFilling = false;
    // One piece a turn keeps the main thread's other work going between pieces.
    if (FBuffered < kReadAhead) RequestFillLocked();
  }
  if (wake) emit readyRead();
}

void EngineResourceDevice::End() {
  {
    std::lock_guard l(FLock);
    if (FEnded) return;
    FEnded = true;
    FFilling = false;
    FWaiting = false;
  }
  emit readyRead();
}

void EngineResourceDevice::Fail() {
  {
    std::lock_guard l(FLock);
    if (FEnded) return;
    FEnded = true;
    FFailed = true;
    FFilling = false;
    FWaiting = false;
  }
  emit readyRead();
}
