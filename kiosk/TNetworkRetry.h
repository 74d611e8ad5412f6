// Pages of the window and its pop-ups that could not be reached for a network reason (no name,
// no connection, no answer, a broken answer): Quessel's own page in their place, and tries on a
// schedule until one loads, at once when the system's network comes back. A main-frame request
// that gets no answer at all (a black-holed address, a server that accepts and stays silent)
// counts as timed out after kNoAnswerMs: Chromium itself would wait for ever. A failed POST is
// never sent again: its retry asks for the login page, and a form's own send that fails brings
// its page back instead (TUnsentForms), the retry page staying for pages with nothing typed.
// One line on stderr when an outage
// begins and one when it ends. Also remembers, per browser, whether the main frame's latest
// request was a POST, so that nothing else sends a form twice either.
// Relies on the engine interface and Qt Core/Network (QNetworkInformation where it has a
// backend; the schedule alone otherwise).
#pragma once

#include <map>

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include "TRetrySchedule.h"
#include "TUnsentForms.h"
#include "cef_browser.h"
#include "cef_request.h"

class QTimer;

class TNetworkRetry : public QObject {
  Q_OBJECT

 public:
  // How long a main-frame request may go without any sign of an answer: its load ending, or
  // the page it brought asking for anything (but an icon, which the engine asks for on its own).
  static constexpr int kNoAnswerMs = 30000;

  // Tries of a failed POST, and of nothing better, go to loginUrl.
  explicit TNetworkRetry(const QString& loginUrl, QObject* parent = nullptr);
  ~TNetworkRetry() override;

  // Errors that the network or the server at the other end caused, and that a later try may
  // not meet; certificate errors, blocked or aborted loads and the like are not among them.
  static bool IsNetworkError(cef_errorcode_t errorCode);

  // A request of browser is about to go out: a main frame's starts the wait for an answer,
  // any other but an icon ends it.
  void RequestStarting(CefRefPtr<CefBrowser> browser, CefRefPtr<CefRequest> request);
  // A frame of browser is about to go to url; true when that is the retry page's "Try now",
  // which is cancelled for the planned try, made at once.
  bool BeforeBrowse(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, const QString& url);
  // A navigation of a frame of browser goes ahead (nothing cancelled it).
  void NavigationStarting(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                          cef_transition_type_t transition, bool isRedirect);
  // The forms whose send failed; their notices come from it.
  TUnsentForms* UnsentForms() const { return FUnsentForms; }
  // The program asked the browser to load url: that takes the place of a planned try at once,
  // before the engine's request for it could be overtaken by the try.
  void LoadRequested(QObject* sender, CefRefPtr<CefBrowser> browser, const QString& url);
  // Whether the latest main-frame request of the browser was a POST.
  bool LastRequestWasPost(int browserId) const;

  // The main frame's load of failedUrl failed; true when the retry page took its place.
  bool LoadFailed(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                  cef_errorcode_t errorCode, const QString& errorText, const QString& failedUrl);
  // A main-frame load ended; one that brought an answer ends the browser's outage.
  void LoadEnded(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, int httpStatusCode);
  // Every page waiting for a try gets it now.
  void TryAllNow();

  bool InOutage(int browserId) const { return FOutages.count(browserId) != 0; }
  // Whether a main-frame request of the browser is waiting for an answer.
  bool WaitingForAnswer(int browserId) const { return FWaiting.count(browserId) != 0; }
  // The browser's main-frame request has waited too long: stopped, and treated as timed out.
  void NoAnswer(int browserId);
  // The wait before the browser's next try, -1 when none is planned.
  int NextTryMs(int browserId) const;
  // The next try of the browser, now.
  void TryNow(int browserId);

 private:
  struct TOutage {
    CefRefPtr<CefBrowser> Browser;
    QString Target;  // what the next try loads
    TRetrySchedule Schedule;
    QTimer* Timer = nullptr;
    QString Host;  // of the page that failed first
    QElapsedTimer Since;
  };
  struct TWait {
    CefRefPtr<CefBrowser> Browser;
    CefRefPtr<CefRequest> Request;
    QTimer* Timer = nullptr;
  };
  void WatchNetwork();
  // A navigation to url (not a try) takes the place of the planned try.
  void TakeTryPlace(TOutage& outage, const QString& url);
  void EndOutage(int browserId);
  void StopWaiting(int browserId);

  const QString FLoginUrl;
  TUnsentForms* FUnsentForms;
  std::map<int, TOutage> FOutages;
  std::map<int, bool> FPost;
  std::map<int, TWait> FWaiting;
  bool FNetworkWasDown = false;
};
