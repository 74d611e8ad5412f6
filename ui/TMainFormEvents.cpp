// The window's handlers of the browser's events.
#include <cstdio>

#include <QCoreApplication>
#include <QLineEdit>
#include <QTimer>
#include <QUrl>

#include "kiosk/TDownloadGuard.h"
#include "app/TEventLog.h"
#include "kiosk/TKioskProof.h"
#include "kiosk/TLockdown.h"
#include "TMainForm.h"
#include "kiosk/TNetworkRetry.h"
#include "app/CefWrappers.h"
#include "app/TCefPump.h"
#include "components/TAction.h"
#include "components/TChromium.h"
#include "components/TChromiumDevTools.h"
#include "components/TSplitter.h"
#include "quessel_config.h"

namespace {

// The download's file name as proposed inside the program's folder: a name that carries path
// separators or climbs out ("..") keeps only its last plain component.
QString DownloadFileName(const QString& suggestedName) {
  if (!suggestedName.contains(u'/') && !suggestedName.contains(u'\\') && suggestedName != u"..")
    return suggestedName;
  const QStringList parts = QString(suggestedName).replace(u'\\', u'/').split(u'/');
  for (auto part = parts.crbegin(); part != parts.crend(); ++part) {
    if (!part->isEmpty() && *part != u"." && *part != u"..") return *part;
  }
  return QStringLiteral("download");
}

const char* TerminationText(cef_termination_status_t status) {
  switch (status) {
    case TS_PROCESS_WAS_KILLED: return "killed";
    case TS_PROCESS_CRASHED: return "crashed";
    case TS_PROCESS_OOM: return "out of memory";
    case TS_ABNORMAL_TERMINATION: break;
  }
  return "abnormal end";
}

// The journal's and the metrics' word for how it ended: "out-of-memory" for "out of memory".
QString HowField(const char* how) { return QString::fromLatin1(how).replace(u' ', u'-'); }

}  // namespace

void TMainForm::crmLoadStart(QObject*, CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame) {
  if (IsMainBrowserFrame(browser, frame)) FLoading = true;
  if (browser && (!frame || frame->IsMain())) FFormKeeper.LoadStarted(browser->GetIdentifier());
}

void TMainForm::crmLoadEnd(QObject*, CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                           int httpStatusCode) {
  if (IsMainBrowserFrame(browser, frame)) {
    FLoading = false;
    ScheduleLateParts(kLatePartsAfterPageMs);
    const CefRefPtr<CefFrame> main = frame ? frame : browser->GetMainFrame();
    const QUrl url(main ? QString::fromStdU16String(main->GetURL()) : QString());
    if (!FFirstPageLoaded && httpStatusCode != 0 && (url.scheme() == u"http" || url.scheme() == u"https")) {
      FFirstPageLoaded = true;
      TEventLog::Event("first-page", QStringLiteral("the first page has loaded from %1").arg(url.host()),
                       {{"HOST", url.host()}});
      emit firstPageLoaded();
    }
    emit mainPageShown(url.toString(), httpStatusCode);
  }
  if (browser && browser->IsPopup() && (!frame || frame->IsMain())) ++FPopupLoadEnds[browser->GetIdentifier()];
  FNetworkRetry->LoadEnded(browser, frame, httpStatusCode);
  // A page that came back after its renderer died gets what was typed into it.
  if (browser && (!frame || frame->IsMain())) {
    const CefRefPtr<CefFrame> main = frame ? frame : browser->GetMainFrame();
    const QString url = main ? QString::fromStdU16String(main->GetURL()) : QString();
    if (const auto state = FFormKeeper.LoadEnded(browser->GetIdentifier(), url, httpStatusCode != 0)) {
      CefRefPtr<CefProcessMessage> message = CefProcessMessageCreate(u"restorefields");
      CefRefPtr<CefListValue> arguments = message ? message->GetArgumentList() : nullptr;
      if (arguments) {
        arguments->SetString(0, state->Url.toStdU16String());
        arguments->SetString(1, state->Fields.toStdU16String());
        browser->SendProcessMessage(PID_RENDERER, message);
      }
    }
  }
}

// A page of the window or of a pop-up that could not be reached: Quessel's own page in its
// place until a try gets through; any other failure keeps the engine's page.
void TMainForm::crmLoadError(QObject*, CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                             cef_errorcode_t errorCode, const CefString& errorText,
                             const CefString& failedUrl) {
  if (IsMainBrowserFrame(browser, frame)) ScheduleLateParts(kLatePartsAfterPageMs);
  // Back or forward to a form's answer that the cache no longer holds: the engine stops there
  // rather than send the form again, and the user decides.
  if (errorCode == ERR_CACHE_MISS && browser && (!frame || frame->IsMain())) {
    QTimer::singleShot(0, this, [this, browser] {
      if (AskToSendAgain()) browser->Reload();
    });
    return;
  }
  FNetworkRetry->LoadFailed(browser, frame, errorCode, QString::fromStdU16String(errorText),
                            QString::fromStdU16String(failedUrl));
}

