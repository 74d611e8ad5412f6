#include "TDownloadGuard.h"

#include <algorithm>
#include <vector>

#include <QFileInfo>

#include "TLockdown.h"

TDownloadGuard::TDownloadGuard(const TLockdown& lockdown, QObject* parent)
    : QObject(parent), FLockdown(lockdown), FQuota(lockdown.DownloadLimit()) {
  FWatch.setInterval(kWatchMs);
  connect(&FWatch, &QTimer::timeout, this, &TDownloadGuard::Watch);
}

void TDownloadGuard::BeforeDownload(CefRefPtr<CefDownloadItem> item, const QString& suggestedName,
                                    CefRefPtr<CefBeforeDownloadCallback> callback) {
  // No dialog, and nothing outside the downloads folder; no place there: no download. A name
  // another download still holds is not given again, so stopping one never removes the other's.
  const QString path = FLockdown.DownloadPath(suggestedName, HeldNames());
  if (path.isEmpty() || !item || !callback) return;
  const qint64 announced = item->GetTotalBytes();
  const QString url = QString::fromStdU16String(item->GetURL());
  // Not called back: the engine cancels it before anything is written.
  if (!FQuota.Admits(FLockdown.DownloadsBytes(), announced)) {
    emit refused(url, announced, false);
    return;
  }
  const quint32 id = item->GetId();
  FQuota.Started(id, announced);
  FRunning[id] = {nullptr, url, path, announced, 0};
  callback->Continue(path.toStdU16String(), false);
}

QStringList TDownloadGuard::HeldNames() const {
  QStringList names;
  for (const auto& [id, running] : FRunning) names << QFileInfo(running.Path).fileName();
  for (const auto& [id, path] : FStopped) names << QFileInfo(path).fileName();
  return names;
}

void TDownloadGuard::Updated(CefRefPtr<CefDownloadItem> item, CefRefPtr<CefDownloadItemCallback> callback) {
  if (!item) return;
  const quint32 id = item->GetId();
  const auto running = FRunning.find(id);
  // A quick download may be done before the engine has said how large it is: held to the
  // limit with its final numbers, and removed when it does not fit.
  if (item->IsComplete() && running != FRunning.end()) {
    running->second.Announced = item->GetTotalBytes();
    running->second.Received = item->GetReceivedBytes();
    Check(id);
  }
  if (item->IsComplete() || item->IsCanceled() || !item->IsInProgress()) {
    FQuota.Ended(id);
    FRunning.erase(id);
    // The engine has let go of it: what it left goes too.
    if (const auto stopped = FStopped.find(id); stopped != FStopped.end()) {
      FLockdown.RemovePartialDownload(stopped->second);
      FStopped.erase(stopped);
    }
    if (FRunning.empty()) FWatch.stop();
    return;
  }
  if (running == FRunning.end()) return;
  running->second.Callback = callback;
  running->second.Announced = item->GetTotalBytes();
  running->second.Received = item->GetReceivedBytes();
  Check(id);
  if (!FRunning.empty() && !FWatch.isActive()) FWatch.start();
}

void TDownloadGuard::Check(quint32 id) {
  const TRunning& running = FRunning.at(id);
  // The engine's count may be ahead of what reached the disk: this download counts as the
  // larger of the two, beside the folder's other files.
  const qint64 own = TLockdown::DownloadBytesOnDisk(running.Path);
  const qint64 folder = FLockdown.DownloadsBytes() - own + std::max(own, running.Received);
  const TDownloadQuota::TVerdict verdict = FQuota.Update(id, folder, running.Announced, running.Received);
  if (verdict == TDownloadQuota::TVerdict::Goes) return;
  // Past the limit, the download that brought the most goes, not whichever reported first: a
  // small one beside a large one keeps its file. With that one gone, this one is looked at again.
  if (verdict == TDownloadQuota::TVerdict::PastLimit) {
    // The others' last reports may be old: what they have on disk counts too.
    for (auto& [other, download] : FRunning) {
      if (other == id) continue;
      download.Received = std::max(download.Received, TLockdown::DownloadBytesOnDisk(download.Path));
      FQuota.Update(other, folder, download.Announced, download.Received);
    }
    const std::optional<quint32> heaviest = FQuota.Heaviest();
    if (heaviest && *heaviest != id && FRunning.count(*heaviest)) {
      // One the engine has not reported on yet cannot be cancelled: it goes at its first report.
      if (!FRunning.at(*heaviest).Callback) return;
      Stop(*heaviest, verdict);
      if (FRunning.count(id)) Check(id);
      return;
    }
  }
  Stop(id, verdict);
}

void TDownloadGuard::Stop(quint32 id, TDownloadQuota::TVerdict verdict) {
  const TRunning running = FRunning.at(id);
  FRunning.erase(id);
  FQuota.Ended(id);
  FStopped[id] = running.Path;
  if (running.Callback) running.Callback->Cancel();
  // At once as well: the folder is back under the limit without waiting for the engine.
  FLockdown.RemovePartialDownload(running.Path);
  const bool tooLarge = verdict == TDownloadQuota::TVerdict::TooLarge;
  emit refused(running.Url, tooLarge ? running.Announced : running.Received, !tooLarge);
  if (FRunning.empty()) FWatch.stop();
}

void TDownloadGuard::Watch() {
  std::vector<quint32> ids;
  // Only those the engine can be asked to cancel (it has reported on them once).
  for (const auto& [id, running] : FRunning)
    if (running.Callback) ids.push_back(id);
  for (const quint32 id : ids)
    if (FRunning.count(id)) Check(id);
}

void TDownloadGuard::Forget() {
  FWatch.stop();
  FRunning.clear();
  FStopped.clear();
  FQuota = TDownloadQuota(FLockdown.DownloadLimit());
}
