#include "TChromiumClient.h"

#include <QCoreApplication>
#include <QThread>

#include "TChromium.h"
#include "app/TCefPump.h"

TChromiumClient::TChromiumClient(TChromium* view) : FView(view) { TCefPump::HandlerCreated(); }

TChromiumClient::~TChromiumClient() { TCefPump::HandlerDestroyed(); }

void TChromiumClient::Disconnect() { FView = nullptr; }

TChromium* TChromiumClient::View() const {
  const QCoreApplication* app = QCoreApplication::instance();
  if (!app || QThread::currentThread() != app->thread()) {
    qWarning("Quessel: a browser event arrived off the main thread and was not handled");
    return nullptr;
  }
  return FView;
}

CefRefPtr<CefContextMenuHandler> TChromiumClient::GetContextMenuHandler() {
  return IsConnected() ? this : nullptr;
}

CefRefPtr<CefDisplayHandler> TChromiumClient::GetDisplayHandler() {
  return IsConnected() ? this : nullptr;
}

CefRefPtr<CefDownloadHandler> TChromiumClient::GetDownloadHandler() {
  return IsConnected() ? this : nullptr;
}

CefRefPtr<CefLifeSpanHandler> TChromiumClient::GetLifeSpanHandler() {
  return IsConnected() ? this : nullptr;
}

CefRefPtr<CefLoadHandler> TChromiumClient::GetLoadHandler() {
  return IsConnected() ? this : nullptr;
}

CefRefPtr<CefRequestHandler> TChromiumClient::GetRequestHandler() {
  return IsConnected() ? this : nullptr;
}

CefRefPtr<CefPermissionHandler> TChromiumClient::GetPermissionHandler() {
  return IsConnected() ? this : nullptr;
}

CefRefPtr<CefDialogHandler> TChromiumClient::GetDialogHandler() {
  return IsConnected() ? this : nullptr;
}

CefRefPtr<CefJSDialogHandler> TChromiumClient::GetJSDialogHandler() {
  return IsConnected() ? this : nullptr;
}

// Every callback below re-reads the link: an engine that kept a sub-handler from before the
// disconnection must still not reach the window.

bool TChromiumClient::OnProcessMessageReceived(CefRefPtr<CefBrowser> browser,
                                               CefProcessId source_process,
                                               CefRefPtr<CefProcessMessage> message) {
  TChromium* view = View();
  if (!view) return false;
  bool Result = false;
  emit view->processMessageReceived(view, browser, source_process, message, Result);
  return Result;
}

void TChromiumClient::OnLoadStart(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame) {
  if (TChromium* view = View()) emit view->loadStart(view, browser, frame);
}

void TChromiumClient::OnLoadEnd(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                int httpStatusCode) {
  if (TChromium* view = View()) emit view->loadEnd(view, browser, frame, httpStatusCode);
}

void TChromiumClient::OnLoadError(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                  cef_errorcode_t errorCode, const CefString& errorText,
                                  const CefString& failedUrl) {
  if (TChromium* view = View())
    emit view->loadError(view, browser, frame, errorCode, errorText, failedUrl);
}

void TChromiumClient::OnAddressChange(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                      const CefString& url) {
  if (TChromium* view = View()) emit view->addressChange(view, browser, frame, url);
}

void TChromiumClient::OnTitleChange(CefRefPtr<CefBrowser> browser, const CefString& title) {
  if (TChromium* view = View()) emit view->titleChange(view, browser, title);
}

void TChromiumClient::OnStatusMessage(CefRefPtr<CefBrowser> browser, const CefString& value) {
  if (TChromium* view = View()) emit view->statusMessage(view, browser, value);
}

bool TChromiumClient::OnBeforePopup(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                    const CefString& target_url,
                                    const CefString& target_frame_name,
                                    const CefPopupFeatures& popupFeatures,
                                    CefWindowInfo& windowInfo, CefRefPtr<CefClient>& client,
                                    CefBrowserSettings& settings, bool* no_javascript_access) {
  TChromium* view = View();
  if (!view) return false;
  bool noJavascriptAccess = no_javascript_access ? *no_javascript_access : false;
  bool Result = false;
  emit view->beforePopup(view, browser, frame, target_url, target_frame_name, popupFeatures,
                         windowInfo, client, settings, noJavascriptAccess, Result);
  if (no_javascript_access) *no_javascript_access = noJavascriptAccess;
  return Result;
}

void TChromiumClient::OnAfterCreated(CefRefPtr<CefBrowser> browser) {
  if (TChromium* view = View()) view->PopupCreated(browser);
}

bool TChromiumClient::DoClose(CefRefPtr<CefBrowser> browser) {
  TChromium* view = View();
  if (!view) return false;
  bool Result = false;
  emit view->close(view, browser, Result);
  return Result;
}

