#include "TFormKeeper.h"

#include <QUrl>

#include "TRetryPage.h"

namespace {

bool SameAddress(const QString& a, const QString& b) {
  return !a.isEmpty() && QUrl(a).toEncoded() == QUrl(b).toEncoded();
}

}  // namespace

void TFormKeeper::Keep(int browser, const QString& url, const QString& fields) {
  FKept[browser] = TState{url, fields};
}

void TFormKeeper::LoadStarted(int browser) {
  const auto kept = FKept.find(browser);
  if (kept == FKept.end()) return;
  FLeft[browser] = std::move(kept->second);
  FKept.erase(kept);
}

void TFormKeeper::PageLost(int browser, const QString& url) {
  const auto left = FLeft.find(browser);
  if (left == FLeft.end()) return;
  if (SameAddress(left->second.Url, url)) FWaiting[browser] = std::move(left->second);
  FLeft.erase(left);
}

void TFormKeeper::RenderProcessEnded(int browser) {
  const auto kept = FKept.find(browser);
  if (kept == FKept.end()) return;
  FWaiting[browser] = std::move(kept->second);
  FKept.erase(kept);
}

std::optional<TFormKeeper::TState> TFormKeeper::LoadEnded(int browser, const QString& url, bool loaded) {
  // Quessel's own retry page stands in for the page until it can be reached: it changes nothing.
  if (url == QLatin1String(TRetryPage::kUrl)) return std::nullopt;
  if (loaded) FLeft.erase(browser);
  const auto waiting = FWaiting.find(browser);
  if (waiting == FWaiting.end()) return std::nullopt;
  // A load that brought nothing (the dead page's own end, a failed try) leaves it waiting.
  if (!loaded) return std::nullopt;
  std::optional<TState> state;
  if (SameAddress(waiting->second.Url, url)) state = std::move(waiting->second);
  FWaiting.erase(waiting);
  return state;
}

void TFormKeeper::Forget(int browser) {
  FKept.erase(browser);
  FLeft.erase(browser);
  FWaiting.erase(browser);
}

void TFormKeeper::Clear() {
  FKept.clear();
  FLeft.clear();
  FWaiting.clear();
}
