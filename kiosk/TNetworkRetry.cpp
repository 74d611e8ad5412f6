#include "TNetworkRetry.h"

#include <QNetworkInformation>
#include <QTimer>
#include <QUrl>

#include "LoggedAddress.h"
#include "app/TEventLog.h"
#include "TRetryPage.h"

namespace {

QString Who(CefRefPtr<CefBrowser> browser) {
  return browser->IsPopup() ? QStringLiteral("a pop-up window's page")
                            : QStringLiteral("the page");
}

QString BrowserField(CefRefPtr<CefBrowser> browser) {
  return browser->IsPopup() ? QStringLiteral("popup") : QStringLiteral("main");
}

}  // namespace

TNetworkRetry::TNetworkRetry(const QString& loginUrl, QObject* parent)
    : QObject(parent), FLoginUrl(loginUrl), FUnsentForms(new TUnsentForms(this)) {
  WatchNetwork();
}

TNetworkRetry::~TNetworkRetry() = default;

bool TNetworkRetry::IsNetworkError(cef_errorcode_t errorCode) {
  switch (errorCode) {
    case ERR_TIMED_OUT:
    case ERR_NETWORK_CHANGED:
    case ERR_CONNECTION_CLOSED:
    case ERR_CONNECTION_RESET:
    case ERR_CONNECTION_REFUSED:
    case ERR_CONNECTION_ABORTED:
    case ERR_CONNECTION_FAILED:
    case ERR_NAME_NOT_RESOLVED:
    case ERR_INTERNET_DISCONNECTED:
    case ERR_ADDRESS_UNREACHABLE:
    case ERR_CONNECTION_TIMED_OUT:
    case ERR_NAME_RESOLUTION_FAILED:
    case ERR_NETWORK_ACCESS_DENIED:  // a firewall's or the system's no, for now
    case ERR_INVALID_RESPONSE:
    case ERR_INVALID_CHUNKED_ENCODING:
    case ERR_EMPTY_RESPONSE:
    case ERR_CONTENT_DECODING_FAILED:
    case ERR_RESPONSE_HEADERS_MULTIPLE_CONTENT_LENGTH:
    case ERR_CONTENT_LENGTH_MISMATCH:
    case ERR_INCOMPLETE_CHUNKED_ENCODING:
    case ERR_RESPONSE_HEADERS_TRUNCATED:
    case ERR_INVALID_HTTP_RESPONSE: return true;
    default: return false;
  }
}

void TNetworkRetry::WatchNetwork() {
  // Without a backend (no NetworkManager, say) the schedule alone brings the page back.
  if (!QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) return;
  QNetworkInformation* information = QNetworkInformation::instance();
  if (!information) return;
  FNetworkWasDown =
      information->reachability() == QNetworkInformation::Reachability::Disconnected;
  connect(information, &QNetworkInformation::reachabilityChanged, this,
          [this](QNetworkInformation::Reachability reachability) {
            using R = QNetworkInformation::Reachability;
            if (reachability == R::Disconnected) {
              FNetworkWasDown = true;
            } else if (reachability != R::Unknown && FNetworkWasDown) {
              FNetworkWasDown = false;
              TryAllNow();
            }
          });
}

void TNetworkRetry::RequestStarting(CefRefPtr<CefBrowser> browser,
                                    CefRefPtr<CefRequest> request) {
  if (!browser || !request) return;
  const int id = browser->GetIdentifier();
  if (request->GetResourceType() == RT_FAVICON) {
    // The engine asks for the icon of whichever page finished last, often the one being left
    // while the new request still waits: no sign of an answer.
    return;
  }
  if (request->GetResourceType() != RT_MAIN_FRAME) {
    // The page that came asks for more: the main frame's request was answered.
    StopWaiting(id);
    return;
  }
  FPost[id] =
      QString::fromStdU16String(request->GetMethod()).compare(u"POST", Qt::CaseInsensitive) == 0;
  // A navigation elsewhere (a link, the history, a script) takes the place of the planned try:
  // its load ends the outage, or its failure plans the next try for the new address.
  if (const auto outage = FOutages.find(id); outage != FOutages.end()) {
    const QString url = QString::fromStdU16String(request->GetURL());
    if (url != QLatin1String(TRetryPage::kUrl) && url != outage->second.Target)
      TakeTryPlace(outage->second, url);
  }
  auto [wait, added] = FWaiting.try_emplace(id);
  if (added) {
    wait->second.Timer = new QTimer(this);
    wait->second.Timer->setSingleShot(true);
    connect(wait->second.Timer, &QTimer::timeout, this, [this, id] { NoAnswer(id); });
  }
  wait->second.Browser = browser;
  wait->second.Request = request;
  wait->second.Timer->start(kNoAnswerMs);
}

bool TNetworkRetry::BeforeBrowse(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                 const QString& url) {
  static const QUrl tryNow(QString::fromLatin1(TRetryPage::kTryNowUrl));
  if (!browser || !frame || !frame->IsMain() || QUrl(url) != tryNow) return false;
  // The program's own load makes the try: newer engines refuse a page under a local scheme the
  // way to the network. Started once the engine is done asking about this navigation.
  const int id = browser->GetIdentifier();
  QTimer::singleShot(0, this, [this, id] { TryNow(id); });
  return true;
}

void TNetworkRetry::NavigationStarting(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                       cef_transition_type_t transition, bool isRedirect) {
  if (browser && frame && frame->IsMain()) FUnsentForms->NavigationStarting(browser, transition, isRedirect);
}

void TNetworkRetry::LoadRequested(QObject*, CefRefPtr<CefBrowser> browser, const QString& url) {
  if (!browser) return;
  if (const auto outage = FOutages.find(browser->GetIdentifier()); outage != FOutages.end())
    TakeTryPlace(outage->second, url);
}

