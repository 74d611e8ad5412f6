#include "EngineBrowser.h"

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QWebEngineHistory>
#include <QWebEngineView>

#include "EngineBrowserHost.h"
#include "EngineEventQueue.h"
#include "EngineFrame.h"
#include "EngineOwner.h"
#include "EnginePage.h"
#include "EngineString.h"
#include "EngineView.h"

namespace {
// Chromium's zoom levels are steps of 20 %.
constexpr double kZoomBase = 1.2;
// A pop-up without a requested size opens this large.
constexpr int kDefaultWidth = 800;
constexpr int kDefaultHeight = 600;
}  // namespace

EngineBrowser::EngineBrowser(EngineOwner& owner, int id, CefRefPtr<CefClient> client, bool popup)
    : FOwner(owner), FId(id), FPopup(popup), FClient(std::move(client)) {}

CefRefPtr<EngineBrowser> EngineBrowser::Create(EngineOwner& owner, const CefWindowInfo& windowInfo,
                                               CefRefPtr<CefClient> client, const QUrl& url,
                                               bool isPopup) {
  QWebEngineProfile* profile = owner.Profile();
  if (!profile) return nullptr;
  owner.BeforeFirstPage();

  CefRefPtr<EngineBrowser> browser = new EngineBrowser(owner, owner.NextBrowserId(), client, isPopup);
  auto* parent = static_cast<QWidget*>(windowInfo.parent_window);
  auto* view = new EngineView(parent);
  auto* page = new EnginePage(profile, *browser, view);
  view->setPage(page);
  if (!windowInfo.window_name.empty())
    view->setWindowTitle(toQt(windowInfo.window_name));
  if (parent) {
    view->setGeometry(windowInfo.x, windowInfo.y, windowInfo.width, windowInfo.height);
  } else {
    view->setAttribute(Qt::WA_DeleteOnClose);
    view->resize(windowInfo.width > 0 ? windowInfo.width : kDefaultWidth,
                 windowInfo.height > 0 ? windowInfo.height : kDefaultHeight);
    if (windowInfo.x || windowInfo.y) view->move(windowInfo.x, windowInfo.y);
  }
  browser->FView = view;
  browser->FPage = page;
  owner.BrowserCreated(browser);
  EngineBrowser* raw = browser.get();
  QObject::connect(view, &QObject::destroyed, [raw] { raw->OnViewDestroyed(); });
  view->show();

  if (!url.isEmpty()) page->load(url);

  if (auto handler = owner.RenderHandler()) handler->OnBrowserCreated(browser);
  browser->Post([browser](CefClient& c) {
    if (auto life = c.GetLifeSpanHandler()) life->OnAfterCreated(browser);
  });
  return browser;
}

EnginePage* EngineBrowser::Page() const { return FPage; }
EngineView* EngineBrowser::View() const { return FView; }
QWebEngineView* EngineBrowser::DevTools() const { return FDevTools; }
void EngineBrowser::SetDevTools(QWebEngineView* view) { FDevTools = view; }

EnginePage* EngineBrowser::OpenPopup(const CefWindowInfo& windowInfo, CefRefPtr<CefClient> client) {
  CefRefPtr<EngineBrowser> popup = Create(FOwner, windowInfo, std::move(client), QUrl(), true);
  return popup ? popup->Page() : nullptr;
}

void EngineBrowser::OnViewDestroyed() {
  if (FClosed) return;
  FClosed = true;
  CefRefPtr<EngineBrowser> self = this;  // the owner may hold the last reference
  delete FDevTools.data();
  FOwner.BrowserClosed(this);
  if (auto handler = FOwner.RenderHandler()) handler->OnBrowserDestroyed(self);
  if (FClient) {
    if (auto life = FClient->GetLifeSpanHandler()) life->OnBeforeClose(self);
  }
  FClient = nullptr;
}

CefRefPtr<CefBrowserHost> EngineBrowser::GetHost() { return new EngineBrowserHost(*this); }

