#include "EnginePage.h"

#include <cstdlib>

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <QWebEngineCertificateError>
#include <QWebEngineFileSystemAccessRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineHistory>

#include "EngineBrowserLink.h"
#include "EngineCertificateCallback.h"
#include "EngineFileDialogCallback.h"
#include "EngineLog.h"
#include "EnginePermissionCallback.h"
#include "EngineOwner.h"
#include "EngineRequest.h"
#include "EngineRequestInterceptor.h"
#include "EngineScriptBridge.h"
#include "EngineString.h"

EnginePage::EnginePage(QWebEngineProfile* profile, EngineBrowserLink& browser, QObject* parent)
    : QWebEnginePage(profile, parent),
      FBrowser(browser),
      FInterceptor(new EngineRequestInterceptor(browser, FForms, this)) {
  InstallInterceptor();
  connect(this, &QWebEnginePage::loadingChanged, this, &EnginePage::OnLoadingChanged);
  connect(this, &QWebEnginePage::urlChanged, this, &EnginePage::OnUrlChanged);
  connect(this, &QWebEnginePage::titleChanged, this, &EnginePage::OnTitleChanged);
  connect(this, &QWebEnginePage::linkHovered, this, &EnginePage::OnLinkHovered);
  connect(this, &QWebEnginePage::newWindowRequested, this, &EnginePage::OnNewWindowRequested);
  connect(this, &QWebEnginePage::certificateError, this, &EnginePage::OnCertificateError);
  connect(this, &QWebEnginePage::windowCloseRequested, this, [this] { FBrowser.PageAsksToClose(); });
  connect(this, &QWebEnginePage::renderProcessTerminated, this,
          &EnginePage::OnRenderProcessTerminated);
QT_WARNING_PUSH
QT_WARNING_DISABLE_DEPRECATED
  // Qt 6.8 also has permissionRequested; it still sends this one, and takes the answer.
  connect(this, &QWebEnginePage::featurePermissionRequested, this,
          &EnginePage::OnFeaturePermissionRequested);
QT_WARNING_POP
  connect(this, &QWebEnginePage::fileSystemAccessRequested, this,
          &EnginePage::OnFileSystemAccessRequested);
  // The values the page's documents held go with it.
  connect(this, &QObject::destroyed,
          [bridge = &browser.Owner().Bridge(), page = static_cast<const void*>(this)] { bridge->ForgetPage(page); });
}

void EnginePage::InstallInterceptor() { setUrlRequestInterceptor(FInterceptor); }

void EnginePage::OnLoadingChanged(const QWebEngineLoadingInfo& info) {
  CefRefPtr<CefBrowser> browser = FBrowser.AsBrowser();
  const bool loading = info.status() == QWebEngineLoadingInfo::LoadStartedStatus;
  FBrowser.SetLoading(loading);
  const bool back = history()->canGoBack();
  const bool forward = history()->canGoForward();
  FBrowser.Post([browser, loading, back, forward](CefClient& c) {
    if (auto h = c.GetLoadHandler()) h->OnLoadingStateChange(browser, loading, back, forward);
  });

  // A document came into the main frame, unless the load brought none (a download, an answer
  // without a body, a stop): the entry it came into now holds what its request was.
  const bool aborted = info.status() == QWebEngineLoadingInfo::LoadStoppedStatus ||
                       (info.status() == QWebEngineLoadingInfo::LoadFailedStatus &&
                        info.errorDomain() != QWebEngineLoadingInfo::HttpStatusCodeDomain &&
                        std::abs(info.errorCode()) == -ERR_ABORTED);
  if (!loading && !aborted) FForms.Committed(history()->currentItemIndex(), history()->count(), url());

  if (loading) {
    FBrowser.Post([browser](CefClient& c) {
      if (auto h = c.GetLoadHandler()) h->OnLoadStart(browser, browser->GetMainFrame());
    });
    return;
  }
  // The HTTP status where Qt reports one (an error status of a page that still has a body),
  // else 200 for a page that loaded and 0 for one that did not.
  int status = 0;
  if (info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain)
    status = info.errorCode();
  else if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus)
    status = 200;
  if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus &&
      info.errorDomain() != QWebEngineLoadingInfo::HttpStatusCodeDomain) {
    const int code = info.errorCode() < 0 ? info.errorCode() : -info.errorCode();
    const CefString text = toCef(info.errorString());
    const CefString url = toCef(info.url());
    FBrowser.Post([browser, code, text, url](CefClient& c) {
      if (auto h = c.GetLoadHandler())
        h->OnLoadError(browser, browser->GetMainFrame(), code, text, url);
    });
  }
  FBrowser.Post([browser, status](CefClient& c) {
    if (auto h = c.GetLoadHandler()) h->OnLoadEnd(browser, browser->GetMainFrame(), status);
  });
}

