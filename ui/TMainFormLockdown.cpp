// The window's handlers that only the lock-down uses: permission requests, refused addresses
// and the refusal page's way back.
#include <QTimer>
#include <QUrl>

#include "kiosk/LoggedAddress.h"
#include "app/TEventLog.h"
#include "kiosk/TLockdown.h"
#include "kiosk/TNotice.h"
#include "TMainForm.h"
#include "components/TChromium.h"

void TMainForm::crmPermissionPrompt(QObject*, CefRefPtr<CefBrowser>, uint64_t,
                                    const CefString& requestingOrigin,
                                    uint32_t requestedPermissions,
                                    CefRefPtr<CefPermissionPromptCallback> callback,
                                    bool& Result) {
  if (!FLockdown->Enabled() || !callback) return;
  const bool granted = FLockdown->Grants(requestedPermissions);
  if (!granted) {
    const QString origin = QString::fromStdU16String(requestingOrigin);
    TEventLog::Event("lockdown-refused",
                     QStringLiteral("refused a permission request of %1 (not allowed)").arg(LoggedAddress(origin)),
                     {{"KIND", QStringLiteral("permission")}, {"HOST", LoggedHost(origin)}});
  }
  callback->Continue(granted ? CEF_PERMISSION_RESULT_ACCEPT : CEF_PERMISSION_RESULT_DENY);
  Result = true;
}

void TMainForm::RefuseAddress(CefRefPtr<CefBrowser> browser, const QString& url, bool popup) {
  TEventLog::Event("lockdown-refused",
                   QStringLiteral("refused %1 to %2 (not an allowed address)")
                       .arg(popup ? QStringLiteral("a pop-up") : QStringLiteral("a navigation"), LoggedAddress(url)),
                   {{"KIND", popup ? QStringLiteral("popup") : QStringLiteral("navigation")}, {"HOST", LoggedHost(url)}});
  if (popup || !browser) return;
  // Shown once the engine has finished with the navigation it is cancelling.
  const QString page = TLockdown::RefusalPage(url);
  QTimer::singleShot(0, this, [browser, page] {
    if (CefRefPtr<CefFrame> main = browser->GetMainFrame())
      main->LoadString(page.toStdU16String(), TLockdown::RefusalAddress().toStdU16String());
  });
}

void TMainForm::RefuseNavigation(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                 cef_transition_type_t transition, const QString& url) {
  if (!frame) {
    // A frame inside the page stays where it was.
    TEventLog::Event("lockdown-refused",
                     QStringLiteral("refused a frame's navigation to %1 (not an allowed address)").arg(LoggedAddress(url)),
                     {{"KIND", QStringLiteral("frame-navigation")}, {"HOST", LoggedHost(url)}});
    // Said to the candidate unless the page is still coming in (its own frames, not a click).
    if (IsMainBrowserFrame(browser, nullptr) && !FLoading) ShowNotice(RefusalNotice(url));
    return;
  }
  // Started from the page (a link, a script, a form), not by a redirect or a history move: the
  // page the candidate works in stays, with a notice. Anything else, or a window with nothing to
  // keep, shows the refusal page.
  const uint32_t source = transition & TT_SOURCE_MASK;
  const bool fromPage =
      (source == TT_LINK || source == TT_FORM_SUBMIT) &&
      !(transition & (TT_FORWARD_BACK_FLAG | TT_CLIENT_REDIRECT_FLAG | TT_SERVER_REDIRECT_FLAG));
  const QString shown = QString::fromStdU16String(frame->GetURL());
  const bool hasPage = !shown.isEmpty() && shown != u"about:blank";
  if (fromPage && hasPage && IsMainBrowserFrame(browser, nullptr)) {
    TEventLog::Event("lockdown-refused",
                     QStringLiteral("refused a navigation to %1 (not an allowed address); the page stays")
                         .arg(LoggedAddress(url)),
                     {{"KIND", QStringLiteral("navigation")}, {"HOST", LoggedHost(url)}});
    ShowNotice(RefusalNotice(url));
    return;
  }
  RefuseAddress(browser, url, false);
}

QString TMainForm::RefusalNotice(const QString& url) {
  const QUrl address(url);
  const QString scheme = address.scheme().toLower();
  const QString what = scheme == u"http" || scheme == u"https" ? address.host() : scheme + u':';
  return QStringLiteral("%1 is not allowed on this computer.").arg(what.isEmpty() ? QStringLiteral("This address") : what);
}

bool TMainForm::LockedDown() const { return FLockdown->Enabled(); }

void TMainForm::ShowNotice(const QString& text) {
  if (!FNotice) FNotice = new TNotice(this);
  FNotice->Show(text);
}

QString TMainForm::NoticeText() const { return FNotice ? FNotice->Text() : QString(); }

bool TMainForm::LeavesRefusal(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                              const QString& url) {
  static const QUrl back(TLockdown::BackAddress());
  if (!browser || !frame || !frame->IsMain() || QUrl(url) != back) return false;
  // Started once the engine is done asking about the navigation it cancels.
  const QString portal = crm->DefaultUrl();
  QTimer::singleShot(0, this, [browser, portal] {
    if (CefRefPtr<CefFrame> main = browser->GetMainFrame()) main->LoadURL(portal.toStdU16String());
  });
  return true;
}
