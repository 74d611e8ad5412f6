#include "LoggedAddress.h"

#include <QUrl>

QString LoggedAddress(const QString& url) {
  const QUrl parsed(url);
  // Not an address Qt can take apart: up to the first mark that starts a query or fragment.
  if (!parsed.isValid() || parsed.scheme().isEmpty()) return url.section(u'?', 0, 0).section(u'#', 0, 0);
  return parsed.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo)
      .toString(QUrl::FullyEncoded);
}

QString LoggedHost(const QString& url) { return QUrl(url).host(); }