void TNetworkRetry::TakeTryPlace(TOutage& outage, const QString& url) {
  // The new address is what the outage is about now: the planned try goes, and the try that
  // this load cancels plans nothing.
  outage.Timer->stop();
  outage.Target = url;
}

void TNetworkRetry::StopWaiting(int browserId) {
  const auto wait = FWaiting.find(browserId);
  if (wait == FWaiting.end()) return;
  // Later: this may run from the timer's own signal.
  wait->second.Timer->stop();
  wait->second.Timer->deleteLater();
  FWaiting.erase(wait);
}

void TNetworkRetry::NoAnswer(int browserId) {
  const auto wait = FWaiting.find(browserId);
  if (wait == FWaiting.end()) return;
  const CefRefPtr<CefBrowser> browser = wait->second.Browser;
  const QString url = QString::fromStdU16String(wait->second.Request->GetURL());
  StopWaiting(browserId);
  browser->StopLoad();
  LoadFailed(browser, browser->GetMainFrame(), ERR_TIMED_OUT, QStringLiteral("no answer"), url);
}

bool TNetworkRetry::LastRequestWasPost(int browserId) const {
  const auto post = FPost.find(browserId);
  return post != FPost.end() && post->second;
}

bool TNetworkRetry::LoadFailed(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                               cef_errorcode_t errorCode, const QString& errorText,
                               const QString& failedUrl) {
  if (!browser) return false;
  const int id = browser->GetIdentifier();
  // As for a load's end: the page being left failing late (stopped by the next page) is no
  // answer to the next page's request.
  if (!browser->IsLoading()) StopWaiting(id);
  if (!frame) return false;
  if (!IsNetworkError(errorCode)) {
    // A try that ended some other way (cancelled by another load, say) keeps the schedule
    // going: without a planned try the outage would never end.
    if (const auto outage = FOutages.find(id);
        outage != FOutages.end() && failedUrl == outage->second.Target && !outage->second.Timer->isActive())
      outage->second.Timer->start(int(outage->second.Schedule.Next()));
    return false;
  }
  // What was typed stays on screen: the candidate sends it again, or not.
  if (FUnsentForms->SendFailed(browser, errorCode, failedUrl)) return true;
  // The retry page itself is never the target: a form's answer is not asked for again.
  const bool post = LastRequestWasPost(id);
  const QString target = post || failedUrl.isEmpty() || failedUrl == TRetryPage::kUrl
                             ? FLoginUrl
                             : failedUrl;
  auto [outage, started] = FOutages.try_emplace(id);
  TOutage& o = outage->second;
  if (started) {
    o.Browser = browser;
    o.Timer = new QTimer(this);
    o.Timer->setSingleShot(true);
    connect(o.Timer, &QTimer::timeout, this, [this, id] { TryNow(id); });
    o.Host = LoggedHost(failedUrl);
    o.Since.start();
    TEventLog::Event("page-unreachable",
                     QStringLiteral("%1 %2 cannot be reached (%3); trying again until it can")
                         .arg(Who(browser), LoggedAddress(failedUrl),
                              errorText.isEmpty() ? QString::number(errorCode) : errorText),
                     {{"BROWSER", BrowserField(browser)}, {"HOST", o.Host}, {"ERROR", QString::number(errorCode)}});
  }
  o.Target = target;
  const qint64 delay = o.Schedule.Next();
  frame->LoadString(TRetryPage::Html(errorCode, failedUrl, delay / 1000).toStdU16String(),
                    QString::fromLatin1(TRetryPage::kUrl).toStdU16String());
  o.Timer->start(int(delay));
  return true;
}

void TNetworkRetry::LoadEnded(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                              int httpStatusCode) {
  if (!browser) return;
  const int id = browser->GetIdentifier();
  // The end of the page being left can come after the next page's request went out (a click
  // as the page finishes); the browser is loading again by then, and the wait goes on.
  if (!browser->IsLoading()) StopWaiting(id);
  if (httpStatusCode == 0 || !InOutage(id)) return;
  if (frame && QString::fromStdU16String(frame->GetURL()) == QLatin1String(TRetryPage::kUrl))
    return;
  const TOutage& outage = FOutages.at(id);
  TEventLog::Event("page-back", QStringLiteral("%1 can be reached again").arg(Who(browser)),
                   {{"BROWSER", BrowserField(browser)}, {"HOST", outage.Host},
                    {"SECONDS", QString::number(outage.Since.elapsed() / 1000.0, 'f', 1)}});
  EndOutage(id);
}

void TNetworkRetry::EndOutage(int browserId) {
  const auto outage = FOutages.find(browserId);
  if (outage == FOutages.end()) return;
  outage->second.Timer->stop();
  outage->second.Timer->deleteLater();
  FOutages.erase(outage);
}

int TNetworkRetry::NextTryMs(int browserId) const {
  const auto outage = FOutages.find(browserId);
  if (outage == FOutages.end() || !outage->second.Timer->isActive()) return -1;
  return outage->second.Timer->interval();
}

void TNetworkRetry::TryNow(int browserId) {
  const auto outage = FOutages.find(browserId);
  if (outage == FOutages.end()) return;
  outage->second.Timer->stop();
  // A pop-up closed meanwhile has no frame any more: nothing left to try.
  CefRefPtr<CefFrame> frame = outage->second.Browser->GetMainFrame();
  if (!frame) {
    EndOutage(browserId);
    return;
  }
  frame->LoadURL(outage->second.Target.toStdU16String());
}

void TNetworkRetry::TryAllNow() {
  std::vector<int> ids;
  for (const auto& [id, outage] : FOutages) ids.push_back(id);
  for (const int id : ids) TryNow(id);
}
