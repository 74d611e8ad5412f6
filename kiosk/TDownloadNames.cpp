#include "TDownloadNames.h"

#include <QSet>

namespace {

// What Chromium writes into until a download completes: "<name>.crdownload"; Qt WebEngine names
// the same file "<name>.download".
constexpr const char* kPartialEndings[] = {".crdownload", ".download"};

}  // namespace

QStringList TDownloadNames::FilesOf(const QString& name) {
  QStringList files{name};
  for (const char* ending : kPartialEndings) files << name + QLatin1String(ending);
  return files;
}

QString TDownloadNames::Numbered(const QString& name, int n) {
  if (n == 0) return name;
  // A leading dot starts no ending: SafeFileName gives no such names, but the rule stays plain.
  const int dot = name.lastIndexOf(u'.');
  const QString stem = dot > 0 ? name.left(dot) : name;
  const QString ending = dot > 0 ? name.mid(dot) : QString();
  return QStringLiteral("%1 (%2)%3").arg(stem).arg(n).arg(ending);
}

QString TDownloadNames::Choose(const QString& name, const QStringList& held,
                               const std::function<bool(const QString&)>& onDisk) {
  if (name.isEmpty()) return {};
  QSet<QString> busy;
  for (const QString& other : held)
    for (const QString& file : FilesOf(other)) busy.insert(file);
  for (int n = 0; n <= kTries; ++n) {
    const QString candidate = Numbered(name, n);
    bool taken = false;
    for (const QString& file : FilesOf(candidate)) taken = taken || busy.contains(file) || onDisk(file);
    if (!taken) return candidate;
  }
  return {};
}
