// The live browsers of the engine, from creation until their view has gone; the engine's owner
// keeps them here so that nothing else holds the last reference to a browser.
#pragma once

#include <vector>

#include "cef_base.h"

class QWebEnginePage;
class QWebEngineProfile;
class EngineBrowser;

class EngineBrowsers {
 public:
  EngineBrowsers();
  ~EngineBrowsers();
  EngineBrowsers(const EngineBrowsers&) = delete;
  EngineBrowsers& operator=(const EngineBrowsers&) = delete;

  int NextId() { return FNextId++; }
  void Add(const CefRefPtr<EngineBrowser>& browser);
  void Remove(const EngineBrowser* browser);
  // The browser whose page it is; null for another page (a DevTools page, say).
  CefRefPtr<EngineBrowser> ForPage(const QWebEnginePage* page) const;
  // Every browser gone at once, views and pages with them (engine shutdown).
  void DestroyAll();
  // Every open browser gets a blank page on profile (a new browsing session).
  void RenewPages(QWebEngineProfile* profile);

 private:
  std::vector<CefRefPtr<EngineBrowser>> FBrowsers;
  int FNextId = 1;
};
