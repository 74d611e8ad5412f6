// Scripting side of the fake engine library. Tests link the library directly; the program's
// loader then opens the same, already loaded library by name and resolves its C entry points.
#pragma once

#include <functional>
#include <optional>

#include <QString>
#include <QStringList>

#include "FakeBrowser.h"
#include "FakeEventObjects.h"
#include "cef_app.h"
#include "cef_scheme.h"

namespace FakeEngine {

// --- The call log: every entry point and every operation on a fake object, in order. ---------
void Log(const QString& call);
// The whole log, less the entries whose name (the part before "(") is in `ignore`.
QStringList Calls(const QStringList& ignore = {});
void ClearCalls();

// Forgets every browser, hook, setting and log entry; the next browser gets the default setup.
void Reset();

// --- Browsers. ---------------------------------------------------------------------------------
// What cef_browser_host_create_browser_sync creates next; nullopt makes it return none.
void SetNextBrowser(std::optional<FakeBrowserSetup> setup);
// Every browser created so far (by the entry point or by MakeBrowser), oldest first.
std::vector<CefRefPtr<FakeBrowser>> Browsers();
// The latest browser created by cef_browser_host_create_browser_sync, or none.
CefRefPtr<FakeBrowser> CreatedBrowser();
// A browser the engine opened itself (a pop-up), reporting through `client`.
CefRefPtr<FakeBrowser> MakeBrowser(const FakeBrowserSetup& setup, CefRefPtr<CefClient> client);

// --- The work pump. ----------------------------------------------------------------------------
// Called from inside each cef_do_message_loop_work; may pump events or re-enter.
void SetWorkHook(std::function<void()> hook);
int WorkCalls();      // cef_do_message_loop_work calls since Reset
int WorkDepth();      // how many cef_do_message_loop_work calls are running right now
int MaxWorkDepth();   // the deepest nesting seen since Reset

// --- What the program handed the engine. -------------------------------------------------------
// cef_execute_process answers this (-1: the browser process).
void SetExecuteProcessResult(int result);
// cef_initialize answers this (0: the engine did not start).
void SetInitializeResult(int result);
CefRefPtr<CefApp> Application();          // from cef_execute_process / cef_initialize
std::optional<CefSettings> Settings();    // from cef_initialize
CefRefPtr<CefSchemeHandlerFactory> SchemeHandlerFactory(const QString& scheme);

// --- Events, delivered through a client as the engine delivers them. ---------------------------
// A client without the handler role in question gets nothing; the answers are the handler's.
void LoadStart(CefRefPtr<CefClient> client, CefRefPtr<CefBrowser> browser,
               CefRefPtr<CefFrame> frame);
void LoadEnd(CefRefPtr<CefClient> client, CefRefPtr<CefBrowser> browser,
             CefRefPtr<CefFrame> frame, int httpStatusCode);
void LoadError(CefRefPtr<CefClient> client, CefRefPtr<CefBrowser> browser,
               CefRefPtr<CefFrame> frame, cef_errorcode_t errorCode, const QString& failedUrl);
void AddressChange(CefRefPtr<CefClient> client, CefRefPtr<CefBrowser> browser,
                   CefRefPtr<CefFrame> frame, const QString& url);
void TitleChange(CefRefPtr<CefClient> client, CefRefPtr<CefBrowser> browser,
                 const QString& title);
void StatusMessage(CefRefPtr<CefClient> client, CefRefPtr<CefBrowser> browser,
                   const QString& value);

// What a pop-up decision handed back.
struct PopupAnswer {
  bool result = false;
  CefRefPtr<CefClient> client;  // the client the pop-up would get
  bool noJavascriptAccess = false;
  CefWindowInfo windowInfo;
};
// The engine offers `client` itself as the pop-up's client, as the real one does.
PopupAnswer BeforePopup(CefRefPtr<CefClient> client, CefRefPtr<CefBrowser> browser,
                        CefRefPtr<CefFrame> frame, const QString& targetUrl);

// item: the download as the engine announces it (by default one that has not begun).
CefRefPtr<FakeBeforeDownloadCallback> BeforeDownload(CefRefPtr<CefClient> client,
                                                     CefRefPtr<CefBrowser> browser,
                                                     const QString& suggestedName,
                                                     CefRefPtr<FakeDownloadItem> item = nullptr);
// The callback the handler was given, with the cancels it asked for.
CefRefPtr<FakeDownloadItemCallback> DownloadUpdated(CefRefPtr<CefClient> client, CefRefPtr<CefBrowser> browser,
                                                    CefRefPtr<FakeDownloadItem> item);
bool CertificateError(CefRefPtr<CefClient> client, CefRefPtr<FakeCertificateCallback> callback,
                      const QString& url = QStringLiteral("https://bad.example/"));
void RenderProcessTerminated(CefRefPtr<CefClient> client, CefRefPtr<CefBrowser> browser,
                             cef_termination_status_t status);
bool BeforeResourceLoad(CefRefPtr<CefClient> client, CefRefPtr<CefBrowser> browser,
                        CefRefPtr<CefFrame> frame, CefRefPtr<FakeRequest> request);
// A navigation of the frame to url is about to start; true when the client cancels it.
bool BeforeBrowse(CefRefPtr<CefClient> client, CefRefPtr<CefBrowser> browser,
                  CefRefPtr<CefFrame> frame, const QString& url);
void BeforeContextMenu(CefRefPtr<CefClient> client, CefRefPtr<CefBrowser> browser,
                       CefRefPtr<CefFrame> frame, CefRefPtr<FakeMenuModel> model);
bool ContextMenuCommand(CefRefPtr<CefClient> client, CefRefPtr<CefBrowser> browser,
                        CefRefPtr<CefFrame> frame, CefRefPtr<FakeContextMenuParams> params,
                        int commandId);
// A page wants files chosen; true when the client answers through callback, false when it
// leaves the engine's own dialog.
bool FileDialog(CefRefPtr<CefClient> client, CefRefPtr<CefBrowser> browser,
                cef_file_dialog_mode_t mode, const QStringList& acceptFilters,
                CefRefPtr<FakeFileDialogCallback> callback);
bool ProcessMessageReceived(CefRefPtr<CefClient> client, CefRefPtr<CefBrowser> browser,
                            CefRefPtr<FakeProcessMessage> message);

}  // namespace FakeEngine
