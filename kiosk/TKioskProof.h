// The kiosk proof: the `Quessel-Proof` header that tells the portal a request comes from this
// locked-down kiosk, made fresh for every request to the portal's host and the listed proof
// hosts. Built from the key and settings the start-up read (app/TProofOptions,
// app/TLockdownOptions); the key never leaves this object, only MACs made with it do.
// docs/kiosk-proof.md defines the header and how a portal checks it.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "app/TLockdownOptions.h"

class QUrl;

class TKioskProof {
 public:
  static constexpr const char* kHeaderName = "Quessel-Proof";

  // hosts: where the proof goes besides portalHost, normalised ("*.name": every sub-domain).
  TKioskProof(QByteArray key, QString keyId, const QString& portalHost, QStringList hosts,
              const TLockdownOptions& lockdown);
  ~TKioskProof();
  TKioskProof(const TKioskProof&) = delete;
  TKioskProof& operator=(const TKioskProof&) = delete;

  // Whether requests to url carry the proof: http(s) to the portal's host or a proof host.
  bool Covers(const QUrl& url) const;
  // The header's value for a request sent now, with a fresh nonce.
  QByteArray Header(const QByteArray& method, const QUrl& url) const;
  // The header's value for a request at unixSeconds with these nonce bytes (16 of them).
  QByteArray Header(const QByteArray& method, const QUrl& url, qint64 unixSeconds,
                    const QByteArray& nonce) const;
  const QString& KeyId() const { return FKeyId; }
  // cfg: the digest of the lock-down's canonical text.
  const QByteArray& Config() const { return FConfig; }

  // The effective lock-down settings as one canonical text (what `cfg` is the digest of).
  static QByteArray ConfigText(const TLockdownOptions& lockdown, const QString& portalHost);
  // base64url of SHA-256, without padding.
  static QByteArray ConfigDigest(const QByteArray& text);
  // The address as the request goes out: fully encoded, without a fragment.
  static QByteArray AddressAsSent(const QUrl& url);

 private:
  QByteArray FKey;
  QString FKeyId;
  QStringList FHosts;
  QByteArray FConfig;
};
