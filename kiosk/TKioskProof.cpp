#include "TKioskProof.h"

#include <algorithm>

#include <QCryptographicHash>
#include <QDateTime>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QUrl>

namespace {

constexpr int kNonceBytes = 16;

QByteArray base64Url(const QByteArray& bytes) {
  return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

bool hostMatches(const QString& host, const QString& pattern) {
  if (pattern.startsWith(u"*.")) {
    const QString base = pattern.mid(2);
    return host == base || host.endsWith(u'.' + base);
  }
  return host == pattern;
}

}  // namespace

TKioskProof::TKioskProof(QByteArray key, QString keyId, const QString& portalHost, QStringList hosts,
                         const TLockdownOptions& lockdown)
    : FKey(std::move(key)),
      FKeyId(std::move(keyId)),
      FHosts(std::move(hosts)),
      FConfig(ConfigDigest(ConfigText(lockdown, portalHost))) {
  FHosts.prepend(portalHost.toLower());
}

TKioskProof::~TKioskProof() { FKey.fill('\0'); }

bool TKioskProof::Covers(const QUrl& url) const {
  const QString scheme = url.scheme().toLower();
  if (scheme != u"http" && scheme != u"https") return false;
  const QString host = QString::fromLatin1(QUrl::toAce(url.host())).toLower();
  return std::any_of(FHosts.cbegin(), FHosts.cend(),
                     [&host](const QString& pattern) { return hostMatches(host, pattern); });
}

QByteArray TKioskProof::Header(const QByteArray& method, const QUrl& url) const {
  QByteArray nonce(kNonceBytes, '\0');
  QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(nonce.data()), kNonceBytes / 4);
  return Header(method, url, QDateTime::currentSecsSinceEpoch(), nonce);
}

QByteArray TKioskProof::Header(const QByteArray& method, const QUrl& url, qint64 unixSeconds,
                               const QByteArray& nonce) const {
  const QByteArray ts = QByteArray::number(unixSeconds);
  const QByteArray nonceText = base64Url(nonce);
  const QByteArray message = "quessel-proof-v1\n" + method.toUpper() + '\n' + AddressAsSent(url) + '\n' +
                             ts + '\n' + nonceText + '\n' + FConfig;
  const QByteArray mac = QMessageAuthenticationCode::hash(message, FKey, QCryptographicHash::Sha256);
  return "v=1; kid=" + FKeyId.toLatin1() + "; ts=" + ts + "; nonce=" + nonceText + "; cfg=" + FConfig +
         "; mac=" + base64Url(mac);
}

QByteArray TKioskProof::ConfigText(const TLockdownOptions& lockdown, const QString& portalHost) {
  QByteArray text = "quessel-cfg-v1\nportal-host=" + portalHost.toLower().toLatin1() + '\n';
  if (!lockdown.Enabled) return text + "lockdown=off\n";
  QStringList hosts = lockdown.AllowedHosts;
  hosts.sort();
  QStringList permissions;
  for (const QString& name : TLockdownOptions::PermissionNames())
    if (lockdown.AllowedPermissions & TLockdownOptions::PermissionBit(name)) permissions << name;
  permissions.sort();
  text += "lockdown=on\n";
  text += "allowed-hosts=" + hosts.join(u',').toLatin1() + '\n';
  text += "allowed-permissions=" + permissions.join(u',').toLatin1() + '\n';
  text += QByteArray("file-choosing=") + (lockdown.UploadFolder.isEmpty() ? "refused" : "folder") + '\n';
  text += "download-limit=" + QByteArray::number(lockdown.DownloadLimit) + '\n';
  return text;
}

QByteArray TKioskProof::ConfigDigest(const QByteArray& text) {
  return base64Url(QCryptographicHash::hash(text, QCryptographicHash::Sha256));
}

QByteArray TKioskProof::AddressAsSent(const QUrl& url) {
  return url.adjusted(QUrl::RemoveFragment).toEncoded();
}
