// The lock-down switches of the command line (--quessel-lockdown, --quessel-allowed-hosts=…,
// --quessel-allowed-permissions=…), read once by the entry routine before the engine starts.
// Relies on Qt Core only; what the switches then close is the window's business.
#pragma once

#include <cstdint>

#include <QString>
#include <QStringList>

class TLockdownOptions {
 public:
  bool Enabled = false;
  // Lower-case host names in ASCII form; "*.name" also stands for every sub-domain of name.
  QStringList AllowedHosts;
  // cef_permission_request_types_t bits.
  uint32_t AllowedPermissions = 0;

  // Reads the switches among the program's arguments (argv[0] excluded); false with `error`
  // saying, in one line, what is wrong. Other arguments are left alone.
  static bool Parse(const QStringList& arguments, TLockdownOptions& options, QString& error);
  // The permission bit of a name (camera, microphone, …); 0 for a name that is none.
  static uint32_t PermissionBit(const QString& name);
  // The names PermissionBit knows, for messages.
  static QStringList PermissionNames();
  // A host as the switch takes it, normalised; empty (and why in `error`) when it is not one.
  static QString NormalHost(const QString& text, QString& error);
};
