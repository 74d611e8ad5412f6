// Lets the client cancel a running download.
#pragma once

#include <QPointer>
#include <QWebEngineDownloadRequest>

#include "cef_download_handler.h"

class EngineDownloadItemCallback : public CefDownloadItemCallback {
 public:
  explicit EngineDownloadItemCallback(QWebEngineDownloadRequest* download) : FDownload(download) {}
  void Cancel() override {
    if (FDownload) FDownload->cancel();
  }

 private:
  QPointer<QWebEngineDownloadRequest> FDownload;
};