void EnginePage::OnUrlChanged(const QUrl& url) {
  CefRefPtr<CefBrowser> browser = FBrowser.AsBrowser();
  const CefString address = toCef(url);
  FBrowser.Post([browser, address](CefClient& c) {
    if (auto h = c.GetDisplayHandler()) h->OnAddressChange(browser, browser->GetMainFrame(), address);
  });
}

void EnginePage::OnTitleChanged(const QString& title) {
  CefRefPtr<CefBrowser> browser = FBrowser.AsBrowser();
  const CefString text = toCef(title);
  FBrowser.Post([browser, text](CefClient& c) {
    if (auto h = c.GetDisplayHandler()) h->OnTitleChange(browser, text);
  });
}

void EnginePage::OnLinkHovered(const QString& url) {
  CefRefPtr<CefBrowser> browser = FBrowser.AsBrowser();
  const CefString text = toCef(url);
  FBrowser.Post([browser, text](CefClient& c) {
    if (auto h = c.GetDisplayHandler()) h->OnStatusMessage(browser, text);
  });
}

void EnginePage::OnNewWindowRequested(QWebEngineNewWindowRequest& request) {
  CefRefPtr<CefBrowser> browser = FBrowser.AsBrowser();
  CefRefPtr<CefClient> client = FBrowser.Client();
  if (FBrowser.IsClosed()) return;

  CefPopupFeatures features;
  const QRect geometry = request.requestedGeometry();
  if (geometry.isValid()) {
    features.x = geometry.x();
    features.xSet = true;
    features.y = geometry.y();
    features.ySet = true;
    features.width = geometry.width();
    features.widthSet = true;
    features.height = geometry.height();
    features.heightSet = true;
  }
  features.dialog = request.destination() == QWebEngineNewWindowRequest::InNewDialog;
  CefWindowInfo windowInfo;
  if (geometry.isValid()) {
    windowInfo.x = geometry.x();
    windowInfo.y = geometry.y();
    windowInfo.width = geometry.width();
    windowInfo.height = geometry.height();
  }
  CefBrowserSettings settings;
  bool noJavascriptAccess = false;
  CefRefPtr<CefClient> popupClient = client;
  if (client) {
    if (auto life = client->GetLifeSpanHandler()) {
      if (life->OnBeforePopup(browser, browser->GetMainFrame(), toCef(request.requestedUrl()),
                              CefString(), features, windowInfo, popupClient, settings,
                              &noJavascriptAccess))
        return;  // refused: createWindow then opens nothing
    }
  }
  EnginePage* popup = FBrowser.OpenPopup(windowInfo, popupClient);
  if (!popup) return;
  request.openIn(popup);
  popup->InstallInterceptor();
}

QWebEnginePage* EnginePage::createWindow(WebWindowType /*type*/) { return nullptr; }

