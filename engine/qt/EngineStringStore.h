// Documents handed over as strings (LoadString), kept under the URL they are shown at.
#pragma once

#include <optional>

#include <QByteArray>
#include <QHash>
#include <QUrl>

class EngineStringStore {
 public:
  void Put(const QUrl& url, QByteArray content) { FContent.insert(Key(url), std::move(content)); }
  std::optional<QByteArray> Find(const QUrl& url) const;
  void Clear() { FContent.clear(); }

 private:
  static QString Key(const QUrl& url) { return url.adjusted(QUrl::RemoveFragment).toString(); }
  QHash<QString, QByteArray> FContent;
};
