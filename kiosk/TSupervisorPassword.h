// The supervisor's password against the hash of the supervisor's file: libcrypt's crypt_rn, the
// result compared in constant time, and the typed password's memory cleared afterwards; and the
// wait after wrong tries, which doubles with each one. Relies on Qt Core and libcrypt.
#pragma once

#include <QByteArray>
#include <QString>

class TSupervisorPassword {
 public:
  static constexpr int kFirstWaitSeconds = 1;
  static constexpr int kLongestWaitSeconds = 60;

  // Whether `typed` is the password of `hash`; `typed` is overwritten and emptied either way. A
  // hash libcrypt cannot use matches nothing.
  static bool Matches(const QByteArray& hash, QString& typed);
  // The wait before the next try after `wrongTries` wrong ones in a row: none, then 1 s, doubling
  // up to the longest.
  static int WaitSeconds(int wrongTries);
};