void TMainForm::crmAddressChange(QObject*, CefRefPtr<CefBrowser> browser,
                                 CefRefPtr<CefFrame> frame, const CefString& url) {
  if (IsMainBrowserFrame(browser, frame)) ShowAddress(QString::fromStdU16String(url));
  if (!frame || frame->IsMain()) KeepZoomForHost(browser, QString::fromStdU16String(url));
}

// The caption stays "Quessel" whatever the page is called.
void TMainForm::crmTitleChange(QObject*, CefRefPtr<CefBrowser>, const CefString&) {}

void TMainForm::crmStatusMessage(QObject*, CefRefPtr<CefBrowser>, const CefString& value) {
  ShowStatus(QString::fromStdU16String(value));
}

// The engine opens the pop-up with the client it offered, this window's own handler.
// Locked down, a pop-up to an address that is not allowed never opens.
void TMainForm::crmBeforePopup(QObject*, CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame>,
                               const CefString& targetUrl, const CefString&,
                               const CefPopupFeatures&, CefWindowInfo&, CefRefPtr<CefClient>&,
                               CefBrowserSettings&, bool&, bool& Result) {
  if (!FLockdown->Enabled()) return;
  const QString url = QString::fromStdU16String(targetUrl);
  // An empty target is about:blank, whose later navigations are asked about one by one.
  if (url.isEmpty() || FLockdown->AllowsAddress(QUrl(url))) return;
  Result = true;
  RefuseAddress(browser, url, true);
}

void TMainForm::crmBeforeDownload(QObject*, CefRefPtr<CefBrowser>, CefRefPtr<CefDownloadItem> downloadItem,
                                  const CefString& suggestedName,
                                  CefRefPtr<CefBeforeDownloadCallback> callback) {
  if (FLockdown->Enabled()) {
    FDownloadGuard->BeforeDownload(downloadItem, QString::fromStdU16String(suggestedName), callback);
    return;
  }
  const QString folder = QCoreApplication::applicationDirPath() + u'/';
  const QString path = folder + DownloadFileName(QString::fromStdU16String(suggestedName));
  // The engine's save dialog opens with that path proposed.
  callback->Continue(path.toStdU16String(), true);
}

void TMainForm::crmDownloadUpdated(QObject*, CefRefPtr<CefBrowser>,
                                   CefRefPtr<CefDownloadItem> downloadItem,
                                   CefRefPtr<CefDownloadItemCallback> callback) {
  if (FDownloadGuard) FDownloadGuard->Updated(downloadItem, callback);
  if (downloadItem && downloadItem->IsInProgress())
    ShowStatus(QString::number(downloadItem->GetPercentComplete()) + u'%');
  else
    ShowStatus(QString());
}

// Not allowed: leaving Result false without calling back makes the engine cancel the request.
void TMainForm::crmCertificateError(QObject*, cef_errorcode_t, const CefString&,
                                    CefRefPtr<CefAllowCertificateErrorCallback>, bool&) {}

// The window's own page comes back without a word, or the login page does when the ends keep
// coming; a pop-up's page comes back too, and the pop-up closes where the window would load the
// login page. What was typed into the page is put back once it has loaded again.
void TMainForm::crmRenderProcessTerminated(QObject*, CefRefPtr<CefBrowser> browser,
                                           cef_termination_status_t status) {
  if (!browser) return;
  if (!IsMainBrowserFrame(browser, nullptr)) {
    if (browser->IsPopup()) PopupRendererEnded(browser, TerminationText(status));
    return;
  }
  FFormKeeper.RenderProcessEnded(browser->GetIdentifier());
  const TRendererRecovery::TPlan plan = FRecovery.Ended(FRecoveryClock.elapsed());
  FRecoveryStep = plan.Step;
  // A reload would send the form that brought the page a second time. The entry on screen
  // tells, not the latest request (a download or an empty answer after a form leaves the page).
  const QString how = QString::fromLatin1(TerminationText(status));
  if (plan.Step == TRendererRecovery::TStep::Reload && ShowsFormAnswer(browser)) {
    FRecoveryStep = TRendererRecovery::TStep::LoadLoginPage;
    TEventLog::Event("renderer-ended",
                     QStringLiteral("the page's render process ended (%1); the page was a form's answer, "
                                    "loading the login page").arg(how),
                     {{"BROWSER", QStringLiteral("main")}, {"HOW", HowField(TerminationText(status))}, {"NEXT", QStringLiteral("login-page")}});
  } else if (plan.Step == TRendererRecovery::TStep::Reload) {
    TEventLog::Event("renderer-ended",
                     QStringLiteral("the page's render process ended (%1); reloading the page").arg(how),
                     {{"BROWSER", QStringLiteral("main")}, {"HOW", HowField(TerminationText(status))}, {"NEXT", QStringLiteral("reload")}});
  } else {
    const qint64 seconds = (plan.DelayMs + 999) / 1000;
    TEventLog::Event("renderer-ended",
                     QStringLiteral("the page's render process ended (%1) again; loading the login page in %2 s")
                         .arg(how).arg(seconds),
                     {{"BROWSER", QStringLiteral("main")}, {"HOW", HowField(TerminationText(status))}, {"NEXT", QStringLiteral("login-page")},
                      {"SECONDS", QString::number(seconds)}});
  }
  FRecoveryTimer->start(int(plan.DelayMs));
}

