// An unprivileged system account for runs that keep Chromium's sandbox, which refuses to run as
// root. The tests run as root (CI does) and create the account when it is missing; the account
// gets the run's working folder and a copy of the X display's cookie.
#pragma once

#include <sys/types.h>

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

class UnprivilegedUser {
 public:
  explicit UnprivilegedUser(const QString& name) : FName(name) {}

  // Looks the account up, creating it first (useradd -r -m) when it is missing.
  bool ensure();
  QString errorString() const { return FError; }
  QString name() const { return FName; }
  QString home() const { return FHome; }

  // "runuser -u <name> --", to be followed by the program and its arguments.
  QStringList launcher() const;
  // Hands `folder` (a run's working folder) to the account and lets it pass the folders above.
  bool take(const QString& folder);
  // Sets HOME in `environment` to the account's home and, when the X display needs a cookie,
  // XAUTHORITY to a copy in `folder` that the account can read.
  bool environmentFor(const QString& folder, QProcessEnvironment* environment);

 private:
  bool lookUp();

  QString FName;
  QString FHome;
  uid_t FUid = 0;
  gid_t FGid = 0;
  QString FError;
};
