#include "EngineBrowsers.h"

#include "EngineBrowser.h"
#include "EnginePage.h"

EngineBrowsers::EngineBrowsers() = default;
EngineBrowsers::~EngineBrowsers() = default;

void EngineBrowsers::Add(const CefRefPtr<EngineBrowser>& browser) { FBrowsers.push_back(browser); }

void EngineBrowsers::Remove(const EngineBrowser* browser) {
  std::erase_if(FBrowsers, [&](const CefRefPtr<EngineBrowser>& b) { return b.get() == browser; });
}

CefRefPtr<EngineBrowser> EngineBrowsers::ForPage(const QWebEnginePage* page) const {
  if (!page) return nullptr;
  for (const auto& b : FBrowsers)
    if (b->Page() == page) return b;
  return nullptr;
}

void EngineBrowsers::DestroyAll() {
  // Destroying a browser removes it from the list.
  const auto browsers = FBrowsers;
  for (const auto& b : browsers) b->Destroy();
  FBrowsers.clear();
}

void EngineBrowsers::RenewPages(QWebEngineProfile* profile) {
  const auto browsers = FBrowsers;
  for (const auto& b : browsers) b->RenewPage(profile);
}
