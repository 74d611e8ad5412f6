// Pages of the window and its pop-ups that could not be reached for a network reason (no name,
// no connection, no answer, a broken answer): Quessel's own page in their place, and tries on a
// schedule until one loads, at once when the system's network comes back. A failed POST is
// never sent again: its retry asks for the login page. One line on stderr when an outage
// begins and one when it ends. Also remembers, per browser, whether the main frame's latest
// request was a POST, so that nothing else sends a form twice either.
// Relies on the engine interface and Qt Core/Network (QNetworkInformation where it has a
// backend; the schedule alone otherwise).
#pragma once

#include <map>

#include <QObject>
#include <QString>

#include "TRetrySchedule.h"
#include "cef_browser.h"
#include "cef_request.h"

class QTimer;

class TNetworkRetry : public QObject {
  Q_OBJECT

 public:
  // Tries of a failed POST, and of nothing better, go to loginUrl.
  explicit TNetworkRetry(const QString& loginUrl, QObject* parent = nullptr);
  ~TNetworkRetry() override;

  // Errors that the network or the server at the other end caused, and that a later try may
  // not meet; certificate errors, blocked or aborted loads and the like are not among them.
  static bool IsNetworkError(cef_errorcode_t errorCode);

  // A request of browser is about to go out.
  void RequestStarting(CefRefPtr<CefBrowser> browser, CefRefPtr<CefRequest> request);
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
  };
  void WatchNetwork();
  void EndOutage(int browserId);

  const QString FLoginUrl;
  std::map<int, TOutage> FOutages;
  std::map<int, bool> FPost;
  bool FNetworkWasDown = false;
};
