#include "EngineStringStore.h"

#include <QWebEngineHistory>
#include <QWebEnginePage>

void EngineStringStore::Put(const QUrl& url, QByteArray content, QWebEnginePage* page,
                            bool once) {
  FContent.insert(Key(url), Entry{std::move(content), page, once});
  if (page) Watch(page);
}

std::optional<QByteArray> EngineStringStore::Take(const QUrl& url) {
  const auto it = FContent.find(Key(url));
  if (it == FContent.end()) return std::nullopt;
  QByteArray content = it->Content;
  if (it->Once) FContent.erase(it);
  return content;
}

void EngineStringStore::Clear() {
  FContent.clear();
  FWatched.clear();
}

void EngineStringStore::Watch(QWebEnginePage* page) {
  if (FWatched.contains(page)) return;
  FWatched.insert(page);
  // The store lives as long as the process; the page is the connections' context.
  QObject::connect(page, &QObject::destroyed, page, [this, page] {
    FWatched.remove(page);
    Prune(nullptr);
  });
  QObject::connect(page, &QWebEnginePage::urlChanged, page, [this, page] { Prune(page); });
  QObject::connect(page, &QWebEnginePage::loadFinished, page, [this, page] { Prune(page); });
}

void EngineStringStore::Prune(const QWebEnginePage* page) {
  // A string served once is only waited for by the load that shows it; the others also by the
  // page's history.
  QSet<QString> loading, history;
  if (page) {
    loading << Key(page->url()) << Key(page->requestedUrl());
    for (const QWebEngineHistoryItem& item : page->history()->items()) history << Key(item.url());
  }
  for (auto it = FContent.begin(); it != FContent.end();) {
    const bool reachable =
        loading.contains(it.key()) || (!it->Once && history.contains(it.key()));
    const bool gone = !it->Page || (page && it->Page == page && !reachable);
    it = gone ? FContent.erase(it) : std::next(it);
  }
}
