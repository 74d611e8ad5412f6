#include "EngineUrl.h"

#include <QUrl>

#include "EngineString.h"

namespace {

// A URL with an authority always has at least the root path once canonicalised.
QString canonicalPath(const QUrl& u) {
  const QString path = u.path(QUrl::FullyEncoded);
  if (path.isEmpty() && !u.host().isEmpty()) return QStringLiteral("/");
  return path;
}

// As it stands in an address: an IP literal in brackets (QUrl gives it without them). Not only
// IPv6: a future-version literal such as "[v1.x]" may have no ':', and without its brackets it
// would read as a name.
QString hostOf(const QUrl& u) {
  const QString host = u.host(QUrl::FullyEncoded);
  const QString authority = u.authority(QUrl::FullyEncoded);
  const bool literal = QStringView(authority).mid(authority.lastIndexOf(QLatin1Char('@')) + 1)
                           .startsWith(QLatin1Char('['));
  return literal ? QLatin1Char('[') + host + QLatin1Char(']') : host;
}

QString originOf(const QUrl& u) {
  if (u.host().isEmpty()) return {};
  QString origin = u.scheme() + QStringLiteral("://") + hostOf(u);
  if (u.port() >= 0) origin += QLatin1Char(':') + QString::number(u.port());
  return origin + QLatin1Char('/');
}

}  // namespace

bool EngineUrl::Parse(const CefString& url, CefURLParts& parts) {
  const QUrl u(toQt(url), QUrl::StrictMode);
  if (!u.isValid() || u.isRelative()) return false;
  parts.spec = toCef(u.toString(QUrl::FullyEncoded));
  parts.scheme = toCef(u.scheme());
  parts.username = toCef(u.userName(QUrl::FullyEncoded));
  parts.password = toCef(u.password(QUrl::FullyEncoded));
  parts.host = toCef(hostOf(u));
  parts.port = u.port() >= 0 ? toCef(QString::number(u.port())) : CefString();
  parts.origin = toCef(originOf(u));
  parts.path = toCef(canonicalPath(u));
  parts.query = toCef(u.query(QUrl::FullyEncoded));
  return true;
}

bool EngineUrl::Create(const CefURLParts& parts, CefString& url) {
  QUrl u;
  if (!parts.spec.empty()) {
    u = QUrl(toQt(parts.spec), QUrl::StrictMode);
  } else {
    if (parts.scheme.empty()) return false;
    u.setScheme(toQt(parts.scheme));
    if (!parts.username.empty()) u.setUserName(toQt(parts.username), QUrl::TolerantMode);
    if (!parts.password.empty()) u.setPassword(toQt(parts.password), QUrl::TolerantMode);
    if (!parts.port.empty()) {
      bool ok = false;
      const int port = toQt(parts.port).toInt(&ok);
      if (!ok || port < 0 || port > 65535) return false;
      u.setPort(port);
    }
    QString path = toQt(parts.path);
    if (!parts.host.empty() && !path.startsWith(QLatin1Char('/'))) path.prepend(QLatin1Char('/'));
    // Even an empty host adds an authority ("//"): a path without "/" first cannot follow one,
    // and a path starting "//" needs one, or it would read as the authority.
    if (!parts.host.empty() || path.startsWith(QLatin1String("//")))
      u.setHost(toQt(parts.host), QUrl::TolerantMode);
    u.setPath(path, QUrl::TolerantMode);
    if (!parts.query.empty()) u.setQuery(toQt(parts.query), QUrl::TolerantMode);
  }
  if (!u.isValid() || u.isRelative()) return false;
  url = toCef(u.toString(QUrl::FullyEncoded));
  return true;
}
