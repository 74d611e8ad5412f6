// A browser of the fake engine: scripted history and zoom, a main frame and sub-frames, and a
// host that records what is asked of it.
#pragma once

#include <optional>
#include <vector>

#include <QString>
#include <QStringList>

#include "cef_browser.h"
#include "cef_client.h"

class FakeBrowser;

class FakeFrame : public CefFrame {
 public:
  FakeFrame(FakeBrowser* browser, bool isMain, int64_t id);

  bool IsValid() override;
  bool IsMain() override;
  bool IsFocused() override;
  CefString GetName() override;
  int64_t GetIdentifier() override;
  CefRefPtr<CefFrame> GetParent() override;
  CefString GetURL() override;
  CefRefPtr<CefBrowser> GetBrowser() override;
  void LoadURL(const CefString& url) override;
  void LoadString(const CefString& string_val, const CefString& url) override;
  void GetSource(CefRefPtr<CefStringVisitor> visitor) override;
  void GetText(CefRefPtr<CefStringVisitor> visitor) override;
  void ExecuteJavaScript(const CefString& code, const CefString& script_url,
                         int start_line) override;
  // Answers as the browser's Reachable says, at once.
  void CheckReachable(const CefString& url, CefRefPtr<CefReachCallback> callback) override;

  // Hands content to every visitor still waiting for source or text, as the engine would later.
  void DeliverSource(const QString& source);
  void DeliverText(const QString& text);
  // The browser is gone; a frame still held elsewhere answers as detached.
  void Orphan() { FBrowser = nullptr; }

  QString Url;      // the last address loaded (LoadURL or LoadString)
  QString Content;  // the text shown by the last LoadString
  std::vector<CefRefPtr<CefStringVisitor>> PendingSource;
  std::vector<CefRefPtr<CefStringVisitor>> PendingText;

 private:
  FakeBrowser* FBrowser;  // not owned: the browser owns its frames
  bool FIsMain;
  int64_t FId;
};

class FakeBrowserHost : public CefBrowserHost {
 public:
  explicit FakeBrowserHost(FakeBrowser* browser) : FBrowser(browser) {}

  CefRefPtr<CefBrowser> GetBrowser() override;
  void CloseBrowser(bool force_close) override;
  void SetFocus(bool focus) override;
  cef_window_handle_t GetWindowHandle() override;
  CefRefPtr<CefClient> GetClient() override;
  double GetZoomLevel() override;
  void SetZoomLevel(double zoomLevel) override;
  void Print() override;
  void ShowDevTools(const CefWindowInfo& windowInfo, CefRefPtr<CefClient> client,
                    const CefBrowserSettings& settings,
                    const CefPoint* inspect_element_at) override;
  void CloseDevTools() override;
  // Its ClearBrowsingData is logged.
  CefRefPtr<CefRequestContext> GetRequestContext() override;
  // The main frame's address, holding a form's answer as the browser's FormAnswer says.
  CefRefPtr<CefNavigationEntry> GetVisibleNavigationEntry() override;

  // What the last ShowDevTools was given.
  CefWindowInfo DevToolsWindow;
  CefRefPtr<CefClient> DevToolsClient;
  std::optional<CefPoint> DevToolsPoint;
  bool DevToolsOpen = false;

  void Orphan() { FBrowser = nullptr; }

 private:
  FakeBrowser* FBrowser;
};

// What a fake browser starts with.
struct FakeBrowserSetup {
  int id = 1;
  bool canGoBack = false;
  bool canGoForward = false;
  double zoomLevel = 0.0;
  bool hasMainFrame = true;
  int subFrames = 1;
  bool isPopup = false;
};

class FakeBrowser : public CefBrowser {
 public:
  FakeBrowser(const FakeBrowserSetup& setup, CefRefPtr<CefClient> client);
  ~FakeBrowser() override;

  CefRefPtr<CefBrowserHost> GetHost() override;
  bool CanGoBack() override;
  void GoBack() override;
  void GoToEntry(int index) override;
  bool CanGoForward() override;
  void GoForward() override;
  bool IsLoading() override;
  void Reload() override;
  void ReloadIgnoreCache() override;
  void StopLoad() override;
  int GetIdentifier() override;
  bool IsSame(CefRefPtr<CefBrowser> that) override;
  bool IsPopup() override;
  CefRefPtr<CefFrame> GetMainFrame() override;
  CefRefPtr<CefFrame> GetFocusedFrame() override;
  bool SendProcessMessage(CefProcessId target_process,
                          CefRefPtr<CefProcessMessage> message) override;

  // Scripted state, free for a test to change at any time.
  int Id;
  bool BackPossible;
  bool ForwardPossible;
  double ZoomLevel;
  bool Loading = false;
  bool Popup;
  bool Closed = false;
  bool HostGone = false;           // GetHost answers none
  bool FormAnswer = false;         // the entry shown holds a form's answer
  int EntryIndex = 0;              // the history index of the entry shown
  // What CheckReachable answers (none: it never does), and the addresses it was asked for.
  std::optional<bool> Reachable;
  QStringList ReachAsked;
  CefRefPtr<FakeFrame> MainFrame;  // empty: GetMainFrame answers none
  std::vector<CefRefPtr<FakeFrame>> SubFrames;
  CefRefPtr<CefClient> Client;     // the client it was created with; none once closed
  CefWindowInfo Window;            // the window description it was created with
  std::vector<CefRefPtr<CefProcessMessage>> SentMessages;

  FakeBrowserHost& Host() { return *FHost; }

 private:
  CefRefPtr<FakeBrowserHost> FHost;
};
