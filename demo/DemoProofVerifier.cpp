#include "DemoProofVerifier.h"

#include <QCryptographicHash>
#include <QFile>
#include <QList>
#include <QMessageAuthenticationCode>

namespace {

QByteArray fromBase64Url(const QByteArray& text, bool& ok) {
  const auto decoded = QByteArray::fromBase64Encoding(
      text, QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
  ok = bool(decoded) && !text.contains('=');
  return ok ? *decoded : QByteArray();
}

// Every byte is looked at whatever differs, so the time taken tells nothing about the MAC.
bool sameBytes(const QByteArray& a, const QByteArray& b) {
  if (a.size() != b.size()) return false;
  unsigned char difference = 0;
  for (qsizetype i = 0; i < a.size(); ++i) difference |= static_cast<unsigned char>(a[i] ^ b[i]);
  return difference == 0;
}

}  // namespace

QString DemoProofVerifier::Result::text() const {
  switch (outcome) {
    case Outcome::Valid:
      return QStringLiteral("Verified Quessel kiosk (key id %1, lock-down %2)")
          .arg(keyId, lockdownOff ? QStringLiteral("off") : QStringLiteral("on"));
    case Outcome::Missing: return QStringLiteral("No kiosk proof: not a Quessel kiosk");
    case Outcome::Malformed: return QStringLiteral("The kiosk proof is malformed");
    case Outcome::UnknownKey: return QStringLiteral("The kiosk proof's key id %1 is not known here").arg(keyId);
    case Outcome::Clock:
      return QStringLiteral("The kiosk proof's time is more than %1 s off: check the kiosk's clock")
          .arg(kWindowSeconds);
    case Outcome::BadMac: return QStringLiteral("The kiosk proof does not match this request");
    case Outcome::Replay: return QStringLiteral("The kiosk proof was used before (a replay)");
    case Outcome::Settings: return QStringLiteral("The kiosk's lock-down settings are not accepted here");
  }
  return {};
}

DemoProofVerifier::DemoProofVerifier(const QString& portalHost) : FOffDigest(lockdownOffDigest(portalHost)) {}

QByteArray DemoProofVerifier::lockdownOffDigest(const QString& portalHost) {
  const QByteArray text = "quessel-cfg-v1\nportal-host=" + portalHost.toLower().toLatin1() + "\nlockdown=off\n";
  return QCryptographicHash::hash(text, QCryptographicHash::Sha256)
      .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

bool DemoProofVerifier::addKeyFile(const QString& file, QString& error) {
  QFile keyFile(file);
  QFile idFile(file + QStringLiteral(".id"));
  if (!keyFile.open(QIODevice::ReadOnly) || !idFile.open(QIODevice::ReadOnly)) {
    error = QStringLiteral("%1: %2").arg(keyFile.isOpen() ? idFile.fileName() : file,
                                         keyFile.isOpen() ? idFile.errorString() : keyFile.errorString());
    return false;
  }
  const QByteArray key = keyFile.readAll();
  const QString id = QString::fromUtf8(idFile.readAll()).trimmed();
  if (key.size() < 16 || id.isEmpty()) {
    error = QStringLiteral("%1: a key of at least 16 bytes and its id are needed").arg(file);
    return false;
  }
  addKey(id, key);
  return true;
}

DemoProofVerifier::Result DemoProofVerifier::verify(const QByteArray& method, const QByteArray& url,
                                                    const QByteArray& header, qint64 now) {
  Result result;
  if (header.isEmpty()) return result;
  result.outcome = Outcome::Malformed;
  QHash<QByteArray, QByteArray> fields;
  for (const QByteArray& part : header.split(';')) {
    const QByteArray field = part.trimmed();
    const qsizetype equals = field.indexOf('=');
    if (equals <= 0 || fields.contains(field.left(equals))) return result;
    fields.insert(field.left(equals), field.mid(equals + 1));
  }
  const QList<QByteArray> names{"v", "kid", "ts", "nonce", "cfg", "mac"};
  if (fields.size() != names.size() || fields.value("v") != "1") return result;
  for (const QByteArray& name : names)
    if (!fields.contains(name)) return result;
  bool number = false;
  const QByteArray tsText = fields.value("ts");
  const qint64 ts = tsText.toLongLong(&number);
  bool nonceOk = false;
  bool macOk = false;
  bool cfgOk = false;
  const QByteArray nonce = fields.value("nonce");
  const QByteArray cfg = fields.value("cfg");
  const QByteArray mac = fromBase64Url(fields.value("mac"), macOk);
  if (!number || tsText.startsWith('+') || fromBase64Url(nonce, nonceOk).size() != 16 || !nonceOk || !macOk ||
      fromBase64Url(cfg, cfgOk).size() != 32 || !cfgOk)
    return result;

  result.keyId = QString::fromLatin1(fields.value("kid"));
  const auto key = FKeys.constFind(result.keyId);
  if (key == FKeys.constEnd()) {
    result.outcome = Outcome::UnknownKey;
    return result;
  }
  if (ts < now - kWindowSeconds || ts > now + kWindowSeconds) {
    result.outcome = Outcome::Clock;
    return result;
  }
  const QByteArray message = "quessel-proof-v1\n" + method.toUpper() + '\n' + url + '\n' + tsText + '\n' + nonce + '\n' + cfg;
  if (!sameBytes(QMessageAuthenticationCode::hash(message, *key, QCryptographicHash::Sha256), mac)) {
    result.outcome = Outcome::BadMac;
    return result;
  }
  forgetExpired(now);
  if (FSeen.contains(nonce)) {
    result.outcome = Outcome::Replay;
    return result;
  }
  FSeen.insert(nonce);
  FExpiry.emplace_back(now + 2 * kWindowSeconds, nonce);
  result.lockdownOff = cfg == FOffDigest;
  if (!FAccepted.isEmpty() && !FAccepted.contains(cfg)) {
    result.outcome = Outcome::Settings;
    return result;
  }
  result.outcome = Outcome::Valid;
  return result;
}

void DemoProofVerifier::forgetExpired(qint64 now) {
  // A proof passes the clock until its time plus the window, at most twice the window after
  // it first came: a nonce forgotten later than that can never be replayed. Nonces come in the
  // order they are seen, so the oldest are at the front and nothing behind the first kept one
  // is looked at (a clock set back only keeps some a little longer).
  while (!FExpiry.empty()) {
    ++FNonceLooks;
    if (FExpiry.front().first >= now) break;
    FSeen.remove(FExpiry.front().second);
    FExpiry.pop_front();
  }
}
