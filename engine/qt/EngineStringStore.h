// Documents handed over as strings (LoadString), kept under the URL they are shown at while the
// page that showed them may still ask for them: a string under the engine's own scheme lives as
// long as its page has that URL in its history (so reload, back and forward show it again); one
// under a scheme with a resource handler factory is served once, after which the address is the
// factory's again. Either goes with its page. Main thread only.
#pragma once

#include <optional>

#include <QByteArray>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QUrl>

class QWebEnginePage;

class EngineStringStore {
 public:
  void Put(const QUrl& url, QByteArray content, QWebEnginePage* page, bool once);
  // The content for a request of url; a string served once is gone after this.
  std::optional<QByteArray> Take(const QUrl& url);
  void Clear();

 private:
  struct Entry {
    QByteArray Content;
    QPointer<QWebEnginePage> Page;
    bool Once = false;
  };
  static QString Key(const QUrl& url) { return url.adjusted(QUrl::RemoveFragment).toString(); }
  void Watch(QWebEnginePage* page);
  // Drops the strings page can no longer ask for.
  void Prune(const QWebEnginePage* page);

  QHash<QString, Entry> FContent;
  QSet<const QWebEnginePage*> FWatched;
};
