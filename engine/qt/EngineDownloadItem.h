// A download as it stood when the event about it was raised.
#pragma once

#include <QString>

#include "cef_download_handler.h"

class QWebEngineDownloadRequest;

class EngineDownloadItem : public CefDownloadItem {
 public:
  explicit EngineDownloadItem(const QWebEngineDownloadRequest& download);

  bool IsValid() override { return true; }
  bool IsInProgress() override { return FInProgress; }
  bool IsComplete() override { return FComplete; }
  bool IsCanceled() override { return FCanceled; }
  int GetPercentComplete() override;
  int64_t GetTotalBytes() override { return FTotal; }
  int64_t GetReceivedBytes() override { return FReceived; }
  CefString GetFullPath() override;
  uint32_t GetId() override { return FId; }
  CefString GetURL() override;
  CefString GetSuggestedFileName() override;
  CefString GetMimeType() override;

 private:
  bool FInProgress = false;
  bool FComplete = false;
  bool FCanceled = false;
  int64_t FTotal = 0;
  int64_t FReceived = 0;
  uint32_t FId = 0;
  QString FFullPath;
  QString FUrl;
  QString FSuggestedName;
  QString FMimeType;
};
