#pragma once

#include <cstdint>

#include "cef_browser.h"

class CefDownloadItem : public virtual CefBaseRefCounted {
 public:
  virtual bool IsValid() = 0;
  virtual bool IsInProgress() = 0;
  virtual bool IsComplete() = 0;
  virtual bool IsCanceled() = 0;
  // Whole percent, -1 while the size is unknown.
  virtual int GetPercentComplete() = 0;
  virtual int64_t GetTotalBytes() = 0;
  virtual int64_t GetReceivedBytes() = 0;
  virtual CefString GetFullPath() = 0;
  virtual uint32_t GetId() = 0;
  virtual CefString GetURL() = 0;
  virtual CefString GetSuggestedFileName() = 0;
  virtual CefString GetMimeType() = 0;
};

class CefBeforeDownloadCallback : public virtual CefBaseRefCounted {
 public:
  // download_path is the full target path; show_dialog lets the user change or cancel it.
  virtual void Continue(const CefString& download_path, bool show_dialog) = 0;
};

class CefDownloadItemCallback : public virtual CefBaseRefCounted {
 public:
  virtual void Cancel() = 0;
};

class CefDownloadHandler : public virtual CefBaseRefCounted {
 public:
  virtual void OnBeforeDownload(CefRefPtr<CefBrowser> browser,
                                CefRefPtr<CefDownloadItem> download_item,
                                const CefString& suggested_name,
                                CefRefPtr<CefBeforeDownloadCallback> callback) {}
  virtual void OnDownloadUpdated(CefRefPtr<CefBrowser> browser,
                                 CefRefPtr<CefDownloadItem> download_item,
                                 CefRefPtr<CefDownloadItemCallback> callback) {}
};
