#include "EngineFormEntries.h"

void EngineFormEntries::MainFrameRequest(const QUrl& url, bool post) {
  FRequestUrl = url;
  FRequestPost = post;
}

void EngineFormEntries::SubFramePost() {
  if (FCurrent >= 0 && FCurrent < int(FPost.size())) FPost[FCurrent] = true;
}

void EngineFormEntries::NavigationStarted(bool historyMove) {
  FHistoryMove = historyMove;
  // A move's own request says nothing of the entry: the cache or a resent form answers it.
  if (historyMove) FRequestUrl.clear();
}

void EngineFormEntries::Committed(int index, int count, const QUrl& url) {
  if (index < 0 || count <= index) return;
  const bool historyMove = FHistoryMove;
  FHistoryMove = false;
  // Entries past the new count went (a navigation from an earlier entry drops the later ones).
  FPost.resize(size_t(count), false);
  FCurrent = index;
  if (historyMove) return;
  // The document is the answer to the latest request only when it is at that request's
  // address: a redirect's request that the engine did not show leads elsewhere.
  FPost[size_t(index)] = FRequestPost && url == FRequestUrl;
  FRequestUrl.clear();
  FRequestPost = false;
}

void EngineFormEntries::Clear() {
  FPost.clear();
  FCurrent = -1;
  FRequestUrl.clear();
  FRequestPost = false;
  FHistoryMove = false;
}

bool EngineFormEntries::HasPostData(int index) const {
  return index >= 0 && index < int(FPost.size()) && FPost[size_t(index)];
}