bool EngineBrowser::CanGoBack() { return FPage && FPage->history()->canGoBack(); }
void EngineBrowser::GoBack() {
  if (FPage) FPage->triggerAction(QWebEnginePage::Back);
}
void EngineBrowser::GoToEntry(int index) {
  if (FPage && index >= 0 && index < FPage->history()->count())
    FPage->history()->goToItem(FPage->history()->itemAt(index));
}
bool EngineBrowser::CanGoForward() { return FPage && FPage->history()->canGoForward(); }
void EngineBrowser::GoForward() {
  if (FPage) FPage->triggerAction(QWebEnginePage::Forward);
}
void EngineBrowser::Reload() {
  if (FPage) FPage->triggerAction(QWebEnginePage::Reload);
}
void EngineBrowser::ReloadIgnoreCache() {
  if (FPage) FPage->triggerAction(QWebEnginePage::ReloadAndBypassCache);
}
void EngineBrowser::StopLoad() {
  if (FPage) FPage->triggerAction(QWebEnginePage::Stop);
}

bool EngineBrowser::IsSame(CefRefPtr<CefBrowser> that) {
  return that && that->GetIdentifier() == FId;
}

CefRefPtr<CefFrame> EngineBrowser::GetMainFrame() {
  if (FClosed) return nullptr;
  return new EngineFrame(*this);
}

bool EngineBrowser::SendProcessMessage(CefProcessId target_process,
                                       CefRefPtr<CefProcessMessage> message) {
  if (FClosed || !message) return false;
  CefRefPtr<EngineBrowser> self = this;
  if (target_process == PID_RENDERER) {
    // The page side runs on this thread on behalf of the renderers (see the render handler).
    CefRefPtr<CefRenderProcessHandler> handler = FOwner.RenderHandler();
    if (!handler) return false;
    FOwner.Events().Post([self, handler, message] {
      if (!self->IsClosed()) handler->OnProcessMessageReceived(self, PID_BROWSER, message);
    });
    return true;
  }
  Post([self, message](CefClient& c) { c.OnProcessMessageReceived(self, PID_RENDERER, message); });
  return true;
}

void EngineBrowser::Post(std::function<void(CefClient& client)> event) {
  if (FClosed) return;
  CefRefPtr<EngineBrowser> self = this;
  FOwner.Events().Post([self, event = std::move(event)] {
    if (self->FClosed || !self->FClient) return;
    CefRefPtr<CefClient> client = self->FClient;
    event(*client);
  });
}

void EngineBrowser::Close(bool force) {
  if (FClosed || !FView) return;
  if (force || !FPage) {
    FView->deleteLater();
    return;
  }
  // The page answers with windowCloseRequested once its unload handlers agree.
  FCloseAsked = true;
  FPage->triggerAction(QWebEnginePage::RequestClose);
}

void EngineBrowser::PageAsksToClose() {
  if (FClosed) return;
  if (!FCloseAsked && FClient) {
    // The page's own wish: the client may keep its browser open.
    CefRefPtr<EngineBrowser> self = this;
    if (auto life = FClient->GetLifeSpanHandler(); life && life->DoClose(self)) return;
  }
  Close(true);
}

void EngineBrowser::Destroy() {
  delete FDevTools.data();
  delete FView.data();
  OnViewDestroyed();
}

void EngineBrowser::RenewPage(QWebEngineProfile* profile) {
  if (FClosed || !FView || !profile) return;
  // The tools' page lives in the old profile too.
  delete FDevTools.data();
  EnginePage* old = FPage;
  auto* page = new EnginePage(profile, *this, FView);
  FView->setPage(page);
  FPage = page;
  FLoading = false;
  delete old;
  SetZoomLevel(FZoomLevel);
}

double EngineBrowser::ZoomLevel() const {
  // Qt clamps the factor; the level last set stays what the browser reports while the page
  // shows that factor.
  if (!FPage) return FZoomLevel;
  const double expected = std::pow(kZoomBase, FZoomLevel);
  const double actual = FPage->zoomFactor();
  const double clamped = std::clamp(expected, 0.25, 5.0);
  if (std::abs(actual - clamped) < 1e-6) return FZoomLevel;
  return std::log(actual) / std::log(kZoomBase);
}

void EngineBrowser::SetZoomLevel(double level) {
  FZoomLevel = level;
  if (FPage) FPage->setZoomFactor(std::clamp(std::pow(kZoomBase, level), 0.25, 5.0));
}