void EnginePage::OnCertificateError(const QWebEngineCertificateError& error) {
  CefRefPtr<CefClient> client = FBrowser.Client();
  CefRefPtr<CefRequestHandler> handler = client ? client->GetRequestHandler() : nullptr;
  QWebEngineCertificateError pending = error;
  if (handler) {
    CefRefPtr<EngineCertificateCallback> callback = new EngineCertificateCallback(pending);
    // The error's type is Chromium's network error code.
    if (handler->OnCertificateError(static_cast<int>(error.type()), toCef(error.url()), callback)) {
      callback->DeferUnlessAnswered();
      return;
    }
    const bool answered = callback->Answered();
    callback->Drop();
    if (answered) return;
  }
  pending.rejectCertificate();
}

void EnginePage::OnRenderProcessTerminated(RenderProcessTerminationStatus status, int) {
  // A normal end is the page going away with its browser: nothing to recover.
  if (status == NormalTerminationStatus) return;
  // The process that replaces this one gets the extensions only as the page's own scripts; the
  // documents of this one are gone.
  FBrowser.Owner().Bridge().AttachToPage(this);
  FBrowser.Owner().Bridge().ForgetPage(this);

  cef_termination_status_t reported = TS_ABNORMAL_TERMINATION;
  if (status == CrashedTerminationStatus) reported = TS_PROCESS_CRASHED;
  else if (status == KilledTerminationStatus) reported = TS_PROCESS_WAS_KILLED;
  // Qt has no status of its own for a renderer that ran out of memory; Chromium reports it as
  // abnormal or killed (the kernel's OOM killer sends SIGKILL).

  // Reported once the engine has let go of the old process: a load started at once would hand
  // the page's scripts to the dead process's endpoints, and the page would come back without
  // them.
  CefRefPtr<CefBrowser> browser = FBrowser.AsBrowser();
  EngineBrowserLink* link = &FBrowser;
  QTimer::singleShot(kReportDelayMs, this, [link, browser, reported] {
    link->Post([browser, reported](CefClient& c) {
      if (auto h = c.GetRequestHandler()) h->OnRenderProcessTerminated(browser, reported);
    });
  });
}

bool EnginePage::javaScriptPrompt(const QUrl& securityOrigin, const QString& msg,
                                  const QString& defaultValue, QString* result) {
  EngineScriptBridge& bridge = FBrowser.Owner().Bridge();
  // Native handlers ask which browser's page calls them.
  const CefRefPtr<CefBrowser> before = bridge.SetCaller(FBrowser.AsBrowser());
  const bool bridged = bridge.HandlePrompt(this, securityOrigin.toString(), msg, defaultValue, result);
  bridge.SetCaller(before);
  if (bridged) return result && !result->isNull();
  if (ClientSuppressesDialog(JSDIALOGTYPE_PROMPT, securityOrigin, msg, defaultValue)) return false;
  return QWebEnginePage::javaScriptPrompt(securityOrigin, msg, defaultValue, result);
}

void EnginePage::javaScriptAlert(const QUrl& securityOrigin, const QString& msg) {
  if (ClientSuppressesDialog(JSDIALOGTYPE_ALERT, securityOrigin, msg, QString())) return;
  QWebEnginePage::javaScriptAlert(securityOrigin, msg);
}

bool EnginePage::javaScriptConfirm(const QUrl& securityOrigin, const QString& msg) {
  // Qt's own question before a page with a beforeunload handler is left.
  const bool leaving =
      msg == QCoreApplication::translate("QWebEnginePage", "Are you sure you want to leave this page? Changes that you made may not be saved.");
  if (ClientSuppressesDialog(leaving ? -1 : JSDIALOGTYPE_CONFIRM, securityOrigin, msg, QString())) return leaving;
  return QWebEnginePage::javaScriptConfirm(securityOrigin, msg);
}

bool EnginePage::ClientSuppressesDialog(int type, const QUrl& origin, const QString& msg,
                                        const QString& defaultValue) {
  CefRefPtr<CefClient> client = FBrowser.IsClosed() ? nullptr : FBrowser.Client();
  CefRefPtr<CefJSDialogHandler> handler = client ? client->GetJSDialogHandler() : nullptr;
  if (!handler) return false;
  bool suppress = false;
  const bool answered =
      type < 0 ? handler->OnBeforeUnloadDialog(FBrowser.AsBrowser(), toCef(msg), false, suppress)
               : handler->OnJSDialog(FBrowser.AsBrowser(), toCef(origin.toString()),
                                     static_cast<cef_jsdialog_type_t>(type), toCef(msg), toCef(defaultValue),
                                     suppress);
  return answered || suppress;
}

