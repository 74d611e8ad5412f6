#include "TChromium.h"

#include "TChromiumClient.h"
#include "app/CefWrappers.h"

TChromium::TChromium(QWidget* parent) : TCefHostWidget(parent), FHandler(new TChromiumClient(this)) {}

TChromium::~TChromium() {
  if (FBrowser) {
    FBrowser->StopLoad();
    if (CefRefPtr<CefBrowserHost> host = FBrowser->GetHost()) host->CloseBrowser(false);
  }
  if (FHandler) FHandler->Disconnect();
  FHandler = nullptr;
  FBrowser = nullptr;
  FPopups.clear();
}

void TChromium::ClosePopups() {
  const auto popups = FPopups;
  for (const CefRefPtr<CefBrowser>& popup : popups)
    if (CefRefPtr<CefBrowserHost> host = popup->GetHost()) host->CloseBrowser(true);
}

CefRefPtr<CefBrowser> TChromium::BrowserInWindow(const QWidget* window) const {
  auto inWindow = [window](const CefRefPtr<CefBrowser>& browser) {
    CefRefPtr<CefBrowserHost> host = browser ? browser->GetHost() : nullptr;
    const QWidget* view = host ? static_cast<const QWidget*>(host->GetWindowHandle()) : nullptr;
    return view && window && view->window() == window;
  };
  if (inWindow(FBrowser)) return FBrowser;
  for (const CefRefPtr<CefBrowser>& popup : FPopups)
    if (inWindow(popup)) return popup;
  return nullptr;
}

void TChromium::PopupCreated(CefRefPtr<CefBrowser> popup) {
  if (popup && popup->IsPopup()) FPopups.push_back(popup);
}

void TChromium::PopupClosed(CefRefPtr<CefBrowser> popup) {
  std::erase_if(FPopups, [&](const CefRefPtr<CefBrowser>& p) { return popup && p->IsSame(popup); });
}

CefRefPtr<CefClient> TChromium::Handler() const { return FHandler.get(); }

QWidget* TChromium::HostedWindow() const {
  if (!FBrowser) return nullptr;
  CefRefPtr<CefBrowserHost> host = FBrowser->GetHost();
  return host ? static_cast<QWidget*>(host->GetWindowHandle()) : nullptr;
}

void TChromium::Load(const QString& url) {
  CreateBrowser();
  if (!FBrowser) return;
  CefRefPtr<CefFrame> frame = FBrowser->GetMainFrame();
  if (!frame) return;
  emit loadRequested(this, FBrowser, url);
  frame->LoadURL(url.toStdU16String());
}

void TChromium::showEvent(QShowEvent* event) {
  TCefHostWidget::showEvent(event);
  CreateBrowser();
}

void TChromium::CreateBrowser() {
  if (FBrowserCreationTried) return;
  FBrowserCreationTried = true;

  const CefWindowInfo windowInfo = ChildWindowInfo();
  const CefBrowserSettings settings;
  FBrowser = CefBrowserHostCreateBrowserSync(windowInfo, FHandler.get(), CefString(), settings);
  if (!FBrowser) return;
  FBrowserId = FBrowser->GetIdentifier();
  update();
}
