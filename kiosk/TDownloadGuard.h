// Holds the downloads of a locked-down window to the downloads folder's limit: a download of
// known size that does not fit is refused; one of unknown size, or bringing more than it said,
// is stopped as soon as the folder would pass the limit (of several such, the one that brought the
// most), and what it left is removed. The
// engine reports progress only now and then (Chromium about twice a second), so while such a
// download runs the folder itself is looked at every kWatchMs as well. Relies on the engine
// interface, TLockdown and TDownloadQuota.
#pragma once

#include <map>
#include <memory>
#include <set>

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include "TDownloadQuota.h"
#include "cef_download_handler.h"

class TLockdown;

class TDownloadGuard : public QObject {
  Q_OBJECT

 public:
  static constexpr int kWatchMs = 100;

  // lockdown outlives this object.
  TDownloadGuard(const TLockdown& lockdown, QObject* parent);

  // The engine asks where a download goes; no answer: it does not start.
  void BeforeDownload(CefRefPtr<CefDownloadItem> item, const QString& suggestedName,
                      CefRefPtr<CefBeforeDownloadCallback> callback);
  void Updated(CefRefPtr<CefDownloadItem> item, CefRefPtr<CefDownloadItemCallback> callback);
  // The session ended: its downloads were cancelled with it, nothing of them counts.
  void Forget();

 signals:
  // url: where it came from; bytes: the size it announced; stopped: it had begun, and was of
  // unknown or untrue size.
  void refused(const QString& url, qint64 bytes, bool stopped);

 private:
  struct TRunning {
    CefRefPtr<CefDownloadItemCallback> Callback;
    QString Url;
    QString Path;
    qint64 Announced = -1;
    qint64 Received = 0;
  };
  // The names of downloads that have not let go of their files yet.
  QStringList HeldNames() const;
  void Check(quint32 id);
  void Stop(quint32 id, TDownloadQuota::TVerdict verdict);
  void Watch();

  const TLockdown& FLockdown;
  TDownloadQuota FQuota;
  std::map<quint32, TRunning> FRunning;
  // Stopped downloads whose partial files go again once the engine has let them go.
  std::map<quint32, QString> FStopped;
  QTimer FWatch;
};
