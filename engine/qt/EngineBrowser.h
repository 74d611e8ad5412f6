// A browser: one page in one view, with the client that receives its events.
#pragma once

#include <QPointer>
#include <QUrl>

class QWebEngineProfile;

#include "EngineBrowserLink.h"

class EngineBrowser : public CefBrowser, public EngineBrowserLink {
 public:
  // Creates the view (a child of windowInfo.parent_window, else a top-level window) and its
  // page on the owner's profile. Null without a QApplication. The owner outlives the browser.
  static CefRefPtr<EngineBrowser> Create(EngineOwner& owner, const CefWindowInfo& windowInfo,
                                         CefRefPtr<CefClient> client, const QUrl& url,
                                         bool isPopup);

  CefRefPtr<CefBrowserHost> GetHost() override;
  bool CanGoBack() override;
  void GoBack() override;
  void GoToEntry(int index) override;
  bool CanGoForward() override;
  void GoForward() override;
  bool IsLoading() override { return FLoading; }
  void Reload() override;
  void ReloadIgnoreCache() override;
  void StopLoad() override;
  int GetIdentifier() override { return FId; }
  bool IsSame(CefRefPtr<CefBrowser> that) override;
  bool IsPopup() override { return FPopup; }
  CefRefPtr<CefFrame> GetMainFrame() override;
  CefRefPtr<CefFrame> GetFocusedFrame() override { return GetMainFrame(); }
  bool SendProcessMessage(CefProcessId target_process,
                          CefRefPtr<CefProcessMessage> message) override;

  // The link that the browser's parts hold.
  CefRefPtr<CefBrowser> AsBrowser() override { return this; }
  EngineOwner& Owner() const override { return FOwner; }
  EnginePage* Page() const override;
  EngineView* View() const override;
  CefRefPtr<CefClient> Client() const override { return FClient; }
  bool IsClosed() const override { return FClosed; }
  void SetLoading(bool loading) override { FLoading = loading; }
  void Post(std::function<void(CefClient& client)> event) override;
  void Close(bool force) override;
  void PageAsksToClose() override;
  EnginePage* OpenPopup(const CefWindowInfo& windowInfo, CefRefPtr<CefClient> client) override;
  double ZoomLevel() const override;
  void SetZoomLevel(double level) override;
  QWebEngineView* DevTools() const override;
  void SetDevTools(QWebEngineView* view) override;

  // Gone at once (engine shutdown): view, page and DevTools.
  void Destroy();
  // A blank page on profile in place of the current one, which goes at once with its history
  // and developer tools (a new browsing session).
  void RenewPage(QWebEngineProfile* profile);

 private:
  EngineBrowser(EngineOwner& owner, int id, CefRefPtr<CefClient> client, bool popup);
  void OnViewDestroyed();

  EngineOwner& FOwner;
  const int FId;
  const bool FPopup;
  CefRefPtr<CefClient> FClient;
  QPointer<EngineView> FView;
  // Close(false) was asked for: the page's next request to close is its answer.
  bool FCloseAsked = false;
  QPointer<EnginePage> FPage;
  QPointer<QWebEngineView> FDevTools;
  bool FLoading = false;
  bool FClosed = false;
  double FZoomLevel = 0.0;
};
