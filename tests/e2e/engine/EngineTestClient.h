// A client that records what the engine tells it, as short text lines, and answers the events
// that need an answer as a test configures it.
#pragma once

#include <functional>
#include <vector>

#include <QString>
#include <QStringList>

#include "cef_client.h"

class EngineTestClient : public CefClient,
                         public CefLoadHandler,
                         public CefDisplayHandler,
                         public CefLifeSpanHandler,
                         public CefRequestHandler,
                         public CefContextMenuHandler,
                         public CefDownloadHandler {
 public:
  CefRefPtr<CefContextMenuHandler> GetContextMenuHandler() override { return this; }
  CefRefPtr<CefDisplayHandler> GetDisplayHandler() override { return this; }
  CefRefPtr<CefDownloadHandler> GetDownloadHandler() override { return this; }
  CefRefPtr<CefLifeSpanHandler> GetLifeSpanHandler() override { return this; }
  CefRefPtr<CefLoadHandler> GetLoadHandler() override { return this; }
  CefRefPtr<CefRequestHandler> GetRequestHandler() override { return this; }

  void OnLoadStart(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame) override;
  void OnLoadEnd(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                 int httpStatusCode) override;
  void OnLoadError(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                   cef_errorcode_t errorCode, const CefString& errorText,
                   const CefString& failedUrl) override;
  void OnAddressChange(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                       const CefString& url) override;
  void OnTitleChange(CefRefPtr<CefBrowser> browser, const CefString& title) override;
  void OnStatusMessage(CefRefPtr<CefBrowser> browser, const CefString& value) override;
  bool OnBeforePopup(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                     const CefString& target_url, const CefString& target_frame_name,
                     const CefPopupFeatures& popupFeatures, CefWindowInfo& windowInfo,
                     CefRefPtr<CefClient>& client, CefBrowserSettings& settings,
                     bool* no_javascript_access) override;
  void OnAfterCreated(CefRefPtr<CefBrowser> browser) override;
  void OnBeforeClose(CefRefPtr<CefBrowser> browser) override;
  bool OnBeforeResourceLoad(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                            CefRefPtr<CefRequest> request) override;
  bool OnCertificateError(cef_errorcode_t cert_error, const CefString& request_url,
                          CefRefPtr<CefAllowCertificateErrorCallback> callback) override;
  void OnBeforeContextMenu(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                           CefRefPtr<CefContextMenuParams> params,
                           CefRefPtr<CefMenuModel> model) override;
  bool OnContextMenuCommand(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                            CefRefPtr<CefContextMenuParams> params, int command_id,
                            cef_event_flags_t event_flags) override;
  void OnBeforeDownload(CefRefPtr<CefBrowser> browser, CefRefPtr<CefDownloadItem> download_item,
                        const CefString& suggested_name,
                        CefRefPtr<CefBeforeDownloadCallback> callback) override;
  void OnDownloadUpdated(CefRefPtr<CefBrowser> browser, CefRefPtr<CefDownloadItem> download_item,
                         CefRefPtr<CefDownloadItemCallback> callback) override;

  // What happened, e.g. "loadend 1 200", "title 1 First", "popup 1 http://…".
  QStringList Events;
  QStringList EventsOf(const QString& kind) const;
  std::vector<CefRefPtr<CefBrowser>> Created;

  // Answers.
  bool RefusePopups = false;
  // Requests to this host go to RewriteTarget ("host:port"); paths containing "blocked" fail.
  QString RewriteHost;
  QString RewriteTarget;
  int MenuIndexToRemove = -1;
  int MenuCountSeen = -1;
  QStringList MenuLabelsSeen;
  // Download target and whether the save dialog is shown; empty path: no Continue.
  QString DownloadPath;
  bool DownloadDialog = false;
};
