// The program's only top-level window: the browser view filling it, a hidden toolbar with an
// address box, a hidden DevTools pane under a splitter, a hidden status bar and the commands.
#pragma once

#include <map>
#include <memory>

#include <QDateTime>
#include <QElapsedTimer>
#include <QKeySequence>
#include <QMainWindow>

#include "app/TLockdownOptions.h"

#include "TRendererRecovery.h"
#include "cef_client.h"
#include "kiosk/TFormKeeper.h"
#include "kiosk/TPortalHttps.h"
#include "kiosk/TZoomInputFilter.h"

class QActionGroup;
class QFileDialog;
class QLineEdit;
class QStatusBar;
class QTimer;
class QToolButton;
class TAction;
class TIdleOverlay;
class TIdleReset;
class TKeyboardRoom;
class TKioskProof;
class TChromium;
class TDownloadGuard;
class TChromiumDevTools;
class TNetworkRetry;
class TNotice;
class TLockdown;
class TSplitter;
class TSupervisor;

class TMainForm : public QMainWindow {
  Q_OBJECT

 public:
  // Context-menu command that opens the developer tools on the clicked element.
  static constexpr int InspectElementCommand = 7241221;

  // lockdown: the start-up's lock-down switches; off unless they turn it on. proof: the kiosk
  // proof that requests to the portal carry; none without a key. portalHttps: every request to
  // the portal's host goes over https, the start page too.
  explicit TMainForm(QWidget* parent = nullptr, const TLockdownOptions& lockdown = TLockdownOptions(),
                     std::shared_ptr<const TKioskProof> proof = nullptr, bool portalHttps = false);
  ~TMainForm() override;

  TChromium* crm;
  TChromiumDevTools* DevTools;
  QStatusBar* StatusBar = nullptr;
  QActionGroup* ActionList;
  TAction* actPrev;
  TAction* actNext;
  TAction* actHome;
  TAction* actReload;
  TAction* actGoTo;
  TAction* actGetSource;
  TAction* actGetText;
  TAction* actZoomIn;
  TAction* actZoomOut;
  TAction* actZoomReset;
  TAction* actExecuteJS;
  TAction* actDom;
  QFileDialog* SaveDialog = nullptr;
  TAction* actDevTool;
  QWidget* Panel1 = nullptr;
  QToolButton* SpeedButton1 = nullptr;
  QToolButton* SpeedButton2 = nullptr;
  QToolButton* SpeedButton3 = nullptr;
  QToolButton* SpeedButton4 = nullptr;
  QLineEdit* edAddress = nullptr;
  QToolButton* SpeedButton5 = nullptr;
  TAction* actDoc;
  TAction* actGroup;
  TAction* actFileScheme;
  TAction* actPrint;
  TSplitter* Splitter;

  // The status bar, the tool bar with the address box and the save dialog: nothing the first page
  // needs, so they are made once it has loaded or failed (or at the latest 2 s after the start),
  // or at once by whatever needs them sooner. Until then the pointers are null.
  void EnsureLateParts();

  // Window events.
  void FormCreate(QObject* Sender);
  void FormCloseQuery(QObject* Sender, bool& CanClose);