void EnginePage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level,
                                          const QString& message, int lineNumber,
                                          const QString& sourceID) {
  if (EngineLog::IsDisabled()) return;
  QWebEnginePage::javaScriptConsoleMessage(level, message, lineNumber, sourceID);
}

bool EnginePage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
  if (isMainFrame && type != NavigationTypeRedirect)
    FForms.NavigationStarted(type == NavigationTypeBackForward || type == NavigationTypeReload);
  if (!ClientAllowsNavigation(url, type, isMainFrame)) return false;
  // Followed, the redirect would carry the headers set for the address it came from; a load of
  // its target gets the headers the client sets for that address.
  if (isMainFrame && type == NavigationTypeRedirect && FInterceptor->MainFrameCarriedHeaders()) {
    QTimer::singleShot(0, this, [this, url] { load(url); });
    return false;
  }
  // A frame cannot be loaded afresh from here: its redirect to another host is not followed
  // rather than carry there the headers set for the host it came from.
  if (!isMainFrame && type == NavigationTypeRedirect && FInterceptor->SubFrameMayCarryHeadersTo(url)) return false;
  return true;
}

bool EnginePage::ShowsFormAnswer() const { return FForms.HasPostData(history()->currentItemIndex()); }

bool EnginePage::ClientAllowsNavigation(const QUrl& url, NavigationType type, bool isMainFrame) {
  CefRefPtr<CefClient> client = FBrowser.IsClosed() ? nullptr : FBrowser.Client();
  CefRefPtr<CefRequestHandler> handler = client ? client->GetRequestHandler() : nullptr;
  if (!handler) return true;
  CefRefPtr<CefBrowser> browser = FBrowser.AsBrowser();
  uint32_t transition = TT_LINK;
  switch (type) {
    case NavigationTypeTyped: transition = TT_EXPLICIT; break;
    case NavigationTypeFormSubmitted: transition = TT_FORM_SUBMIT; break;
    case NavigationTypeBackForward: transition = TT_LINK | TT_FORWARD_BACK_FLAG; break;
    case NavigationTypeReload: transition = TT_RELOAD; break;
    case NavigationTypeRedirect: transition = TT_LINK | TT_CLIENT_REDIRECT_FLAG; break;
    default: break;
  }
  CefRefPtr<EngineRequest> request = new EngineRequest(
      toCef(url), u"GET", isMainFrame ? RT_MAIN_FRAME : RT_SUB_FRAME, true,
      static_cast<cef_transition_type_t>(transition));
  const bool userGesture = type == NavigationTypeLinkClicked || type == NavigationTypeTyped ||
                           type == NavigationTypeFormSubmitted;
  return !handler->OnBeforeBrowse(browser, isMainFrame ? browser->GetMainFrame() : nullptr,
                                  request, userGesture, type == NavigationTypeRedirect);
}

