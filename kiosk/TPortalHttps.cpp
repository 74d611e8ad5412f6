#include "TPortalHttps.h"

namespace {

// Compared as the engine sends the name: its ASCII form, in lower case, without a final dot.
QString normalHost(const QString& host) {
  QString ace = QString::fromLatin1(QUrl::toAce(host)).toLower();
  if (ace.endsWith(u'.')) ace.chop(1);
  return ace;
}

}  // namespace

TPortalHttps::TPortalHttps(const QString& portalHost, bool enabled)
    : FHost(normalHost(portalHost)), FEnabled(enabled && !FHost.isEmpty()) {}

bool TPortalHttps::IsInsecurePortal(const QUrl& url) const {
  if (!FEnabled || !url.isValid()) return false;
  const QString scheme = url.scheme().toLower();
  if (scheme != u"http" && scheme != u"ws") return false;
  return normalHost(url.host()) == FHost;
}

QUrl TPortalHttps::Secured(const QUrl& url) const {
  if (!IsInsecurePortal(url)) return url;
  QUrl secured = url;
  secured.setScheme(url.scheme().compare(u"ws", Qt::CaseInsensitive) == 0 ? QStringLiteral("wss")
                                                                           : QStringLiteral("https"));
  if (url.port() == 80) secured.setPort(-1);
  return secured;
}
