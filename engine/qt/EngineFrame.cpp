#include "EngineFrame.h"

#include "EngineOwner.h"
#include "EnginePage.h"
#include "EngineReachCheck.h"
#include "EngineSchemeFactories.h"
#include "EngineString.h"
#include "EngineStringStore.h"

EngineFrame::EngineFrame(EngineBrowserLink& browser) : FBrowser(browser.AsBrowser()), FLink(browser) {}

CefString EngineFrame::GetURL() {
  EnginePage* page = FLink.Page();
  return page ? toCef(page->url()) : CefString();
}

void EngineFrame::LoadURL(const CefString& url) {
  EnginePage* page = FLink.Page();
  const QString text = toQt(url);
  if (!page || text.trimmed().isEmpty()) return;
  QUrl target(text);
  if (target.isRelative() || !target.isValid()) target = QUrl::fromUserInput(text);
  if (!page->ClientAllowsNavigation(target, QWebEnginePage::NavigationTypeTyped, true)) return;
  page->load(target);
}

void EngineFrame::LoadString(const CefString& string_val, const CefString& url) {
  EnginePage* page = FLink.Page();
  if (!page) return;
  const QUrl target(toQt(url));
  EngineOwner& owner = FLink.Owner();
  if (target.isValid() && owner.Factories().ServesStrings(target.scheme())) {
    // Under a factory's scheme the string stands in for the resource only this once.
    const bool once = owner.Factories().Find(target.scheme(), target.host()) != nullptr;
    owner.Strings().Put(target, toQt(string_val).toUtf8(), page, once);
    page->load(target);
    return;
  }
  page->setHtml(toQt(string_val), target);
}

void EngineFrame::GetSource(CefRefPtr<CefStringVisitor> visitor) {
  EnginePage* page = FLink.Page();
  if (!page || !visitor) return;
  page->toHtml([visitor](const QString& html) { visitor->Visit(toCef(html)); });
}

void EngineFrame::GetText(CefRefPtr<CefStringVisitor> visitor) {
  EnginePage* page = FLink.Page();
  if (!page || !visitor) return;
  page->toPlainText([visitor](const QString& text) { visitor->Visit(toCef(text)); });
}

void EngineFrame::ExecuteJavaScript(const CefString& code, const CefString& /*script_url*/,
                                    int /*start_line*/) {
  if (EnginePage* page = FLink.Page()) page->runJavaScript(toQt(code));
}

void EngineFrame::CheckReachable(const CefString& url, CefRefPtr<CefReachCallback> callback) {
  EngineReachCheck::Start(FLink.Page(), QUrl(toQt(url)), std::move(callback));
}
