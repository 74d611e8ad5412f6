#include "EngineRequestInterceptor.h"

#include <algorithm>

#include "EngineBrowserLink.h"
#include "EngineFormEntries.h"
#include "EngineRequest.h"
#include "EngineString.h"

namespace {

// Qt's resource types follow Chromium's numbering, as the interface's do.
cef_resource_type_t resourceType(QWebEngineUrlRequestInfo::ResourceType type) {
  const int value = static_cast<int>(type);
  if (value >= RT_MAIN_FRAME && value <= RT_SERVICE_WORKER)
    return static_cast<cef_resource_type_t>(value);
  if (type == QWebEngineUrlRequestInfo::ResourceTypeNavigationPreloadMainFrame) return RT_MAIN_FRAME;
  if (type == QWebEngineUrlRequestInfo::ResourceTypeNavigationPreloadSubFrame) return RT_SUB_FRAME;
  return RT_SUB_RESOURCE;
}

// How long a frame's request with client headers may wait for its redirect.
constexpr qint64 kSubFrameRedirectMs = 60000;

}  // namespace

EngineRequestInterceptor::EngineRequestInterceptor(EngineBrowserLink& browser,
                                                   EngineFormEntries& forms, QObject* parent)
    : QWebEngineUrlRequestInterceptor(parent), FBrowser(browser), FForms(forms) {
  FClock.start();
}

bool EngineRequestInterceptor::SubFrameMayCarryHeadersTo(const QUrl& url) {
  const qint64 now = FClock.elapsed();
  FSubFrameHeaders.removeIf([now](const TSent& sent) { return now - sent.at > kSubFrameRedirectMs; });
  const QString host = url.host().toLower();
  return std::any_of(FSubFrameHeaders.cbegin(), FSubFrameHeaders.cend(),
                     [&host](const TSent& sent) { return sent.host != host; });
}

void EngineRequestInterceptor::interceptRequest(QWebEngineUrlRequestInfo& info) {
  if (FBrowser.IsClosed()) return;
  const bool post = info.requestMethod().compare("POST", Qt::CaseInsensitive) == 0;
  if (post && resourceType(info.resourceType()) == RT_SUB_FRAME) FForms.SubFramePost();
  CefRefPtr<CefBrowser> browser = FBrowser.AsBrowser();
  CefRefPtr<CefClient> client = FBrowser.Client();
  CefRefPtr<CefRequestHandler> handler = client ? client->GetRequestHandler() : nullptr;
  if (!handler) {
    if (resourceType(info.resourceType()) == RT_MAIN_FRAME) FForms.MainFrameRequest(info.requestUrl(), post);
    return;
  }
  const cef_resource_type_t type = resourceType(info.resourceType());
  CefRefPtr<EngineRequest> request = new EngineRequest(
      toCef(info.requestUrl()), toCef(QString::fromLatin1(info.requestMethod())), type, false);
  // Qt names no frame for a request; the main frame's own document is the one we know.
  CefRefPtr<CefFrame> frame = type == RT_MAIN_FRAME ? browser->GetMainFrame() : nullptr;
  if (handler->OnBeforeResourceLoad(browser, frame, request)) {
    info.block(true);
    return;
  }
  if (type == RT_MAIN_FRAME) FMainFrameHeaders = !request->UrlChanged() && !request->Headers().empty();
  if (request->UrlChanged()) {
    // The engine asks again for the new address; headers are set for the address sent.
    info.redirect(QUrl(toQt(request->GetURL())));
  } else {
    for (const auto& [name, value] : request->Headers())
      info.setHttpHeader(toQt(name).toLatin1(), toQt(value).toLatin1());
    if (type == RT_SUB_FRAME && !request->Headers().empty())
      FSubFrameHeaders.append({info.requestUrl().host().toLower(), FClock.elapsed()});
  }
  if (type == RT_MAIN_FRAME) FForms.MainFrameRequest(QUrl(toQt(request->GetURL())), post);
}
