// The script context a native handler runs in: which browser's page called it. Relies on the
// engine interface only.
#pragma once

#include <utility>

#include "cef_browser.h"
#include "cef_v8.h"

class EngineV8Context : public CefV8Context {
 public:
  explicit EngineV8Context(CefRefPtr<CefBrowser> browser) : FBrowser(std::move(browser)) {}

  CefRefPtr<CefBrowser> GetBrowser() override { return FBrowser; }

 private:
  CefRefPtr<CefBrowser> FBrowser;
};