  // Browser events.
  void crmLoadStart(QObject* Sender, CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame);
  void crmLoadEnd(QObject* Sender, CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                  int httpStatusCode);
  void crmLoadError(QObject* Sender, CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                    cef_errorcode_t errorCode, const CefString& errorText,
                    const CefString& failedUrl);
  void crmAddressChange(QObject* Sender, CefRefPtr<CefBrowser> browser,
                        CefRefPtr<CefFrame> frame, const CefString& url);
  void crmTitleChange(QObject* Sender, CefRefPtr<CefBrowser> browser, const CefString& title);
  void crmStatusMessage(QObject* Sender, CefRefPtr<CefBrowser> browser, const CefString& value);
  void crmBeforePopup(QObject* Sender, CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                      const CefString& targetUrl, const CefString& targetFrameName,
                      const CefPopupFeatures& popupFeatures, CefWindowInfo& windowInfo,
                      CefRefPtr<CefClient>& client, CefBrowserSettings& settings,
                      bool& noJavascriptAccess, bool& Result);
  void crmBeforeDownload(QObject* Sender, CefRefPtr<CefBrowser> browser,
                         CefRefPtr<CefDownloadItem> downloadItem, const CefString& suggestedName,
                         CefRefPtr<CefBeforeDownloadCallback> callback);
  void crmDownloadUpdated(QObject* Sender, CefRefPtr<CefBrowser> browser,
                          CefRefPtr<CefDownloadItem> downloadItem,
                          CefRefPtr<CefDownloadItemCallback> callback);
  void crmCertificateError(QObject* Sender, cef_errorcode_t certError,
                           const CefString& requestUrl,
                           CefRefPtr<CefAllowCertificateErrorCallback> callback, bool& Result);
  void crmRenderProcessTerminated(QObject* Sender, CefRefPtr<CefBrowser> browser,
                                  cef_termination_status_t status);
  void crmBeforeBrowse(QObject* Sender, CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                       CefRefPtr<CefRequest> request, bool userGesture, bool isRedirect,
                       bool& Result);
  void crmPermissionPrompt(QObject* Sender, CefRefPtr<CefBrowser> browser, uint64_t promptId,
                           const CefString& requestingOrigin, uint32_t requestedPermissions,
                           CefRefPtr<CefPermissionPromptCallback> callback, bool& Result);
  // Refused while a session ends: a page's dialogs cannot hold off the hand-over.
  void crmJsDialog(QObject* Sender, CefRefPtr<CefBrowser> browser, bool& Suppress);
  void crmFileDialog(QObject* Sender, CefRefPtr<CefBrowser> browser, cef_file_dialog_mode_t mode,
                     const CefString& title, const CefString& defaultFilePath,
                     const std::vector<CefString>& acceptFilters,
                     CefRefPtr<CefFileDialogCallback> callback, bool& Result);
  void crmBeforeResourceLoad(QObject* Sender, CefRefPtr<CefBrowser> browser,
                             CefRefPtr<CefFrame> frame, CefRefPtr<CefRequest> request,
                             bool& Result);
  void crmBeforeContextMenu(QObject* Sender, CefRefPtr<CefBrowser> browser,
                            CefRefPtr<CefFrame> frame, CefRefPtr<CefContextMenuParams> params,
                            CefRefPtr<CefMenuModel> model);
  void crmContextMenuCommand(QObject* Sender, CefRefPtr<CefBrowser> browser,
                             CefRefPtr<CefFrame> frame, CefRefPtr<CefContextMenuParams> params,
                             int commandId, cef_event_flags_t eventFlags, bool& Result);
  void crmProcessMessageReceived(QObject* Sender, CefRefPtr<CefBrowser> browser,
                                 CefProcessId sourceProcess,
                                 CefRefPtr<CefProcessMessage> message, bool& Result);
  void crmClose(QObject* Sender, CefRefPtr<CefBrowser> browser, bool& Result);

  // Update rules: Sender is the command being updated.
  void actPrevUpdate(QObject* Sender);
  void actNextUpdate(QObject* Sender);
  void actHomeUpdate(QObject* Sender);
  void actReloadUpdate(QObject* Sender);

  // Execute handlers.
  void actPrevExecute(QObject* Sender);
  void actNextExecute(QObject* Sender);
  void actHomeExecute(QObject* Sender);
  void actReloadExecute(QObject* Sender);
  void actGoToExecute(QObject* Sender);
  void actGetSourceExecute(QObject* Sender);
  void actGetTextExecute(QObject* Sender);
  void actZoomInExecute(QObject* Sender);
  void actZoomOutExecute(QObject* Sender);
  void actZoomResetExecute(QObject* Sender);
  void actExecuteJSExecute(QObject* Sender);
  void actDomExecute(QObject* Sender);
  void actDevToolExecute(QObject* Sender);
  void actDocExecute(QObject* Sender);
  void actGroupExecute(QObject* Sender);
  void actFileSchemeExecute(QObject* Sender);
  void actPrintExecute(QObject* Sender);

