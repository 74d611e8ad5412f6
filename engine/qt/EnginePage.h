// The page of a browser: turns Qt WebEngine's page signals into the client's events.
#pragma once

#include <QWebEnginePage>

#include "EngineFormEntries.h"

class QWebEngineCertificateError;
class QWebEngineFileSystemAccessRequest;
class QWebEngineLoadingInfo;
class QWebEngineNewWindowRequest;
class EngineBrowserLink;
class EngineRequestInterceptor;

class EnginePage : public QWebEnginePage {
  Q_OBJECT

 public:
  // browser outlives the page: the engine keeps it until the view is gone.
  EnginePage(QWebEngineProfile* profile, EngineBrowserLink& browser, QObject* parent);
  EngineBrowserLink& Browser() const { return FBrowser; }
  // The interceptor lives in the page's contents: a pop-up's page needs it again once it has
  // taken over the new window's contents (openIn).
  void InstallInterceptor();
  // Whether the client lets the page go to url (false: it cancelled the navigation). Loads the
  // program starts ask with the address as given: Qt shows a wrapped address such as
  // view-source: to acceptNavigationRequest as the inner one.
  bool ClientAllowsNavigation(const QUrl& url, NavigationType type, bool isMainFrame);
  // Whether the entry the main frame shows holds a form's answer.
  bool ShowsFormAnswer() const;

  // How long after a render process ended the client hears of it.
  static constexpr int kReportDelayMs = 500;

 protected:
  // Reached only when the pop-up was not opened from newWindowRequested: no window then.
  QWebEnginePage* createWindow(WebWindowType type) override;
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                int lineNumber, const QString& sourceID) override;
  // A page's dialogs: the client may suppress each (answered at once as dismissed); otherwise
  // Qt's own. Qt asks a page's beforeunload question as a confirm of its own text.
  void javaScriptAlert(const QUrl& securityOrigin, const QString& msg) override;
  bool javaScriptConfirm(const QUrl& securityOrigin, const QString& msg) override;
  // Script extensions call native code through marked prompts.
  bool javaScriptPrompt(const QUrl& securityOrigin, const QString& msg,
                        const QString& defaultValue, QString* result) override;
  // Every navigation asks the client first; it may cancel it.
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
  // The client's dialog handler answers, or leaves the engine's own dialog.
  QStringList chooseFiles(FileSelectionMode mode, const QStringList& oldFiles,
                          const QStringList& acceptedMimeTypes) override;

 private:
  // Whether the client suppresses the dialog (type: a cef_jsdialog_type_t, or -1 for a
  // beforeunload question).
  bool ClientSuppressesDialog(int type, const QUrl& origin, const QString& msg, const QString& defaultValue);
  void OnLoadingChanged(const QWebEngineLoadingInfo& info);
  void OnUrlChanged(const QUrl& url);
  void OnTitleChanged(const QString& title);
  void OnLinkHovered(const QString& url);
  void OnNewWindowRequested(QWebEngineNewWindowRequest& request);
  void OnCertificateError(const QWebEngineCertificateError& error);
  void OnRenderProcessTerminated(RenderProcessTerminationStatus status, int exitCode);
  void OnFeaturePermissionRequested(const QUrl& origin, Feature feature);
  // Asked as a permission; unanswered, Qt's default stands (nothing granted).
  void OnFileSystemAccessRequested(QWebEngineFileSystemAccessRequest request);

  EngineBrowserLink& FBrowser;
  EngineFormEntries FForms;
  uint64_t FPromptId = 0;
  EngineRequestInterceptor* FInterceptor;
};
