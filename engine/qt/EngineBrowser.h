// A browser: one page in one view, with the client that receives its events.
#pragma once

#include <functional>

#include <QPointer>
#include <QWebEngineView>

#include "EnginePage.h"
#include "EngineView.h"
#include "cef_browser.h"
#include "cef_client.h"

class EngineOwner;

class EngineBrowser : public CefBrowser {
 public:
  // Creates the view (a child of windowInfo.parent_window, else a top-level window) and its
  // page on the owner's profile. Null without a QApplication. The owner outlives the browser.
  static CefRefPtr<EngineBrowser> Create(EngineOwner& owner, const CefWindowInfo& windowInfo,
                                         CefRefPtr<CefClient> client, const QUrl& url,
                                         bool isPopup);

  CefRefPtr<CefBrowserHost> GetHost() override;
  bool CanGoBack() override;
  void GoBack() override;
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

  EngineOwner& Owner() const { return FOwner; }
  EnginePage* Page() const { return FPage; }
  EngineView* View() const { return FView; }
  CefRefPtr<CefClient> Client() const { return FClient; }
  bool IsClosed() const { return FClosed; }
  void SetLoading(bool loading) { FLoading = loading; }

  // Queues an event for the work pump; it is dropped if the browser has closed by then.
  void Post(std::function<void(CefClient& client)> event);

  // Not forced: the page runs its unload handlers first and may refuse to close.
  void Close(bool force);
  // Gone at once (engine shutdown): view, page and DevTools.
  void Destroy();

  double ZoomLevel() const;
  void SetZoomLevel(double level);

  QWebEngineView* DevTools() const { return FDevTools; }
  void SetDevTools(QWebEngineView* view) { FDevTools = view; }

 private:
  EngineBrowser(EngineOwner& owner, int id, CefRefPtr<CefClient> client, bool popup);
  void OnViewDestroyed();

  EngineOwner& FOwner;
  const int FId;
  const bool FPopup;
  CefRefPtr<CefClient> FClient;
  QPointer<EngineView> FView;
  QPointer<EnginePage> FPage;
  QPointer<QWebEngineView> FDevTools;
  bool FLoading = false;
  bool FClosed = false;
  double FZoomLevel = 0.0;
};
