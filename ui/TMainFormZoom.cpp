// The window's zoom beyond its commands: the candidate's keys and wheel step through the usual
// stops, a hall's starting zoom, and a zoom that stays with the web host it was set on.
#include <cmath>

#include <QUrl>

#include "TMainForm.h"
#include "components/TChromium.h"
#include "kiosk/TZoomSteps.h"

void TMainForm::SetStartZoom(int percent) {
  if (percent == FStartZoomPercent) return;
  FStartZoomPercent = percent;
  FZoomHosts.clear();
  if (CefRefPtr<CefBrowser> browser = crm->Browser())
    if (CefRefPtr<CefBrowserHost> host = browser->GetHost()) host->SetZoomLevel(TZoomSteps::LevelOf(percent));
}

void TMainForm::ZoomWindow(QWidget* window, TZoomInputFilter::TZoom step, bool& handled) {
  if (window == this) {
    handled = true;
    ZoomBrowser(crm->Browser(), step);
    return;
  }
  for (const CefRefPtr<CefBrowser>& popup : crm->Popups()) {
    CefRefPtr<CefBrowserHost> host = popup->GetHost();
    auto* view = host ? static_cast<QWidget*>(host->GetWindowHandle()) : nullptr;
    if (view && view->window() == window) {
      handled = true;
      ZoomBrowser(popup, step);
      return;
    }
  }
}

void TMainForm::ZoomBrowser(CefRefPtr<CefBrowser> browser, TZoomInputFilter::TZoom step) {
  CefRefPtr<CefBrowserHost> host = browser ? browser->GetHost() : nullptr;
  if (!host) return;
  const double percent = TZoomSteps::PercentOf(host->GetZoomLevel());
  switch (step) {
    case TZoomInputFilter::TZoom::In:
      host->SetZoomLevel(TZoomSteps::LevelOf(TZoomSteps::Larger(percent)));
      break;
    case TZoomInputFilter::TZoom::Out:
      host->SetZoomLevel(TZoomSteps::LevelOf(TZoomSteps::Smaller(percent)));
      break;
    case TZoomInputFilter::TZoom::Reset:
      host->SetZoomLevel(TZoomSteps::LevelOf(FStartZoomPercent));
      break;
  }
}

void TMainForm::KeepZoomForHost(CefRefPtr<CefBrowser> browser, const QString& url) {
  if (!browser) return;
  const QUrl address(url);
  // Pages of Quessel's own (the retry and refusal pages, about:blank) belong to no host: a
  // short outage keeps the candidate's zoom.
  const QString scheme = address.scheme();
  if ((scheme != QLatin1String("http") && scheme != QLatin1String("https")) || address.host().isEmpty()) return;
  const auto [known, added] = FZoomHosts.try_emplace(browser->GetIdentifier(), address.host());
  if (!added && known->second == address.host()) return;
  known->second = address.host();
  CefRefPtr<CefBrowserHost> host = browser->GetHost();
  if (!host) return;
  const double level = TZoomSteps::LevelOf(FStartZoomPercent);
  if (std::abs(host->GetZoomLevel() - level) > 1e-9) host->SetZoomLevel(level);
}
