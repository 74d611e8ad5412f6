// How much the downloads folder may still take under the lock-down's limit, counted in all: the
// files it holds, and for each running download the bytes it announced or, when it brings more
// (or said nothing), the bytes it brought. Pure bookkeeping on the numbers the caller gives:
// the folder's size on disk, and each download's announced (0 or negative: unknown) and
// received bytes as the engine reports them.
#pragma once

#include <map>
#include <optional>

#include <QtGlobal>

class TDownloadQuota {
 public:
  explicit TDownloadQuota(qint64 limit) : FLimit(limit) {}

  qint64 Limit() const { return FLimit; }
  // Whether a new download announcing `announced` bytes (0 or less: unknown) fits beside the
  // folder's `folderBytes` and what the running downloads still have to bring.
  bool Admits(qint64 folderBytes, qint64 announced) const;
  // A download that was let in; it counts from now on.
  void Started(quint32 id, qint64 announced);
  enum class TVerdict {
    Goes,       // on with it
    TooLarge,   // its size, learnt only now, does not fit
    PastLimit,  // of unknown size or bringing more than it announced, it would pass the limit
  };
  // The engine's latest numbers of a running download. One that keeps to what it announced was
  // given room for it when its size was learnt; only the others are held to the limit as they
  // grow.
  TVerdict Update(quint32 id, qint64 folderBytes, qint64 announced, qint64 received);
  // When the folder passes the limit, the download that brought the excess is the one to stop:
  // of those held to the limit (unknown size, or more than announced), the one that has brought
  // the most so far; none when no running download is held to it.
  std::optional<quint32> Heaviest() const;
  // The download finished, failed or was cancelled: it counts as what it left on disk.
  void Ended(quint32 id) { FRunning.erase(id); }
  bool Running(quint32 id) const { return FRunning.count(id) != 0; }

 private:
  struct TDownload {
    qint64 Announced = -1;
    qint64 Received = 0;
  };
  // Bytes the running downloads still have to bring to reach what they announced; their files
  // on disk already count in the folder's size.
  qint64 Owed() const;

  qint64 FLimit;
  std::map<quint32, TDownload> FRunning;
};
