// The kiosk proof's switches (--quessel-proof-key=FILE, --quessel-proof-hosts=…), read once by
// the entry routine before the engine starts, and the key they name: the file's bytes and the
// key id in FILE.id beside it, each read only when it is a plain file of bounded size. Relies on Qt Core and the host check of TLockdownOptions; the key
// stays in this process and is never written anywhere.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class TProofOptions {
 public:
  // A key shorter than this is refused: it could be guessed.
  static constexpr int kMinKeyBytes = 16;
  // Files larger than these are refused unread: a key file or an id file gone wrong.
  static constexpr int kMaxKeyBytes = 4096;
  static constexpr int kMaxKeyIdFileBytes = 256;

  // The key file as named on the command line; empty: no proof is sent.
  QString KeyFile;
  QByteArray Key;
  QString KeyId;
  // Hosts besides the portal's whose requests carry the proof; normalised as the allowed hosts
  // are ("*.name" also stands for every sub-domain of name).
  QStringList Hosts;

  bool Enabled() const { return !Key.isEmpty(); }

  // Reads the switches among the program's arguments (argv[0] excluded) and loads the key; false
  // with `error` saying, in one line naming the file, what is wrong. Other arguments are left
  // alone.
  static bool Parse(const QStringList& arguments, TProofOptions& options, QString& error);
  // Loads the key from `file` and its id from `file`.id; an empty string, or what is wrong.
  static QString LoadKey(const QString& file, QByteArray& key, QString& keyId);
  // A key id may hold only these characters: A-Z a-z 0-9 . _ -
  static bool IsValidKeyId(const QString& keyId);
};
