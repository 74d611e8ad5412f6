// The lock-down switches of the command line (--quessel-lockdown, --quessel-allowed-hosts=…,
// --quessel-allowed-permissions=…, --quessel-upload-folder=…, --quessel-download-limit=…), read once by the entry routine before the engine starts.
// Relies on Qt Core and the switch table's names; what the switches then close is the window's business.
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
  // The one folder whose files pages may be given, as an absolute path; empty: file choosing is
  // refused.
  QString UploadFolder;
  // Bytes that the downloads folder may hold in all.
  static constexpr qint64 kDefaultDownloadLimit = qint64(1) << 30;
  qint64 DownloadLimit = kDefaultDownloadLimit;

  // Reads the switches among the program's arguments (argv[0] excluded); false with `error`
  // saying, in one line, what is wrong. Other arguments are left alone.
  static bool Parse(const QStringList& arguments, TLockdownOptions& options, QString& error);
  // The permission bit of a name (camera, microphone, …); 0 for a name that is none.
  static uint32_t PermissionBit(const QString& name);
  // The names PermissionBit knows, for messages.
  static QStringList PermissionNames();
  // A host as the switch takes it, normalised; empty (and why in `error`) when it is not one.
  static QString NormalHost(const QString& text, QString& error);
  // A size as the download limit takes it: a whole number of bytes, or of KiB, MiB or GiB with
  // the ending K, M or G; 0 (and why in `error`) when it is none or zero.
  static qint64 ParseSize(const QString& text, QString& error);
};
