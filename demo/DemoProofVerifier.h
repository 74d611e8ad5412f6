// The demo portal's check of the `Quessel-Proof` header, written the way any portal would write
// it from docs/kiosk-proof.md alone: known key id, time within the window, MAC equal in constant
// time, nonce not seen within the window, settings digest accepted. Relies on Qt Core and the
// standard library only.
#pragma once

#include <deque>
#include <utility>

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>

class DemoProofVerifier {
 public:
  static constexpr qint64 kWindowSeconds = 60;

  enum class Outcome { Valid, Missing, Malformed, UnknownKey, Clock, BadMac, Replay, Settings };
  struct Result {
    Outcome outcome = Outcome::Missing;
    QString keyId;
    // Whether the settings digest is that of a kiosk without lock-down.
    bool lockdownOff = false;
    bool valid() const { return outcome == Outcome::Valid; }
    // One short sentence for pages and logs.
    QString text() const;
  };

  // portalHost: the host whose lock-down-off settings digest the verifier tells apart.
  explicit DemoProofVerifier(const QString& portalHost);

  void addKey(const QString& keyId, const QByteArray& key) { FKeys.insert(keyId, key); }
  // Reads a key file and its id from FILE.id; false with `error` saying what is wrong.
  bool addKeyFile(const QString& file, QString& error);
  bool hasKeys() const { return !FKeys.isEmpty(); }
  // Only these settings digests pass; none given: any does (and is shown as on or off).
  void acceptConfig(const QByteArray& digest) { FAccepted.insert(digest); }

  // Checks the header of a request for `url` (scheme, host as in the Host header, path and
  // query as in the request line) at unix time `now`; a valid proof's nonce is remembered.
  // The method may come in any case; the proof signs it in capitals.
  Result verify(const QByteArray& method, const QByteArray& url, const QByteArray& header, qint64 now);

  // The nonces remembered now, and how many remembered nonces forgetting has looked at in all
  // (each once when it goes, and one more per request at most); for tests.
  qsizetype rememberedNonces() const { return FSeen.size(); }
  qint64 nonceLooks() const { return FNonceLooks; }

  // The settings digest of a kiosk for portalHost without lock-down.
  static QByteArray lockdownOffDigest(const QString& portalHost);

 private:
  QHash<QString, QByteArray> FKeys;
  QSet<QByteArray> FAccepted;
  QByteArray FOffDigest;
  // Drops the nonces whose time is over, oldest first, stopping at the first one still kept.
  void forgetExpired(qint64 now);

  // Nonces of valid proofs, and the same in the order they came with the time each may be
  // forgotten: twice the window after it was seen, by which time its proof fails the clock.
  QSet<QByteArray> FSeen;
  std::deque<std::pair<qint64, QByteArray>> FExpiry;
  qint64 FNonceLooks = 0;
};
