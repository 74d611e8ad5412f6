#include "TDownloadQuota.h"

#include <algorithm>

namespace {

// Engines say 0 as well as -1 for a size they do not know.
qint64 Known(qint64 announced) { return announced > 0 ? announced : -1; }

}  // namespace

qint64 TDownloadQuota::Owed() const {
  qint64 owed = 0;
  for (const auto& [id, download] : FRunning) owed += std::max<qint64>(0, download.Announced - download.Received);
  return owed;
}

bool TDownloadQuota::Admits(qint64 folderBytes, qint64 size) const {
  const qint64 announced = Known(size);
  const qint64 committed = std::max<qint64>(0, folderBytes) + Owed();
  // Unknown: let in while there is room at all; its updates are watched.
  if (announced < 0) return committed < FLimit;
  return announced <= FLimit - committed;
}

void TDownloadQuota::Started(quint32 id, qint64 announced) { FRunning[id] = {Known(announced), 0}; }

TDownloadQuota::TVerdict TDownloadQuota::Update(quint32 id, qint64 folderBytes, qint64 size,
                                                qint64 received) {
  const qint64 announced = Known(size);
  const auto found = FRunning.find(id);
  if (found == FRunning.end()) return TVerdict::Goes;
  TDownload& download = found->second;
  download.Received = std::max(download.Received, received);
  // The engine's count may be ahead of what reached the disk: the larger of the two.
  const qint64 used = std::max(std::max<qint64>(0, folderBytes), download.Received);
  // Engines may learn the size only once the answer has begun: held to the limit as if it had
  // been known from the start (its own file on disk already counts in the folder).
  if (download.Announced < 0 && announced >= 0) {
    download.Announced = announced;
    if (download.Received <= announced && used + Owed() > FLimit) return TVerdict::TooLarge;
  }
  if (download.Announced >= 0 && download.Received <= download.Announced) return TVerdict::Goes;
  return used + Owed() > FLimit ? TVerdict::PastLimit : TVerdict::Goes;
}

std::optional<quint32> TDownloadQuota::Heaviest() const {
  std::optional<quint32> heaviest;
  qint64 most = -1;
  for (const auto& [id, download] : FRunning) {
    const bool held = download.Announced < 0 || download.Received > download.Announced;
    if (held && download.Received > most) {
      most = download.Received;
      heaviest = id;
    }
  }
  return heaviest;
}
