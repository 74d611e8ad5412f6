#include "TUnsentForms.h"

#include <QPointer>
#include <QTimer>
#include <QUrl>

#include "LoggedAddress.h"
#include "app/TEventLog.h"

namespace {

// Hands the engine's answer back while the forms' keeper lives.
class TProbeAnswer : public CefReachCallback {
 public:
  TProbeAnswer(TUnsentForms* forms, int browserId, int generation)
      : FForms(forms), FBrowserId(browserId), FGeneration(generation) {}
  void OnReached(bool answered) override {
    if (FForms) FForms->ProbeAnswered(FBrowserId, FGeneration, answered);
  }

 private:
  QPointer<TUnsentForms> FForms;
  int FBrowserId;
  int FGeneration;
};

}  // namespace

TUnsentForms::TUnsentForms(QObject* parent) : QObject(parent) {}

TUnsentForms::~TUnsentForms() = default;

QString TUnsentForms::NoticeText(TState state) {
  switch (state) {
    case TState::NotSent:
      return QStringLiteral("Not sent: the portal cannot be reached. Your answer is still here.");
    case TState::MayHaveArrived:
      return QStringLiteral("Not sent for certain: the connection broke after your answer went out; "
                            "it may have arrived. Your answer is still here.");
    case TState::PortalBack: return QStringLiteral("The portal answers again: you can send your answer now.");
  }
  return {};
}

bool TUnsentForms::MayHaveArrived(cef_errorcode_t errorCode) {
  switch (errorCode) {
    // The request never left: no name, no way there, no connection.
    case ERR_NAME_NOT_RESOLVED:
    case ERR_NAME_RESOLUTION_FAILED:
    case ERR_CONNECTION_REFUSED:
    case ERR_CONNECTION_FAILED:
    case ERR_CONNECTION_TIMED_OUT:
    case ERR_ADDRESS_UNREACHABLE:
    case ERR_INTERNET_DISCONNECTED:
    case ERR_NETWORK_ACCESS_DENIED: return false;
    default: return true;
  }
}

void TUnsentForms::NavigationStarting(CefRefPtr<CefBrowser> browser, cef_transition_type_t transition,
                                      bool isRedirect) {
  if (!browser) return;
  const int id = browser->GetIdentifier();
  // A redirect goes on with the send it belongs to.
  if (isRedirect) return;
  if (const auto hold = FHolds.find(id); hold != FHolds.end()) {
    if (hold->second.GoingBack && (transition & TT_FORWARD_BACK_FLAG)) {
      hold->second.GoingBack = false;
    } else {
      // The candidate went on (sent the form again, left the page): the notice is done.
      EndHold(id);
    }
  }
  if ((transition & TT_SOURCE_MASK) != TT_FORM_SUBMIT) {
    FSending.erase(id);
    return;
  }
  TSend& send = FSending[id];
  CefRefPtr<CefFrame> frame = browser->GetMainFrame();
  send.PageUrl = frame ? QString::fromStdU16String(frame->GetURL()) : QString();
  CefRefPtr<CefBrowserHost> host = browser->GetHost();
  CefRefPtr<CefNavigationEntry> entry = host ? host->GetVisibleNavigationEntry() : nullptr;
  send.EntryIndex = entry ? entry->GetIndex() : -1;
}

bool TUnsentForms::SendFailed(CefRefPtr<CefBrowser> browser, cef_errorcode_t errorCode,
                              const QString& failedUrl) {
  if (!browser) return false;
  const int id = browser->GetIdentifier();
  const auto sending = FSending.find(id);
  if (sending == FSending.end()) {
    // The form's page needed the network to come back (a page no cache keeps): the retry page
    // takes over, and the notice would say what no longer holds.
    if (const auto hold = FHolds.find(id); hold != FHolds.end()) {
      const QString pageUrl = hold->second.PageUrl;
      EndHold(id);
      emit formPageLost(browser, pageUrl);
    }
    return false;
  }
  const TSend send = sending->second;
  FSending.erase(sending);
  const TPlace place = PlaceOf(browser, send);
  // The form's page is gone from where it was (replaced by the error): nothing to bring back.
  if (place == TPlace::Gone) {
    emit formPageLost(browser, send.PageUrl);
    return false;
  }

  auto [hold, added] = FHolds.try_emplace(id);
  THold& h = hold->second;
  if (added) {
    h.Timer = new QTimer(this);
    h.Timer->setSingleShot(true);
    connect(h.Timer, &QTimer::timeout, this, [this, id] { Probe(id); });
  }
  h.Browser = browser;
  h.PageUrl = send.PageUrl;
  QUrl probe(failedUrl);
  // The query may be the answer itself (a form sent by GET): the question leaves it out.
  probe.setQuery(QString());
  probe.setFragment(QString());
  h.ProbeUrl = probe.toString();
  h.Schedule = TRetrySchedule();
  h.GoingBack = false;
  h.Generation = ++FGenerations;
  const bool mayHaveArrived = MayHaveArrived(errorCode);
  TEventLog::Event("form-unsent",
                   QStringLiteral("a form's send to %1 failed (%2%3); its page is shown again, nothing is sent again")
                       .arg(LoggedAddress(failedUrl), QString::number(errorCode),
                            mayHaveArrived ? QStringLiteral(", it may have arrived") : QString()),
                   {{"HOST", LoggedHost(failedUrl)}, {"ERROR", QString::number(errorCode)},
                    {"MAY_HAVE_ARRIVED", mayHaveArrived ? QStringLiteral("yes") : QStringLiteral("no")}});
  emit noticeChanged(browser, NoticeText(mayHaveArrived ? TState::MayHaveArrived : TState::NotSent));
  h.Timer->start(int(h.Schedule.Next()));
  WatchForErrorEntry(id, send, h.Generation, kSettleChecks, 0);
  return true;
}

