// The one list of Quessel's own command-line switches: each one's name, the value it takes, the
// kiosk session's setting (session.conf) that passes it and what it does. The options classes
// take their names from here, `--help` prints it, and a `--quessel-…` argument that is not in it
// ends the start. Relies on Qt Core only.
#pragma once

#include <span>

#include <QString>
#include <QStringList>

// Quessel's switches, in the table's order.
enum class TSwitch {
  Help,
  Version,
  CheckSettings,
  IdleReset,
  Zoom,
  Screen,
  CleanStart,
  KeepOpen,
  Lockdown,
  AllowedHosts,
  AllowedPermissions,
  UploadFolder,
  DownloadLimit,
  OnScreenKeyboard,
  KeyboardLayouts,
  ProofKey,
  ProofHosts,
  MetricsFolder,
  PortalHttps,
  Supervisor,
  SupervisorKeys,
  // Not a switch: how many there are.
  Count,
};

struct TSwitchEntry {
  TSwitch id;
  const char* name;
  // What the value after `=` is, as the help names it; nullptr: the switch takes none.
  const char* value;
  // The session.conf name whose value the kiosk session turns into this switch; nullptr: none.
  const char* setting;
  const char* meaning;
};

class TSwitchTable {
 public:
  // Every argument that starts so is meant for Quessel.
  static constexpr const char* kPrefix = "--quessel-";
  // The short form of --help.
  static constexpr const char* kShortHelp = "-h";

  static std::span<const TSwitchEntry> Entries();
  static const TSwitchEntry& Entry(TSwitch id);
  static QString Name(TSwitch id) { return QString::fromLatin1(Entry(id).name); }

  // The known `--quessel-…` switch closest to `name` (one that starts with it, else the fewest
  // letters typed, left out, added or swapped).
  static QString Nearest(const QString& name);
  // The one line for the first `--quessel-…` argument this table does not have (before a `--`),
  // without the "Quessel: " start; empty when there is none. Other arguments are Chromium's.
  static QString UnknownSwitch(const QStringList& arguments);
  // A user's `--help` or `-h` (never an engine sub-process's command line, which has --type=).
  static bool IsHelpRequest(const QStringList& arguments);
  // The help: usage, then each switch with its value, session setting and meaning.
  static QString Help();
};
