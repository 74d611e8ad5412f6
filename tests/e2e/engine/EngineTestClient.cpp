#include "EngineTestClient.h"
#include "EngineString.h"

#include "app/CefWrappers.h"

namespace {
QString id(CefRefPtr<CefBrowser> b) { return b ? QString::number(b->GetIdentifier()) : "-"; }
}  // namespace

QStringList EngineTestClient::EventsOf(const QString& kind) const {
  QStringList result;
  for (const QString& e : Events)
    if (e.startsWith(kind + u' ')) result << e;
  return result;
}

void EngineTestClient::OnLoadStart(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame) {
  Events << QStringLiteral("loadstart %1 %2").arg(id(browser), frame && frame->IsMain() ? "main" : "sub");
}

void EngineTestClient::OnLoadEnd(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame>,
                                 int httpStatusCode) {
  Events << QStringLiteral("loadend %1 %2").arg(id(browser)).arg(httpStatusCode);
}

void EngineTestClient::OnLoadError(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame>,
                                   cef_errorcode_t errorCode, const CefString&,
                                   const CefString& failedUrl) {
  Events << QStringLiteral("loaderror %1 %2 %3").arg(id(browser)).arg(errorCode).arg(toQt(failedUrl));
}

void EngineTestClient::OnAddressChange(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame>,
                                       const CefString& url) {
  Events << QStringLiteral("address %1 %2").arg(id(browser), toQt(url));
}

void EngineTestClient::OnTitleChange(CefRefPtr<CefBrowser> browser, const CefString& title) {
  Events << QStringLiteral("title %1 %2").arg(id(browser), toQt(title));
}

void EngineTestClient::OnStatusMessage(CefRefPtr<CefBrowser> browser, const CefString& value) {
  Events << QStringLiteral("status %1 %2").arg(id(browser), toQt(value));
}

bool EngineTestClient::OnBeforePopup(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame>,
                                     const CefString& target_url, const CefString&,
                                     const CefPopupFeatures&, CefWindowInfo&,
                                     CefRefPtr<CefClient>&, CefBrowserSettings&, bool*) {
  Events << QStringLiteral("popup %1 %2").arg(id(browser), toQt(target_url));
  return RefusePopups;
}

void EngineTestClient::OnAfterCreated(CefRefPtr<CefBrowser> browser) {
  Events << QStringLiteral("created %1").arg(id(browser));
  Created.push_back(browser);
}

void EngineTestClient::OnBeforeClose(CefRefPtr<CefBrowser> browser) {
  Events << QStringLiteral("closed %1").arg(id(browser));
}

bool EngineTestClient::OnBeforeResourceLoad(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame>,
                                            CefRefPtr<CefRequest> request) {
  const CefString url = request->GetURL();
  Events << QStringLiteral("request %1 %2 %3").arg(id(browser)).arg(request->GetResourceType()).arg(toQt(url));
  if (toQt(url).contains(QLatin1String("blocked"))) return true;
  if (RewriteHost.isEmpty()) return false;
  cef_urlparts_t parts;
  if (!CefParseURL(url, parts) || toQt(parts.host) != RewriteHost) return false;
  const QStringList target = RewriteTarget.split(u':');
  parts.spec.clear();
  parts.host = target.value(0).toStdU16String();
  parts.port = target.value(1).toStdU16String();
  CefString rewritten;
  if (CefCreateURL(parts, rewritten)) request->SetURL(rewritten);
  return false;
}

bool EngineTestClient::OnCertificateError(cef_errorcode_t cert_error, const CefString& request_url,
                                          CefRefPtr<CefAllowCertificateErrorCallback>) {
  Events << QStringLiteral("certificate %1 %2").arg(cert_error).arg(toQt(request_url));
  return false;
}

void EngineTestClient::OnBeforeContextMenu(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>,
                                           CefRefPtr<CefContextMenuParams> params,
                                           CefRefPtr<CefMenuModel> model) {
  Events << QStringLiteral("menu %1 %2").arg(params->GetXCoord()).arg(params->GetYCoord());
  MenuCountSeen = model->GetCount();
  MenuLabelsSeen.clear();
  for (int i = 0; i < model->GetCount(); ++i) MenuLabelsSeen << toQt(model->GetLabelAt(i));
  if (MenuIndexToRemove >= 0) model->RemoveAt(MenuIndexToRemove);
}

bool EngineTestClient::OnContextMenuCommand(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>,
                                            CefRefPtr<CefContextMenuParams>, int command_id,
                                            cef_event_flags_t) {
  Events << QStringLiteral("command %1").arg(command_id);
  return true;
}

void EngineTestClient::OnBeforeDownload(CefRefPtr<CefBrowser> browser, CefRefPtr<CefDownloadItem>,
                                        const CefString& suggested_name,
                                        CefRefPtr<CefBeforeDownloadCallback> callback) {
  Events << QStringLiteral("download %1 %2").arg(id(browser), toQt(suggested_name));
  if (!DownloadPath.isEmpty()) callback->Continue(DownloadPath.toStdU16String(), DownloadDialog);
}

void EngineTestClient::OnDownloadUpdated(CefRefPtr<CefBrowser> browser,
                                         CefRefPtr<CefDownloadItem> item,
                                         CefRefPtr<CefDownloadItemCallback>) {
  Events << QStringLiteral("progress %1 %2 %3 %4 %5")
                .arg(id(browser))
                .arg(item->IsInProgress() ? "running" : "stopped")
                .arg(item->GetPercentComplete())
                .arg(item->IsComplete() ? "complete" : "-")
                .arg(item->IsCanceled() ? "canceled" : "-");
}