void TMainForm::PopupRendererEnded(CefRefPtr<CefBrowser> browser, const char* how) {
  const int id = browser->GetIdentifier();
  const TRendererRecovery::TPlan plan = FPopupRecovery[id].Ended(FRecoveryClock.elapsed());
  if (plan.Step == TRendererRecovery::TStep::Reload && !ShowsFormAnswer(browser)) {
    FFormKeeper.RenderProcessEnded(id);
    TEventLog::Event("renderer-ended",
                     QStringLiteral("a pop-up window's render process ended (%1); reloading it").arg(QLatin1String(how)),
                     {{"BROWSER", QStringLiteral("popup")}, {"HOW", HowField(how)}, {"NEXT", QStringLiteral("reload")}});
    // After the engine's own handling of the end, as for the window: a reload asked for from
    // inside it can be dropped. The engine may drop it still (Qt 6.8, a renderer that ended
    // while the page loaded): a pop-up whose page has not loaded since loads it afresh.
    const int loads = FPopupLoadEnds[id];
    QTimer::singleShot(0, this, [browser] { browser->Reload(); });
    QTimer::singleShot(kPopupReloadCheckMs, this, [this, browser, id, loads] {
      const auto it = FPopupLoadEnds.find(id);
      if (it == FPopupLoadEnds.end() || it->second != loads) return;
      const CefRefPtr<CefFrame> frame = browser->GetMainFrame();
      const std::u16string url = frame ? frame->GetURL() : std::u16string();
      if (!url.empty()) frame->LoadURL(url);
    });
    return;
  }
  TEventLog::Event("renderer-ended",
                   QStringLiteral("a pop-up window's render process ended (%1); closing it").arg(QLatin1String(how)),
                   {{"BROWSER", QStringLiteral("popup")}, {"HOW", HowField(how)}, {"NEXT", QStringLiteral("close")}});
  FFormKeeper.Forget(id);
  FPopupRecovery.erase(id);
  FPopupLoadEnds.erase(id);
  if (CefRefPtr<CefBrowserHost> host = browser->GetHost()) host->CloseBrowser(true);
}

void TMainForm::RecoverPage() {
  CefRefPtr<CefBrowser> browser = crm->Browser();
  if (!browser) return;
  if (FRecoveryStep == TRendererRecovery::TStep::Reload)
    browser->Reload();
  else
    crm->Load(crm->DefaultUrl());
}

void TMainForm::crmBeforeBrowse(QObject*, CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                CefRefPtr<CefRequest> request, bool, bool isRedirect, bool& Result) {
  if (!request) return;
  const QString url = QString::fromStdU16String(request->GetURL());
  if (FNetworkRetry->BeforeBrowse(browser, frame, url) || LeavesRefusal(browser, frame, url)) {
    Result = true;
    return;
  }
  // Locked down, every frame is held to the allowed addresses: a frame inside an allowed page
  // is a window onto anything as much as the page is. Schemes the engine would hand to the
  // desktop (mailto:, tel:) are never allowed, so no other program starts.
  if (FLockdown->Enabled() && !FLockdown->AllowsAddress(QUrl(url))) {
    Result = true;
    RefuseNavigation(browser, frame, request->GetTransitionType(), url);
    return;
  }
  FNetworkRetry->NavigationStarting(browser, frame, request->GetTransitionType(), isRedirect);
}

