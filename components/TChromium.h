// The browser view: owns the engine browser that fills it and hands every engine event of that
// browser (and of the pop-ups opened from it) to its owner as a signal.
//
// Signals are meant for direct connections. For an event with an answer the view presets
// `Result` to false and gives the engine the value the connected handler leaves in it;
// out-arguments a handler does not touch go back as the engine gave them.
#pragma once

#include <vector>

#include <QString>

#include "cef_client.h"
#include "components/TCefHostWidget.h"

class TChromiumClient;

class TChromium : public TCefHostWidget {
  Q_OBJECT
  Q_PROPERTY(QString DefaultUrl READ DefaultUrl WRITE SetDefaultUrl)
  Q_PROPERTY(int BrowserId READ BrowserId)

 public:
  explicit TChromium(QWidget* parent = nullptr);
  ~TChromium() override;

  QString DefaultUrl() const { return FDefaultUrl; }
  void SetDefaultUrl(const QString& url) { FDefaultUrl = url; }

  // Empty until the browser is created, then kept until the view is destroyed.
  CefRefPtr<CefBrowser> Browser() const { return FBrowser; }
  // The browser's identifier, read once at creation; 0 while there is no browser.
  int BrowserId() const { return FBrowserId; }
  // The view's event handler (the engine client); empty once the view is gone.
  CefRefPtr<CefClient> Handler() const;

  // Creates the browser if that was not tried yet, then loads url into its main frame.
  // Without a browser or a main frame it does nothing.
  void Load(const QString& url);

  QWidget* HostedWindow() const override;

  // The pop-ups opened from the browser that are still open; each is forced to close.
  void ClosePopups();
  // Kept by the event handler as the engine reports pop-ups' creation and close.
  void PopupCreated(CefRefPtr<CefBrowser> popup);
  void PopupClosed(CefRefPtr<CefBrowser> popup);
  const std::vector<CefRefPtr<CefBrowser>>& Popups() const { return FPopups; }
  // The browser, its own or a pop-up, whose view lies in the top-level window `window`; empty
  // when none does.
  CefRefPtr<CefBrowser> BrowserInWindow(const QWidget* window) const;

 signals:
  // Load() was called: sent before the engine hears of the navigation.
  void loadRequested(QObject* Sender, CefRefPtr<CefBrowser> browser, const QString& url);
  void loadStart(QObject* Sender, CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame);
  void loadEnd(QObject* Sender, CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
               int httpStatusCode);
  // The main frame's load failed before a page came (no answer, no connection, no name);
  // an HTTP error status is a page and arrives as loadEnd.
  void loadError(QObject* Sender, CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                 cef_errorcode_t errorCode, const CefString& errorText, const CefString& failedUrl);
  void addressChange(QObject* Sender, CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                     const CefString& url);
  void titleChange(QObject* Sender, CefRefPtr<CefBrowser> browser, const CefString& title);
  void statusMessage(QObject* Sender, CefRefPtr<CefBrowser> browser, const CefString& value);
  void beforePopup(QObject* Sender, CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                   const CefString& targetUrl, const CefString& targetFrameName,
                   const CefPopupFeatures& popupFeatures, CefWindowInfo& windowInfo,
                   CefRefPtr<CefClient>& client, CefBrowserSettings& settings,
                   bool& noJavascriptAccess, bool& Result);
  void beforeDownload(QObject* Sender, CefRefPtr<CefBrowser> browser,
                      CefRefPtr<CefDownloadItem> downloadItem, const CefString& suggestedName,
                      CefRefPtr<CefBeforeDownloadCallback> callback);
  void downloadUpdated(QObject* Sender, CefRefPtr<CefBrowser> browser,
                       CefRefPtr<CefDownloadItem> downloadItem,
                       CefRefPtr<CefDownloadItemCallback> callback);
  void certificateError(QObject* Sender, cef_errorcode_t certError, const CefString& requestUrl,
                        CefRefPtr<CefAllowCertificateErrorCallback> callback, bool& Result);
  void renderProcessTerminated(QObject* Sender, CefRefPtr<CefBrowser> browser,
                               cef_termination_status_t status);
  // A page asked to close its browser (window.close()); Result true: the owner sees to it, and
  // the engine leaves the browser open.
  void close(QObject* Sender, CefRefPtr<CefBrowser> browser, bool& Result);
  void beforeBrowse(QObject* Sender, CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                    CefRefPtr<CefRequest> request, bool userGesture, bool isRedirect,
                    bool& Result);
  void permissionPrompt(QObject* Sender, CefRefPtr<CefBrowser> browser, uint64_t promptId,
                        const CefString& requestingOrigin, uint32_t requestedPermissions,
                        CefRefPtr<CefPermissionPromptCallback> callback, bool& Result);
  void beforeResourceLoad(QObject* Sender, CefRefPtr<CefBrowser> browser,
                          CefRefPtr<CefFrame> frame, CefRefPtr<CefRequest> request,
                          bool& Result);
  // A page wants files chosen; Result true when the handler answers through callback, false
  // leaves the engine's own dialog.
  void fileDialog(QObject* Sender, CefRefPtr<CefBrowser> browser, cef_file_dialog_mode_t mode,
                  const CefString& title, const CefString& defaultFilePath,
                  const std::vector<CefString>& acceptFilters,
                  CefRefPtr<CefFileDialogCallback> callback, bool& Result);
  // A page's script opens a dialog (alert, confirm, prompt, or a question before it is left);
  // Suppress true refuses it: the page gets a dismissed dialog's answer at once.
  void jsDialog(QObject* Sender, CefRefPtr<CefBrowser> browser, bool& Suppress);
  void beforeContextMenu(QObject* Sender, CefRefPtr<CefBrowser> browser,
                         CefRefPtr<CefFrame> frame, CefRefPtr<CefContextMenuParams> params,
                         CefRefPtr<CefMenuModel> model);
  void contextMenuCommand(QObject* Sender, CefRefPtr<CefBrowser> browser,
                          CefRefPtr<CefFrame> frame, CefRefPtr<CefContextMenuParams> params,
                          int commandId, cef_event_flags_t eventFlags, bool& Result);
  void processMessageReceived(QObject* Sender, CefRefPtr<CefBrowser> browser,
                              CefProcessId sourceProcess, CefRefPtr<CefProcessMessage> message,
                              bool& Result);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // Creates the browser once, synchronously, as a child window covering the view.
  void CreateBrowser();

  QString FDefaultUrl;
  CefRefPtr<TChromiumClient> FHandler;
  CefRefPtr<CefBrowser> FBrowser;
  std::vector<CefRefPtr<CefBrowser>> FPopups;
  int FBrowserId = 0;
  bool FBrowserCreationTried = false;
};
