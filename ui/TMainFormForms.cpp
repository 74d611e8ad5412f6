// The window's side of forms: a form's answer is never shown again, and so the form never sent
// again, without the user's yes (the engine's own reload sends it unasked); and a page that
// closes itself never leaves the window without one.
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "TMainForm.h"
#include "components/TChromium.h"
#include "app/TEventLog.h"
#include "kiosk/TNotice.h"

namespace {
// A page that closes itself while loading is loaded again at most this often.
constexpr qint64 kSelfCloseReloadMs = 5000;
}  // namespace

bool TMainForm::ShowsFormAnswer(CefRefPtr<CefBrowser> browser) {
  CefRefPtr<CefBrowserHost> host = browser ? browser->GetHost() : nullptr;
  CefRefPtr<CefNavigationEntry> entry = host ? host->GetVisibleNavigationEntry() : nullptr;
  return entry && entry->HasPostData();
}

bool TMainForm::AskToSendAgain() {
  QMessageBox box(QMessageBox::Question, QStringLiteral("Quessel"), QString::fromLatin1(kSendAgainQuestion),
                  QMessageBox::NoButton, this);
  box.setObjectName(QStringLiteral("SendAgainQuestion"));
  box.setInformativeText(
      QStringLiteral("This page is the answer to a form. Showing it again sends the form again, "
                     "which may repeat what it did (an answer handed in twice, say)."));
  QPushButton* send = box.addButton(QStringLiteral("Send again"), QMessageBox::YesRole);
  QPushButton* keep = box.addButton(QStringLiteral("Do not send"), QMessageBox::NoRole);
  box.setDefaultButton(keep);
  box.setEscapeButton(keep);
  box.exec();
  return box.clickedButton() == send;
}

void TMainForm::ReloadAsking(CefRefPtr<CefBrowser> browser) {
  if (!browser) return;
  if (!ShowsFormAnswer(browser)) {
    browser->Reload();
    return;
  }
  // Asked outside the engine's call that brought us here: the question runs a loop of its own.
  QTimer::singleShot(0, this, [this, browser] {
    if (AskToSendAgain()) browser->Reload();
  });
}

void TMainForm::crmClose(QObject*, CefRefPtr<CefBrowser> browser, bool& Result) {
  // A pop-up's page may close its own window.
  if (!IsMainBrowserFrame(browser, nullptr)) {
    if (browser) {
      FFormKeeper.Forget(browser->GetIdentifier());
      FPopupRecovery.erase(browser->GetIdentifier());
      FPopupLoadEnds.erase(browser->GetIdentifier());
    }
    return;
  }
  Result = true;
  if (LockedDown()) {
    TEventLog::Event("lockdown-refused", QStringLiteral("the page asked to close the window; it stays open"),
                     {{"KIND", QStringLiteral("close")}});
    // A page that closes itself while it loads is left without a document by the engine (no
    // script runs there again): it is loaded once more rather than shown dead, but not again
    // and again for a page that always does so.
    if (FLoading && (!FSelfCloseReload.isValid() || FSelfCloseReload.hasExpired(kSelfCloseReloadMs))) {
      FSelfCloseReload.start();
      const CefString url = browser->GetMainFrame() ? browser->GetMainFrame()->GetURL() : CefString();
      QTimer::singleShot(0, this, [browser, url] {
        if (auto frame = browser->GetMainFrame(); frame && !url.empty()) frame->LoadURL(url);
      });
    }
    return;
  }
  // As the close button would: the window goes, and the program ends normally with it.
  QTimer::singleShot(0, this, &QWidget::close);
}

void TMainForm::ShowUnsentFormNotice(CefRefPtr<CefBrowser> browser, const QString& text) {
  if (!IsMainBrowserFrame(browser, nullptr)) return;
  if (text.isEmpty()) {
    // Only the form's own notice goes; another (a refusal, say) runs its course.
    if (FNotice && !FUnsentFormNotice.isEmpty() && FNotice->Text() == FUnsentFormNotice) FNotice->hide();
    FUnsentFormNotice.clear();
    return;
  }
  if (!FNotice) FNotice = new TNotice(this);
  FUnsentFormNotice = text;
  FNotice->Show(text, 0);
}
