#include "TLocalPlace.h"

#include <QStringDecoder>
#include <QUrl>

namespace {

// The system's path limit (PATH_MAX less its terminating NUL); a longer path names nothing.
constexpr qsizetype kMaxPathBytes = 4095;
// Every path byte escaped as "%XX", plus scheme and host: anything longer cannot be served.
constexpr qsizetype kMaxUrlChars = 3 * kMaxPathBytes + 64;

bool IsHex(QChar c) {
  return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// QUrl's tolerant parser would quietly re-escape a bad "%", so check before it sees the text.
bool HasOnlyValidEscapes(QStringView s) {
  for (qsizetype i = 0; i < s.size(); ++i) {
    if (s[i] != u'%')
      continue;
    if (i + 2 >= s.size() || !IsHex(s[i + 1]) || !IsHex(s[i + 2]))
      return false;
    i += 2;
  }
  return true;
}

bool IsDriveHost(const QString& authority) {
  return authority.size() == 1 && authority[0].isLetter() && authority[0].unicode() < 0x80;
}

}  // namespace

bool TLocalPlace::Resolve(const QString& address, TLocalPlace& place) {
  qsizetype cut = address.size();
  for (QChar stop : {u'?', u'#'}) {
    const qsizetype at = address.indexOf(stop);
    if (at >= 0 && at < cut)
      cut = at;
  }
  const QString text = address.left(cut);
  if (text.size() > kMaxUrlChars || !HasOnlyValidEscapes(text))
    return false;

  const QUrl url(text, QUrl::TolerantMode);
  const QString authority = url.authority(QUrl::FullyEncoded);
  if (!url.isValid() || !IsDriveHost(authority))
    return false;

  const QByteArray bytes = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
  if (bytes.size() > kMaxPathBytes || bytes.contains('\0'))
    return false;
  QStringDecoder utf8(QStringDecoder::Utf8,
                      QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
  QString path = utf8.decode(bytes);
  if (utf8.hasError())
    return false;
  if (path.isEmpty())
    path = QStringLiteral("/");

  QString segments = path;
#ifdef Q_OS_WIN
  segments.replace(u'\\', u'/');  // a separator there as well
#endif
  if (segments.split(u'/').contains(QStringLiteral("..")))
    return false;

  place.UrlPath = path;
#ifdef Q_OS_WIN
  place.Local = authority.toUpper() + u':' + path;
#else
  place.Local = path;
#endif
  return true;
}