void TMainForm::crmBeforeResourceLoad(QObject*, CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame>,
                                      CefRefPtr<CefRequest> request, bool&) {
  FNetworkRetry->RequestStarting(browser, request);
  RewriteHome(request);
  const QUrl url(QString::fromStdU16String(request->GetURL()));
  // Plain http to the portal never goes out: the engine asks again for the https address, and
  // the proof is made for that one.
  if (FPortalHttps.IsInsecurePortal(url)) {
    request->SetURL(FPortalHttps.Secured(url).toString().toStdU16String());
    return;
  }
  // After the rewrite: the proof is made for the address the request goes to.
  if (!FProof) return;
  if (!FProof->Covers(url)) return;
  const QByteArray header = FProof->Header(QString::fromStdU16String(request->GetMethod()).toLatin1(), url);
  request->SetHeaderByName(u"Quessel-Proof", QString::fromLatin1(header).toStdU16String(), true);
}

void TMainForm::RewriteHome(CefRefPtr<CefRequest> request) {
  CefURLParts parts;
  if (!CefParseURL(request->GetURL(), parts)) return;
  if (parts.host != u"home") return;
  // Locked down, only to a search host that is allowed; the request then stays refused.
  if (FLockdown->Enabled() && !FLockdown->AllowsHost(QStringLiteral(QUESSEL_SEARCH_HOST))) return;
  parts.host = u"" QUESSEL_SEARCH_HOST;
  // Built from the parts alone: a spec would take precedence over them.
  parts.spec.clear();
  CefString url;
  if (CefCreateURL(parts, url)) request->SetURL(url);
}

// The fifth item goes, whatever it is; a shorter menu stays as it is.
void TMainForm::crmBeforeContextMenu(QObject*, CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>,
                                     CefRefPtr<CefContextMenuParams>,
                                     CefRefPtr<CefMenuModel> model) {
  model->RemoveAt(4);
  if (!FLockdown->Enabled()) return;
  // Locked down: history, reload and editing only, without stray separators.
  for (int i = model->GetCount() - 1; i >= 0; --i) {
    if (model->GetTypeAt(i) == MENUITEMTYPE_SEPARATOR) {
      const bool edge = i == 0 || i == model->GetCount() - 1 ||
                        model->GetTypeAt(i + 1) == MENUITEMTYPE_SEPARATOR;
      if (edge) model->RemoveAt(i);
    } else if (!TLockdown::KeepsMenuCommand(model->GetCommandIdAt(i))) {
      model->RemoveAt(i);
    }
  }
  while (model->GetCount() > 0 && model->GetTypeAt(0) == MENUITEMTYPE_SEPARATOR) model->RemoveAt(0);
}

void TMainForm::crmContextMenuCommand(QObject*, CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame>,
                                      CefRefPtr<CefContextMenuParams> params, int commandId,
                                      cef_event_flags_t, bool& Result) {
  Result = false;
  // The engine's own reload would send a form's answer's form again without a word.
  if ((commandId == MENU_ID_RELOAD || commandId == MENU_ID_RELOAD_NOCACHE) && ShowsFormAnswer(browser)) {
    Result = true;
    ReloadAsking(browser);
    return;
  }
  if (commandId != InspectElementCommand) return;
  if (FLockdown->Enabled()) {
    Result = true;  // no DevTools at all
    return;
  }
  const CefPoint point{params->GetXCoord(), params->GetYCoord()};
  Splitter->setVisible(true);
  DevTools->setVisible(true);
  actDevTool->setChecked(true);
  DevTools->CloseDevTools(crm->Browser());
  {
    // Lets the pane take its place before the tools open in it; the engine is not re-entered.
    const TCefPump::TSkipTicks skipTicks;
    QCoreApplication::processEvents();
  }
  DevTools->ShowDevTools(crm->Browser(), &point);
  Result = true;
}

void TMainForm::crmProcessMessageReceived(QObject*, CefRefPtr<CefBrowser> browser, CefProcessId,
                                          CefRefPtr<CefProcessMessage> message, bool& Result) {
  if (message->GetName() == u"formfields") {
    // The state of a page's fields: kept here, in memory only.
    CefRefPtr<CefListValue> arguments = message->GetArgumentList();
    if (browser && arguments && arguments->GetSize() >= 2) {
      const QString fields = QString::fromStdU16String(arguments->GetString(1));
      if (fields.size() <= TFormKeeper::kMaxFieldsChars)
        FFormKeeper.Keep(browser->GetIdentifier(), QString::fromStdU16String(arguments->GetString(0)), fields);
    }
    Result = true;
    return;
  }
  if (message->GetName() != u"mouseover") {
    Result = false;
    return;
  }
  CefRefPtr<CefListValue> arguments = message->GetArgumentList();
  ShowStatus(arguments ? QString::fromStdU16String(arguments->GetString(0)) : QString());
  Result = true;
}