void TChromiumClient::OnBeforeClose(CefRefPtr<CefBrowser> browser) {
  if (TChromium* view = View()) view->PopupClosed(browser);
}

void TChromiumClient::OnBeforeDownload(CefRefPtr<CefBrowser> browser,
                                       CefRefPtr<CefDownloadItem> download_item,
                                       const CefString& suggested_name,
                                       CefRefPtr<CefBeforeDownloadCallback> callback) {
  if (TChromium* view = View())
    emit view->beforeDownload(view, browser, download_item, suggested_name, callback);
}

void TChromiumClient::OnDownloadUpdated(CefRefPtr<CefBrowser> browser,
                                        CefRefPtr<CefDownloadItem> download_item,
                                        CefRefPtr<CefDownloadItemCallback> callback) {
  if (TChromium* view = View())
    emit view->downloadUpdated(view, browser, download_item, callback);
}

bool TChromiumClient::OnBeforeResourceLoad(CefRefPtr<CefBrowser> browser,
                                           CefRefPtr<CefFrame> frame,
                                           CefRefPtr<CefRequest> request) {
  TChromium* view = View();
  if (!view) return false;
  bool Result = false;
  emit view->beforeResourceLoad(view, browser, frame, request, Result);
  return Result;
}

void TChromiumClient::OnRenderProcessTerminated(CefRefPtr<CefBrowser> browser,
                                                cef_termination_status_t status) {
  if (TChromium* view = View()) emit view->renderProcessTerminated(view, browser, status);
}

bool TChromiumClient::OnCertificateError(cef_errorcode_t cert_error, const CefString& request_url,
                                         CefRefPtr<CefAllowCertificateErrorCallback> callback) {
  TChromium* view = View();
  if (!view) return false;
  bool Result = false;
  emit view->certificateError(view, cert_error, request_url, callback, Result);
  return Result;
}

void TChromiumClient::OnBeforeContextMenu(CefRefPtr<CefBrowser> browser,
                                          CefRefPtr<CefFrame> frame,
                                          CefRefPtr<CefContextMenuParams> params,
                                          CefRefPtr<CefMenuModel> model) {
  if (TChromium* view = View())
    emit view->beforeContextMenu(view, browser, frame, params, model);
}

bool TChromiumClient::OnContextMenuCommand(CefRefPtr<CefBrowser> browser,
                                           CefRefPtr<CefFrame> frame,
                                           CefRefPtr<CefContextMenuParams> params, int command_id,
                                           cef_event_flags_t event_flags) {
  TChromium* view = View();
  if (!view) return false;
  bool Result = false;
  emit view->contextMenuCommand(view, browser, frame, params, command_id, event_flags, Result);
  return Result;
}

bool TChromiumClient::OnBeforeBrowse(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                     CefRefPtr<CefRequest> request, bool user_gesture,
                                     bool is_redirect) {
  TChromium* view = View();
  if (!view) return false;
  bool Result = false;
  emit view->beforeBrowse(view, browser, frame, request, user_gesture, is_redirect, Result);
  return Result;
}

bool TChromiumClient::OnShowPermissionPrompt(CefRefPtr<CefBrowser> browser, uint64_t prompt_id,
                                             const CefString& requesting_origin,
                                             uint32_t requested_permissions,
                                             CefRefPtr<CefPermissionPromptCallback> callback) {
  TChromium* view = View();
  if (!view) return false;
  bool Result = false;
  emit view->permissionPrompt(view, browser, prompt_id, requesting_origin, requested_permissions,
                              callback, Result);
  return Result;
}

bool TChromiumClient::OnFileDialog(CefRefPtr<CefBrowser> browser, cef_file_dialog_mode_t mode,
                                   const CefString& title, const CefString& default_file_path,
                                   const std::vector<CefString>& accept_filters,
                                   CefRefPtr<CefFileDialogCallback> callback) {
  TChromium* view = View();
  if (!view) return false;
  bool Result = false;
  emit view->fileDialog(view, browser, mode, title, default_file_path, accept_filters, callback,
                        Result);
  return Result;
}

// Both kinds reach the view as one event: whether the page may show a dialog now.
bool TChromiumClient::OnJSDialog(CefRefPtr<CefBrowser> browser, const CefString&, cef_jsdialog_type_t,
                                 const CefString&, const CefString&, bool& suppress_message) {
  if (TChromium* view = View()) emit view->jsDialog(view, browser, suppress_message);
  return false;
}

bool TChromiumClient::OnBeforeUnloadDialog(CefRefPtr<CefBrowser> browser, const CefString&, bool,
                                           bool& suppress_message) {
  if (TChromium* view = View()) emit view->jsDialog(view, browser, suppress_message);
  return false;
}