  // Key press of the address box: Key is the typed character; setting it to 0 consumes it.
  void edAddressKeyPress(QObject* Sender, QChar& Key);

  // The loading state of the window's own main frame (read-only outside the window).
  bool Loading() const { return FLoading; }
  // True while the lock-down closes the ways out of the portal.
  bool LockedDown() const;

  // After idleSeconds without input the session ends (ResetSession), a countdown showing
  // before; 0 (the default): never.
  void SetIdleReset(int idleSeconds);
  // The zoom, in percent, every page starts at and a hand-over or a move to another host goes
  // back to; 100 by default.
  void SetStartZoom(int percent);
  // The end of a candidate's session: pop-ups and the developer tools close, the engine drops
  // everything of the session, and the login page shows.
  void ResetSession();
  // The on-screen keyboard is the input method: the focused field of this window and of its
  // pop-ups is kept clear of it.
  void UseOnScreenKeyboard();

  // The supervisor's chord opens the supervisor's panel over the window in front; hash: the line
  // of the supervisor's file; settingsHash: what "Show this kiosk's state" names the settings by.
  void UseSupervisor(const QByteArray& hash, const QKeySequence& keys, const QString& settingsHash);
  TSupervisor* Supervisor() const { return FSupervisor; }
  // The program's exit code once the window has closed: kEndSessionExitCode when a supervisor
  // ended the kiosk (the kiosk session then ends too, rather than starting Quessel again).
  static constexpr int kEndSessionExitCode = 3;
  int ExitCode() const { return FExitCode; }

  // A short notice at the foot of the window that goes by itself (a refused click, say); the
  // page under it stays as it was.
  void ShowNotice(const QString& text);
  // The notice showing, empty when none is.
  QString NoticeText() const;

 signals:
  // The window's main frame showed a page of the web for the first time since the start (not
  // a failed load, not Quessel's retry page); once per process.
  void firstPageLoaded();
  // The window's main frame has shown url (httpStatus 0: no answer from the web, or Quessel's
  // own page).
  void mainPageShown(const QString& url, int httpStatus);
  // The idle countdown shows (true) or has gone.
  void idleCountdownShown(bool showing);

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  // Unit tests reach the private test and state.
  friend class TestMainForm;

  bool IsMainBrowserFrame(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame);

  void CreateComponents();
  void CreateActions();
  void CreateToolbar();
  void CreateStatusBar();
  void CreateSaveDialog();
  // The late parts: at the latest this long after the start, and this long after the first page
  // has loaded or failed, once its first frames are drawn.
  static constexpr int kLatePartsLatestMs = 2000;
  static constexpr int kLatePartsAfterPageMs = 100;
  // Runs EnsureLateParts after delayMs unless they are made by then.
  void ScheduleLateParts(int delayMs);
  void ShowAddress(const QString& text);
  void ShowStatus(const QString& text);
  void ConnectBrowserEvents();
  // Keeps the toolbar's anchored controls in place when the panel changes width.
  void ArrangeToolbar();
  // Takes the step planned after the page's render process ended.
  void RecoverPage();
  // The idle time is over: open dialogs close first (pages may open no new ones), then the
  // session is reset.
  void EndIdleSession();
  static constexpr int kDialogUnwindMs = 200;
  // How long a pop-up's page may take to come back after its renderer ended before it is loaded afresh.
  static constexpr int kPopupReloadCheckMs = 2000;

  // Sends a request to the host "home" to the search host instead.
  void RewriteHome(CefRefPtr<CefRequest> request);
  // Says on stderr that a page may not go to url, and shows the refusal page in browser's main
  // frame when it was the main frame's navigation.
  void RefuseAddress(CefRefPtr<CefBrowser> browser, const QString& url, bool popup);
  // One line on stderr and a notice for a download that is refused (stopped: after it began).
  void RefuseDownload(const QString& url, qint64 bytes, bool stopped);
  // The refusal page's way back to the portal: cancelled, and the portal loaded by the window.
  bool LeavesRefusal(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, const QString& url);
  // A navigation of browser's frame (null: a frame inside the page) that the lock-down cancels:
  // one line on stderr; what the candidate sees depends on who started it.
  void RefuseNavigation(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                        cef_transition_type_t transition, const QString& url);

