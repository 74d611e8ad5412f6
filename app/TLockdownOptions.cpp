#include "TLockdownOptions.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <limits>

#include "TSwitchTable.h"
#include "cef_types.h"

namespace {

const QString kLockdown = TSwitchTable::Name(TSwitch::Lockdown);
const QString kHosts = TSwitchTable::Name(TSwitch::AllowedHosts) + u'=';
const QString kPermissions = TSwitchTable::Name(TSwitch::AllowedPermissions) + u'=';
const QString kUploadFolder = TSwitchTable::Name(TSwitch::UploadFolder) + u'=';
const QString kDownloadLimit = TSwitchTable::Name(TSwitch::DownloadLimit) + u'=';

struct Permission {
  const char* name;
  uint32_t bit;
};

constexpr Permission kPermissionNames[] = {
    {"camera", CEF_PERMISSION_TYPE_CAMERA_STREAM},
    {"microphone", CEF_PERMISSION_TYPE_MIC_STREAM},
    {"geolocation", CEF_PERMISSION_TYPE_GEOLOCATION},
    {"notifications", CEF_PERMISSION_TYPE_NOTIFICATIONS},
    {"screen-capture", CEF_PERMISSION_TYPE_SCREEN_CAPTURE},
    {"pointer-lock", CEF_PERMISSION_TYPE_POINTER_LOCK},
    {"clipboard", CEF_PERMISSION_TYPE_CLIPBOARD},
    {"local-fonts", CEF_PERMISSION_TYPE_LOCAL_FONTS},
};

}  // namespace

uint32_t TLockdownOptions::PermissionBit(const QString& name) {
  for (const Permission& p : kPermissionNames)
    if (name == QLatin1String(p.name)) return p.bit;
  return 0;
}

QStringList TLockdownOptions::PermissionNames() {
  QStringList names;
  for (const Permission& p : kPermissionNames) names << QString::fromLatin1(p.name);
  return names;
}

QString TLockdownOptions::NormalHost(const QString& text, QString& error) {
  QString host = text.trimmed();
  if (host.isEmpty()) {
    error = QStringLiteral("an empty host");
    return {};
  }
  for (const QChar c : {u':', u'/', u'\\', u'?', u'#', u'@'}) {
    if (host.contains(c)) {
      error = QStringLiteral("'%1' is not a host name (no scheme, port or path, just the name)").arg(text);
      return {};
    }
  }
  QString wildcard;
  if (host.startsWith(u"*.")) {
    wildcard = QStringLiteral("*.");
    host = host.mid(2);
  }
  // International names are compared in their ASCII form, as URLs carry them.
  const QString ascii = QString::fromLatin1(QUrl::toAce(host)).toLower();
  static const QRegularExpression label(QStringLiteral("^[a-z0-9_]([a-z0-9_-]*[a-z0-9_])?$"));
  const QStringList labels = ascii.split(u'.');
  bool valid = !ascii.isEmpty() && ascii.size() <= 253;
  for (const QString& l : labels) valid = valid && l.size() <= 63 && label.match(l).hasMatch();
  if (!valid) {
    error = QStringLiteral("'%1' is not a valid host name").arg(text);
    return {};
  }
  return wildcard + ascii;
}

qint64 TLockdownOptions::ParseSize(const QString& text, QString& error) {
  static const QRegularExpression size(QStringLiteral("^\\s*([0-9]{1,19})\\s*([KMG]?)\\s*$"),
                                       QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch match = size.match(text);
  bool ok = false;
  const qint64 number = match.hasMatch() ? match.captured(1).toLongLong(&ok) : 0;
  const QString unit = match.captured(2).toUpper();
  const int shift = unit == u"K" ? 10 : unit == u"M" ? 20 : unit == u"G" ? 30 : 0;
  if (!ok || number <= 0 || number > (std::numeric_limits<qint64>::max() >> shift)) {
    error = QStringLiteral("'%1' is not a size: expected a whole number of bytes above 0, or of "
                           "KiB, MiB or GiB with K, M or G after it")
                .arg(text);
    return 0;
  }
  return number << shift;
}

bool TLockdownOptions::Parse(const QStringList& arguments, TLockdownOptions& options,
                             QString& error) {
  for (const QString& argument : arguments) {
    if (argument == QLatin1String("--")) break;
    if (argument == kLockdown) {
      options.Enabled = true;
    } else if (argument.startsWith(kLockdown + u'=')) {
      error = QStringLiteral("%1 takes no value").arg(kLockdown);
      return false;
    } else if (argument.startsWith(kHosts)) {
      for (const QString& item : argument.mid(kHosts.size()).split(u',')) {
        QString why;
        const QString host = NormalHost(item, why);
        if (host.isEmpty()) {
          error = QStringLiteral("%1: %2").arg(kHosts.chopped(1), why);
          return false;
        }
        if (!options.AllowedHosts.contains(host)) options.AllowedHosts << host;
      }
    } else if (argument.startsWith(kPermissions)) {
      const QString list = argument.mid(kPermissions.size());
      if (list.trimmed().isEmpty()) continue;  // none
      for (const QString& item : list.split(u',')) {
        const uint32_t bit = PermissionBit(item.trimmed());
        if (!bit) {
          error = QStringLiteral("%1: unknown permission '%2' (known: %3)")
                      .arg(kPermissions.chopped(1), item.trimmed(), PermissionNames().join(QStringLiteral(", ")));
          return false;
        }
        options.AllowedPermissions |= bit;
      }
    } else if (argument.startsWith(kUploadFolder)) {
      const QString folder = argument.mid(kUploadFolder.size());
      const QFileInfo info(folder);
      if (folder.isEmpty() || !info.exists()) {
        error = QStringLiteral("%1: the folder '%2' does not exist").arg(kUploadFolder.chopped(1), folder);
        return false;
      }
      if (!info.isDir() || !info.isReadable() || !info.isExecutable()) {
        error = QStringLiteral("%1: '%2' is not a folder this user can read").arg(kUploadFolder.chopped(1), folder);
        return false;
      }
      options.UploadFolder = QDir::cleanPath(info.absoluteFilePath());
    } else if (argument.startsWith(kDownloadLimit)) {
      QString why;
      const qint64 limit = ParseSize(argument.mid(kDownloadLimit.size()), why);
      if (limit <= 0) {
        error = QStringLiteral("%1: %2").arg(kDownloadLimit.chopped(1), why);
        return false;
      }
      options.DownloadLimit = limit;
    } else if (argument == kHosts.chopped(1) || argument == kPermissions.chopped(1) ||
               argument == kUploadFolder.chopped(1) || argument == kDownloadLimit.chopped(1)) {
      error = QStringLiteral("%1 needs a value: %1=NAME[,NAME…]").arg(argument);
      return false;
    }
  }
  return true;
}
