#include "FakeEngine.h"

#include <QMutexLocker>

#include "FakeEngineState.h"

FakeEngineState& FakeState() {
  static FakeEngineState state;
  return state;
}

namespace FakeEngine {

void Log(const QString& call) {
  QMutexLocker lock(&FakeState().logLock);
  FakeState().log.append(call);
}

QStringList Calls(const QStringList& ignore) {
  QMutexLocker lock(&FakeState().logLock);
  QStringList calls;
  for (const QString& call : FakeState().log) {
    if (!ignore.contains(call.section(QLatin1Char('('), 0, 0))) calls.append(call);
  }
  return calls;
}

void ClearCalls() {
  QMutexLocker lock(&FakeState().logLock);
  FakeState().log.clear();
}

void Reset() {
  FakeEngineState& s = FakeState();
  ClearCalls();
  s.nextBrowser = FakeBrowserSetup{};
  s.browsers.clear();
  s.created = nullptr;
  s.workHook = nullptr;
  s.workCalls = s.workDepth = s.maxWorkDepth = 0;
  s.executeProcessResult = -1;
  s.initializeResult = 1;
  s.app = nullptr;
  s.settings.reset();
  s.factories.clear();
}

void SetNextBrowser(std::optional<FakeBrowserSetup> setup) { FakeState().nextBrowser = setup; }
std::vector<CefRefPtr<FakeBrowser>> Browsers() { return FakeState().browsers; }
CefRefPtr<FakeBrowser> CreatedBrowser() { return FakeState().created; }

CefRefPtr<FakeBrowser> MakeBrowser(const FakeBrowserSetup& setup, CefRefPtr<CefClient> client) {
  CefRefPtr<FakeBrowser> browser = new FakeBrowser(setup, client);
  FakeState().browsers.push_back(browser);
  return browser;
}

void SetWorkHook(std::function<void()> hook) { FakeState().workHook = std::move(hook); }
int WorkCalls() { return FakeState().workCalls; }
int WorkDepth() { return FakeState().workDepth; }
int MaxWorkDepth() { return FakeState().maxWorkDepth; }

void SetExecuteProcessResult(int result) { FakeState().executeProcessResult = result; }
void SetInitializeResult(int result) { FakeState().initializeResult = result; }
CefRefPtr<CefApp> Application() { return FakeState().app; }
std::optional<CefSettings> Settings() { return FakeState().settings; }

CefRefPtr<CefSchemeHandlerFactory> SchemeHandlerFactory(const QString& scheme) {
  auto it = FakeState().factories.find(scheme);
  return it == FakeState().factories.end() ? nullptr : it->second;
}

// --- Events -------------------------------------------------------------------------------------

void LoadStart(CefRefPtr<CefClient> client, CefRefPtr<CefBrowser> browser,
               CefRefPtr<CefFrame> frame) {
  if (auto h = client ? client->GetLoadHandler() : nullptr) h->OnLoadStart(browser, frame);
}

void LoadEnd(CefRefPtr<CefClient> client, CefRefPtr<CefBrowser> browser,
             CefRefPtr<CefFrame> frame, int httpStatusCode) {
  if (auto h = client ? client->GetLoadHandler() : nullptr)
    h->OnLoadEnd(browser, frame, httpStatusCode);
}

void LoadError(CefRefPtr<CefClient> client, CefRefPtr<CefBrowser> browser,
               CefRefPtr<CefFrame> frame, cef_errorcode_t errorCode, const QString& failedUrl) {
  if (auto h = client ? client->GetLoadHandler() : nullptr)
    h->OnLoadError(browser, frame, errorCode, toCef(QStringLiteral("net::%1").arg(errorCode)),
                   toCef(failedUrl));
}

void AddressChange(CefRefPtr<CefClient> client, CefRefPtr<CefBrowser> browser,
                   CefRefPtr<CefFrame> frame, const QString& url) {
  if (auto h = client ? client->GetDisplayHandler() : nullptr)
    h->OnAddressChange(browser, frame, toCef(url));
}

void TitleChange(CefRefPtr<CefClient> client, CefRefPtr<CefBrowser> browser,
                 const QString& title) {
  if (auto h = client ? client->GetDisplayHandler() : nullptr)
    h->OnTitleChange(browser, toCef(title));
}

void StatusMessage(CefRefPtr<CefClient> client, CefRefPtr<CefBrowser> browser,
                   const QString& value) {
  if (auto h = client ? client->GetDisplayHandler() : nullptr)
    h->OnStatusMessage(browser, toCef(value));
}

PopupAnswer BeforePopup(CefRefPtr<CefClient> client, CefRefPtr<CefBrowser> browser,
                        CefRefPtr<CefFrame> frame, const QString& targetUrl) {
  PopupAnswer answer;
  answer.client = client;
  answer.windowInfo.style = WS_CHILD;  // something a handler would have to change on purpose
  auto h = client ? client->GetLifeSpanHandler() : nullptr;
  if (!h) return answer;
  CefPopupFeatures features;
  CefBrowserSettings settings;
  answer.result = h->OnBeforePopup(browser, frame, toCef(targetUrl), u"", features,
                                   answer.windowInfo, answer.client, settings,
                                   &answer.noJavascriptAccess);
  return answer;
}

CefRefPtr<FakeBeforeDownloadCallback> BeforeDownload(CefRefPtr<CefClient> client,
                                                     CefRefPtr<CefBrowser> browser,
                                                     const QString& suggestedName,
                                                     CefRefPtr<FakeDownloadItem> item) {
  CefRefPtr<FakeBeforeDownloadCallback> callback = new FakeBeforeDownloadCallback;
  if (!item) item = new FakeDownloadItem(false, 0);
  if (auto h = client ? client->GetDownloadHandler() : nullptr)
    h->OnBeforeDownload(browser, item, toCef(suggestedName), callback);
  return callback;
}

CefRefPtr<FakeDownloadItemCallback> DownloadUpdated(CefRefPtr<CefClient> client, CefRefPtr<CefBrowser> browser,
                                                    CefRefPtr<FakeDownloadItem> item) {
  CefRefPtr<FakeDownloadItemCallback> callback = new FakeDownloadItemCallback;
  if (auto h = client ? client->GetDownloadHandler() : nullptr)
    h->OnDownloadUpdated(browser, item, callback);
  return callback;
}

bool CertificateError(CefRefPtr<CefClient> client, CefRefPtr<FakeCertificateCallback> callback,
                      const QString& url) {
  auto h = client ? client->GetRequestHandler() : nullptr;
  return h && h->OnCertificateError(ERR_CERT_AUTHORITY_INVALID, toCef(url), callback);
}

void RenderProcessTerminated(CefRefPtr<CefClient> client, CefRefPtr<CefBrowser> browser,
                             cef_termination_status_t status) {
  if (auto h = client ? client->GetRequestHandler() : nullptr)
    h->OnRenderProcessTerminated(browser, status);
}

bool BeforeResourceLoad(CefRefPtr<CefClient> client, CefRefPtr<CefBrowser> browser,
                        CefRefPtr<CefFrame> frame, CefRefPtr<FakeRequest> request) {
  auto h = client ? client->GetRequestHandler() : nullptr;
  return h && h->OnBeforeResourceLoad(browser, frame, request);
}

bool BeforeBrowse(CefRefPtr<CefClient> client, CefRefPtr<CefBrowser> browser,
                  CefRefPtr<CefFrame> frame, const QString& url) {
  auto h = client ? client->GetRequestHandler() : nullptr;
  CefRefPtr<FakeRequest> request = new FakeRequest(url, QStringLiteral("GET"), RT_MAIN_FRAME);
  return h && h->OnBeforeBrowse(browser, frame, request, true, false);
}

void BeforeContextMenu(CefRefPtr<CefClient> client, CefRefPtr<CefBrowser> browser,
                       CefRefPtr<CefFrame> frame, CefRefPtr<FakeMenuModel> model) {
  CefRefPtr<FakeContextMenuParams> params = new FakeContextMenuParams(0, 0);
  if (auto h = client ? client->GetContextMenuHandler() : nullptr)
    h->OnBeforeContextMenu(browser, frame, params, model);
}

bool ContextMenuCommand(CefRefPtr<CefClient> client, CefRefPtr<CefBrowser> browser,
                        CefRefPtr<CefFrame> frame, CefRefPtr<FakeContextMenuParams> params,
                        int commandId) {
  auto h = client ? client->GetContextMenuHandler() : nullptr;
  return h && h->OnContextMenuCommand(browser, frame, params, commandId, 0);
}

bool FileDialog(CefRefPtr<CefClient> client, CefRefPtr<CefBrowser> browser,
                cef_file_dialog_mode_t mode, const QStringList& acceptFilters,
                CefRefPtr<FakeFileDialogCallback> callback) {
  auto h = client ? client->GetDialogHandler() : nullptr;
  std::vector<CefString> filters;
  for (const QString& filter : acceptFilters) filters.push_back(toCef(filter));
  return h && h->OnFileDialog(browser, mode, CefString(), CefString(), filters, callback);
}

bool ProcessMessageReceived(CefRefPtr<CefClient> client, CefRefPtr<CefBrowser> browser,
                            CefRefPtr<FakeProcessMessage> message) {
  return client && client->OnProcessMessageReceived(browser, PID_RENDERER, message);
}

}  // namespace FakeEngine