TUnsentForms::TPlace TUnsentForms::PlaceOf(CefRefPtr<CefBrowser> browser, const TSend& send) {
  CefRefPtr<CefBrowserHost> host = browser->GetHost();
  CefRefPtr<CefNavigationEntry> entry = host ? host->GetVisibleNavigationEntry() : nullptr;
  const int index = entry ? entry->GetIndex() : -1;
  // The engine put its error page in a new entry after the form's: the entry before it holds
  // the fields as they were typed.
  if (send.EntryIndex >= 0 && index == send.EntryIndex + 1) return TPlace::AfterIt;
  // The failed load never left the page: it is still on screen as it was.
  if (entry && index == send.EntryIndex && !send.PageUrl.isEmpty() &&
      QString::fromStdU16String(entry->GetURL()) == send.PageUrl)
    return TPlace::OnIt;
  return TPlace::Gone;
}

void TUnsentForms::WatchForErrorEntry(int browserId, const TSend& send, int generation, int checksLeft,
                                      int backs) {
  // Checked a while: the engine may report the failure before its error page has an entry of
  // its own, and a move back asked for while that page still loads is dropped.
  QTimer::singleShot(kSettleCheckMs, this, [this, browserId, send, generation, checksLeft, backs] {
    const auto hold = FHolds.find(browserId);
    if (hold == FHolds.end() || hold->second.Generation != generation || checksLeft <= 1) return;
    THold& h = hold->second;
    int asked = backs;
    if (!h.Browser->IsLoading() && PlaceOf(h.Browser, send) == TPlace::AfterIt && backs < kBacks) {
      h.GoingBack = true;
      // Not GoBack: that skips an entry whose page sent its form by script, unasked.
      h.Browser->GoToEntry(send.EntryIndex);
      ++asked;
    }
    WatchForErrorEntry(browserId, send, generation, checksLeft - (asked > backs ? kBackWaitChecks : 1), asked);
  });
}

int TUnsentForms::NextProbeMs(int browserId) const {
  const auto hold = FHolds.find(browserId);
  if (hold == FHolds.end() || !hold->second.Timer->isActive()) return -1;
  return hold->second.Timer->interval();
}

void TUnsentForms::Probe(int browserId) {
  const auto hold = FHolds.find(browserId);
  if (hold == FHolds.end()) return;
  THold& h = hold->second;
  CefRefPtr<CefFrame> frame = h.Browser->GetMainFrame();
  if (!frame) {
    EndHold(browserId);
    return;
  }
  // The next question is planned at once: an answer that never comes (the page went) must not
  // end the questions.
  h.Timer->start(int(h.Schedule.Next()));
  frame->CheckReachable(h.ProbeUrl.toStdU16String(), new TProbeAnswer(this, browserId, h.Generation));
}

void TUnsentForms::ProbeAnswered(int browserId, int generation, bool answered) {
  const auto hold = FHolds.find(browserId);
  if (hold == FHolds.end() || hold->second.Generation != generation || !answered) return;
  const CefRefPtr<CefBrowser> browser = hold->second.Browser;
  TEventLog::Event("form-host-back",
                   QStringLiteral("%1 answers again; the form waits for the candidate").arg(LoggedAddress(hold->second.ProbeUrl)),
                   {{"HOST", LoggedHost(hold->second.ProbeUrl)}});
  // The notice stays until the candidate goes on; no more questions.
  hold->second.Timer->stop();
  hold->second.Generation = ++FGenerations;
  emit noticeChanged(browser, NoticeText(TState::PortalBack));
}

void TUnsentForms::Clear() {
  FSending.clear();
  while (!FHolds.empty()) EndHold(FHolds.begin()->first);
}

void TUnsentForms::EndHold(int browserId) {
  const auto hold = FHolds.find(browserId);
  if (hold == FHolds.end()) return;
  const CefRefPtr<CefBrowser> browser = hold->second.Browser;
  hold->second.Timer->stop();
  hold->second.Timer->deleteLater();
  FHolds.erase(hold);
  emit noticeChanged(browser, QString());
}
