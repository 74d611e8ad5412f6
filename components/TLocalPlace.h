#pragma once

#include <QString>

// Where an address of the `local` scheme points: its file system path, worked out from the text
// alone (nothing here touches the file system), so it can be checked on any input.
//
// The host names a drive and the path a place on it. On Windows local://c/dir/name.txt is
// C:\dir\name.txt. Linux has a single file tree and no drives, so any one-letter host (a to z,
// any case) names the root "/": local://c/dir/name.txt is /dir/name.txt, and addresses written
// for Windows keep working. Any other host (a server name, an empty host, user info or a port)
// would be a network share on Windows; it is not guessed at.
//
// Everything from the first "?" or "#" on is dropped, then percent-escapes are decoded as UTF-8.
// Refused: an invalid escape ("%zz", a lone "%"), a NUL byte, bytes that are not UTF-8, a ".."
// segment (refused rather than normalised: the engine already resolves plain dot segments, so
// one that arrives here was escaped on purpose), and a path longer than the system's path limit.
class TLocalPlace {
 public:
  // False when the address names no place that may be served; place is left as it was then.
  static bool Resolve(const QString& address, TLocalPlace& place);

  QString Local;    // the file system path
  QString UrlPath;  // the decoded address path, "/" separated, starting with "/"
};
