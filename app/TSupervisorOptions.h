// The supervisor's switches (--quessel-supervisor=FILE, --quessel-supervisor-keys=KEYS), read once
// by the entry routine before the engine starts, and the password hash FILE holds: one line as
// mkpasswd writes it, read only when FILE is a plain file of bounded size that other users can
// neither read nor change, and kept only when libcrypt checks its method. Relies on Qt Core and
// Gui (the chord's parse) and on libcrypt; the hash stays in this process.
#pragma once

#include <QByteArray>
#include <QKeySequence>
#include <QString>
#include <QStringList>

class TSupervisorOptions {
 public:
  // A hash line is well under this; a larger file is refused unread.
  static constexpr int kMaxFileBytes = 1024;

  // The file as named on the command line; empty: no supervisor, the chord does nothing.
  QString File;
  QByteArray Hash;
  // The chord that opens the supervisor's panel.
  QKeySequence Keys = DefaultKeys();

  bool Enabled() const { return !Hash.isEmpty(); }
  static QKeySequence DefaultKeys() { return QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_S); }

  // Reads the switches among the program's arguments (argv[0] excluded) and loads the hash; false
  // with `error` saying in one line what is wrong (naming the file, never its content).
  static bool Parse(const QStringList& arguments, TSupervisorOptions& options, QString& error);
  // Loads the hash from `file`; an empty string, or what is wrong, starting with the file's name.
  static QString LoadHash(const QString& file, QByteArray& hash);
  // Why libcrypt would not check a password against `hash`; empty when it would.
  static QString HashProblem(const QByteArray& hash);
};
