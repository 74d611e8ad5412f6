// The main frame of a browser (Qt WebEngine exposes no other frames).
#pragma once

#include "EngineBrowserLink.h"

class EngineFrame : public CefFrame {
 public:
  explicit EngineFrame(EngineBrowserLink& browser);

  bool IsValid() override { return !FLink.IsClosed(); }
  bool IsMain() override { return true; }
  bool IsFocused() override { return true; }
  CefString GetName() override { return {}; }
  int64_t GetIdentifier() override { return FBrowser->GetIdentifier(); }
  CefRefPtr<CefFrame> GetParent() override { return nullptr; }
  CefString GetURL() override;
  CefRefPtr<CefBrowser> GetBrowser() override { return FBrowser; }

  // A URL with a scheme is loaded as given; other text as the user would type it.
  void LoadURL(const CefString& url) override;
  // Served under url itself where the engine owns its scheme (no size limit); otherwise set as
  // HTML with url as its base.
  void LoadString(const CefString& string_val, const CefString& url) override;
  void GetSource(CefRefPtr<CefStringVisitor> visitor) override;
  void GetText(CefRefPtr<CefStringVisitor> visitor) override;
  void ExecuteJavaScript(const CefString& code, const CefString& script_url,
                         int start_line) override;
  void CheckReachable(const CefString& url, CefRefPtr<CefReachCallback> callback) override;

 private:
  // The frame keeps its browser alive, and with it the link.
  CefRefPtr<CefBrowser> FBrowser;
  EngineBrowserLink& FLink;
};
