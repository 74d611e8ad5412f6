#include "EngineDownloadItem.h"

#include <QDir>
#include <QWebEngineDownloadRequest>

#include "EngineString.h"

EngineDownloadItem::EngineDownloadItem(const QWebEngineDownloadRequest& download)
    : FInProgress(download.state() == QWebEngineDownloadRequest::DownloadInProgress),
      FComplete(download.state() == QWebEngineDownloadRequest::DownloadCompleted),
      FCanceled(download.state() == QWebEngineDownloadRequest::DownloadCancelled ||
                download.state() == QWebEngineDownloadRequest::DownloadInterrupted),
      FTotal(download.totalBytes()),
      FReceived(download.receivedBytes()),
      FId(download.id()),
      FFullPath(QDir(download.downloadDirectory()).filePath(download.downloadFileName())),
      FUrl(download.url().toString()),
      FSuggestedName(download.suggestedFileName()),
      FMimeType(download.mimeType()) {}

int EngineDownloadItem::GetPercentComplete() {
  if (FTotal <= 0) return FComplete ? 100 : -1;
  return static_cast<int>(FReceived * 100 / FTotal);
}

CefString EngineDownloadItem::GetFullPath() { return toCef(FFullPath); }
CefString EngineDownloadItem::GetURL() { return toCef(FUrl); }
CefString EngineDownloadItem::GetSuggestedFileName() { return toCef(FSuggestedName); }
CefString EngineDownloadItem::GetMimeType() { return toCef(FMimeType); }