QStringList EnginePage::chooseFiles(FileSelectionMode mode, const QStringList& oldFiles,
                                    const QStringList& acceptedMimeTypes) {
  CefRefPtr<CefClient> client = FBrowser.IsClosed() ? nullptr : FBrowser.Client();
  CefRefPtr<CefDialogHandler> handler = client ? client->GetDialogHandler() : nullptr;
  if (!handler) return QWebEnginePage::chooseFiles(mode, oldFiles, acceptedMimeTypes);
  cef_file_dialog_mode_t wanted = FILE_DIALOG_OPEN;
  switch (mode) {
    case FileSelectOpen: wanted = FILE_DIALOG_OPEN; break;
    case FileSelectOpenMultiple: wanted = FILE_DIALOG_OPEN_MULTIPLE; break;
    case FileSelectUploadFolder: wanted = FILE_DIALOG_OPEN_FOLDER; break;
    case FileSelectSave: wanted = FILE_DIALOG_SAVE; break;
  }
  std::vector<CefString> filters;
  for (const QString& type : acceptedMimeTypes) filters.push_back(toCef(type));
  std::shared_ptr<EngineFileDialogCallback::Answer> answer;
  {
    // Only the client holds the callback from here: releasing it unanswered cancels.
    CefRefPtr<EngineFileDialogCallback> callback = new EngineFileDialogCallback;
    answer = callback->State();
    if (!handler->OnFileDialog(FBrowser.AsBrowser(), wanted, CefString(),
                               toCef(oldFiles.value(0)), filters, callback)) {
      callback->Drop();
      return QWebEnginePage::chooseFiles(mode, oldFiles, acceptedMimeTypes);
    }
  }
  EngineFileDialogCallback::Wait(answer);
  return answer->files;
}

QT_WARNING_PUSH
QT_WARNING_DISABLE_DEPRECATED
void EnginePage::OnFeaturePermissionRequested(const QUrl& origin, Feature feature) {
  uint32_t wanted = CEF_PERMISSION_TYPE_NONE;
  switch (feature) {
    case Notifications: wanted = CEF_PERMISSION_TYPE_NOTIFICATIONS; break;
    case Geolocation: wanted = CEF_PERMISSION_TYPE_GEOLOCATION; break;
    case MediaAudioCapture: wanted = CEF_PERMISSION_TYPE_MIC_STREAM; break;
    case MediaVideoCapture: wanted = CEF_PERMISSION_TYPE_CAMERA_STREAM; break;
    case MediaAudioVideoCapture:
      wanted = CEF_PERMISSION_TYPE_CAMERA_STREAM | CEF_PERMISSION_TYPE_MIC_STREAM;
      break;
    case MouseLock: wanted = CEF_PERMISSION_TYPE_POINTER_LOCK; break;
    case DesktopVideoCapture:
    case DesktopAudioVideoCapture: wanted = CEF_PERMISSION_TYPE_SCREEN_CAPTURE; break;
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    case ClipboardReadWrite: wanted = CEF_PERMISSION_TYPE_CLIPBOARD; break;
    case LocalFontsAccess: wanted = CEF_PERMISSION_TYPE_LOCAL_FONTS; break;
#endif
  }
  CefRefPtr<CefClient> client = FBrowser.IsClosed() ? nullptr : FBrowser.Client();
  CefRefPtr<CefPermissionHandler> handler = client ? client->GetPermissionHandler() : nullptr;
  if (!handler || wanted == CEF_PERMISSION_TYPE_NONE) return;
  QPointer<EnginePage> page = this;
  CefRefPtr<EnginePermissionCallback> callback =
      new EnginePermissionCallback([page, origin, feature](bool granted) {
        if (page)
          page->setFeaturePermission(origin, feature,
                                     granted ? PermissionGrantedByUser : PermissionDeniedByUser);
      });
  if (!handler->OnShowPermissionPrompt(FBrowser.AsBrowser(), ++FPromptId, toCef(origin), wanted,
                                       callback))
    callback->Drop();
}
QT_WARNING_POP

void EnginePage::OnFileSystemAccessRequested(QWebEngineFileSystemAccessRequest request) {
  CefRefPtr<CefClient> client = FBrowser.IsClosed() ? nullptr : FBrowser.Client();
  CefRefPtr<CefPermissionHandler> handler = client ? client->GetPermissionHandler() : nullptr;
  if (!handler) return;
  CefRefPtr<EnginePermissionCallback> callback =
      new EnginePermissionCallback([request](bool granted) mutable {
        if (granted)
          request.accept();
        else
          request.reject();
      });
  if (!handler->OnShowPermissionPrompt(FBrowser.AsBrowser(), ++FPromptId, toCef(request.origin()),
                                       CEF_PERMISSION_TYPE_FILE_SYSTEM, callback))
    callback->Drop();
}
