// The window's end of an idle candidate's session.
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>

#include "kiosk/TIdleOverlay.h"
#include "kiosk/TDownloadGuard.h"
#include "app/TEventLog.h"
#include "kiosk/THandOver.h"
#include "kiosk/TIdleReset.h"
#include "kiosk/TLockdown.h"
#include "kiosk/TNetworkRetry.h"
#include "kiosk/TNotice.h"
#include "kiosk/TZoomSteps.h"
#include "TMainForm.h"
#include "components/TAction.h"
#include "components/TChromium.h"
#include "components/TChromiumDevTools.h"
#include "components/TSplitter.h"
#include "quessel_config.h"

void TMainForm::SetIdleReset(int idleSeconds) {
  delete FIdleReset;
  FIdleReset = nullptr;
  if (FIdleOverlay) FIdleOverlay->hide();
  if (idleSeconds <= 0) return;
  if (!FIdleOverlay) FIdleOverlay = new TIdleOverlay(this);
  FIdleReset = new TIdleReset(idleSeconds, this);
  connect(FIdleReset, &TIdleReset::countdown, FIdleOverlay, &TIdleOverlay::ShowSecondsLeft);
  connect(FIdleReset, &TIdleReset::resumed, FIdleOverlay, &QWidget::hide);
  connect(FIdleReset, &TIdleReset::countdown, this, [this] { emit idleCountdownShown(true); });
  connect(FIdleReset, &TIdleReset::resumed, this, [this] { emit idleCountdownShown(false); });
  connect(FIdleReset, &TIdleReset::ended, this, [this, idleSeconds] {
    emit idleCountdownShown(false);
    TEventLog::Event("idle-reset", QStringLiteral("no input for %1 s: the session ends").arg(idleSeconds),
                     {{"SECONDS", QString::number(idleSeconds)}});
    EndIdleSession();
  });
}

void TMainForm::crmJsDialog(QObject*, CefRefPtr<CefBrowser>, bool& Suppress) {
  if (FSessionEnding) Suppress = true;
}

void TMainForm::EndIdleSession() {
  // A dialog left open (a page's alert, a download's save dialog, printing) runs an event loop
  // of its own inside an engine call; the session's pages must not go before that call has
  // returned. A page that opened its next dialog as soon as one closed would hold the session
  // for good: it gets none from now on.
  FSessionEnding = true;
  if (QWidget* modal = QApplication::activeModalWidget()) {
    // Rejected rather than closed: a message box without an escape button ignores a close.
    if (auto* dialog = qobject_cast<QDialog*>(modal))
      dialog->reject();
    else
      modal->close();
    QTimer::singleShot(kDialogUnwindMs, this, &TMainForm::EndIdleSession);
    return;
  }
  ResetSession();
}

void TMainForm::ResetSession() {
  FSessionEnding = true;
  if (FIdleOverlay) FIdleOverlay->hide();
  if (FNotice) FNotice->hide();
  CefRefPtr<CefBrowser> browser = crm->Browser();
  crm->ClosePopups();
  if (actDevTool->isChecked() || DevTools->isVisible()) DevTools->CloseDevTools(browser);
  DevTools->hide();
  Splitter->hide();
  actDevTool->setChecked(false);
  FRecoveryTimer->stop();
  FRecovery = TRendererRecovery();
  FPopupRecovery.clear();
  // Nothing the candidate typed may come back for the next one, nor a notice about it.
  FFormKeeper.Clear();
  FNetworkRetry->UnsentForms()->Clear();
  ShowStatus(QString());
  ShowAddress(QStringLiteral("http://" QUESSEL_SEARCH_HOST));
  FLoading = false;
  if (browser) {
    if (CefRefPtr<CefBrowserHost> host = browser->GetHost()) {
      host->SetZoomLevel(TZoomSteps::LevelOf(FStartZoomPercent));
      FZoomHosts.erase(browser->GetIdentifier());
      // Running downloads are cancelled with the session, before their folder is emptied.
      if (CefRefPtr<CefRequestContext> context = host->GetRequestContext()) context->ClearBrowsingData();
    }
  }
  if (FDownloadGuard) FDownloadGuard->Forget();
  THandOver::ClearTraces(FLockdown->DownloadsFolder());
  // The window's own dialog would write the history it read at start back when it goes.
  if (SaveDialog) SaveDialog->setHistory({});
  if (browser) crm->Load(crm->DefaultUrl());
  FSessionEnding = false;
}
