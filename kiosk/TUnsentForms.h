// Forms whose send failed for a network reason: the page the form was on comes back with what
// was typed (the engine's history entry keeps a page's fields and scroll position, so a move
// back to it brings them), a notice says it was not sent, and the portal is asked on the retry
// schedule, without the page, whether it answers again; when it does the notice says that the
// candidate may send again. Nothing is ever sent again from here. Relies on the engine
// interface and Qt Core.
#pragma once

#include <map>

#include <QObject>
#include <QString>

#include "TRetrySchedule.h"
#include "cef_browser.h"

class QTimer;

class TUnsentForms : public QObject {
  Q_OBJECT

 public:
  enum class TState { NotSent, MayHaveArrived, PortalBack };

  explicit TUnsentForms(QObject* parent = nullptr);
  ~TUnsentForms() override;

  // What the candidate reads for each state.
  static QString NoticeText(TState state);
  // Whether the request may have reached the server before the error: the connection broke,
  // or no answer came, after it went out.
  static bool MayHaveArrived(cef_errorcode_t errorCode);

  // A main-frame navigation of browser that is going ahead (not cancelled).
  void NavigationStarting(CefRefPtr<CefBrowser> browser, cef_transition_type_t transition,
                          bool isRedirect);
  // The main frame's load of failedUrl failed for a network reason; true when that load was a
  // form's send, whose page is now shown again (or stayed). A failed load of the page brought
  // back ends its hold: the retry page is for it.
  bool SendFailed(CefRefPtr<CefBrowser> browser, cef_errorcode_t errorCode, const QString& failedUrl);

  // Every hold and send noted ends, with no notice left (the session ends).
  void Clear();

  // Whether browser shows a form that could not be sent.
  bool Holding(int browserId) const { return FHolds.count(browserId) != 0; }
  // The wait before the next question to the portal, -1 when none is planned.
  int NextProbeMs(int browserId) const;
  // The portal's answer to the question of browser's hold; false: still no answer.
  void ProbeAnswered(int browserId, int generation, bool answered);

 signals:
  // The notice for browser's page; empty: the notice goes.
  void noticeChanged(CefRefPtr<CefBrowser> browser, const QString& text);
  // The form's page at pageUrl could not be shown again (no cache keeps it, and the portal is
  // down): what was typed must come from elsewhere when that page loads again.
  void formPageLost(CefRefPtr<CefBrowser> browser, const QString& pageUrl);

 private:
  struct TSend {
    QString PageUrl;  // where the form was
    int EntryIndex = -1;
  };
  struct THold {
    CefRefPtr<CefBrowser> Browser;
    QString PageUrl;
    QString ProbeUrl;
    TRetrySchedule Schedule;
    QTimer* Timer = nullptr;
    bool GoingBack = false;  // the move back to the form's page is still to start
    int Generation = 0;
  };
  // Where the main frame stands against the form's entry.
  enum class TPlace { OnIt, AfterIt, Gone };
  static TPlace PlaceOf(CefRefPtr<CefBrowser> browser, const TSend& send);
  // Goes back to the form's entry once the engine's error page is in the entry after it.
  void WatchForErrorEntry(int browserId, const TSend& send, int generation, int checksLeft, int backs);
  static constexpr int kSettleCheckMs = 100;
  static constexpr int kSettleChecks = 50;
  static constexpr int kBackWaitChecks = 5;  // a move back gets this many checks' time to start
  static constexpr int kBacks = 3;
  void Probe(int browserId);
  void EndHold(int browserId);

  std::map<int, TSend> FSending;
  std::map<int, THold> FHolds;
  int FGenerations = 0;
};