  // Whether the entry browser shows holds a form's answer, which showing again sends again.
  static bool ShowsFormAnswer(CefRefPtr<CefBrowser> browser);
  // Reloads browser's page; a form's answer only once the user agrees to send the form again.
  void ReloadAsking(CefRefPtr<CefBrowser> browser);
  // Asks whether to send a form again (No is the default); true on Yes.
  bool AskToSendAgain();
  // The notice for a refused address: its host, or its scheme for a desktop handler's.
  static QString RefusalNotice(const QString& url);
  static constexpr const char* kSendAgainQuestion = "Send the form again?";
  // Says on stderr and to the candidate that the page of browser may not choose files.
  void RefuseFileDialog(CefRefPtr<CefBrowser> browser, const char* why, const QString& notice);

  // The notice of a form of browser that could not be sent (empty: it goes); main window only.
  void ShowUnsentFormNotice(CefRefPtr<CefBrowser> browser, const QString& text);

  // Shows the focused field of the browser in the top-level window `window`.
  void BringFocusedFieldIntoView(QWidget* window);

  bool FLoading = false;
  bool FFirstPageLoaded = false;
  // From the end of the idle time until the next candidate's login page is asked for.
  bool FSessionEnding = false;
  std::unique_ptr<TLockdown> FLockdown;
  std::shared_ptr<const TKioskProof> FProof;
  const TPortalHttps FPortalHttps;
  TRendererRecovery FRecovery;
  TRendererRecovery::TStep FRecoveryStep = TRendererRecovery::TStep::Reload;
  QTimer* FRecoveryTimer = nullptr;
  QTimer* FLatePartsTimer = nullptr;
  // What the address box and the status bar would show while they are not made yet.
  QString FAddressText;
  QString FStatusText;
  QElapsedTimer FRecoveryClock;
  // When a page that closed itself while loading was last loaded again.
  QElapsedTimer FSelfCloseReload;
  TIdleReset* FIdleReset = nullptr;
  TIdleOverlay* FIdleOverlay = nullptr;
  TNetworkRetry* FNetworkRetry = nullptr;
  TNotice* FNotice = nullptr;
  QString FUnsentFormNotice;  // the text of the form's notice while it shows
  // The candidate's zoom keys and wheel, for the window or pop-up they came to.
  void ZoomWindow(QWidget* window, TZoomInputFilter::TZoom step, bool& handled);
  void ZoomBrowser(CefRefPtr<CefBrowser> browser, TZoomInputFilter::TZoom step);
  // A browser's main frame shows url: a page of another web host than before starts at the
  // starting zoom.
  void KeepZoomForHost(CefRefPtr<CefBrowser> browser, const QString& url);
  int FStartZoomPercent = 100;
  // Per browser, the web host its zoom belongs to.
  std::map<int, QString> FZoomHosts;
  // Locked down: the downloads folder's limit.
  TDownloadGuard* FDownloadGuard = nullptr;
  TKeyboardRoom* FKeyboardRoom = nullptr;
  // What was typed into each browser's page, for a page whose renderer dies.
  TFormKeeper FFormKeeper;
  // A pop-up's page comes back as the window's does; when it cannot, the pop-up closes.
  std::map<int, TRendererRecovery> FPopupRecovery;
  // Main-frame loads ended in each pop-up: tells whether its page came back after its renderer ended.
  std::map<int, int> FPopupLoadEnds;
  void PopupRendererEnded(CefRefPtr<CefBrowser> browser, const char* how);
  // The supervisor's view of the kiosk, one fact a line.
  QString SupervisorState() const;
  TSupervisor* FSupervisor = nullptr;
  QString FSettingsHash;
  int FExitCode = 0;
  // The portal's last answer to the window's main frame: its HTTP status (0: none yet) and when.
  int FLastAnswer = 0;
  QDateTime FLastAnswerTime;
};

// The application's main window while it exists, else none.
TMainForm* MainForm();
