#include "TJournal.h"

#include <sys/stat.h>
#include <sys/uio.h>

// The entry's place in Quessel's source says nothing to an admin.
#define SD_JOURNAL_SUPPRESS_LOCATION
#include <systemd/sd-journal.h>

#include <QRegularExpression>

namespace {

// The journal's rule for a field's name, less the prefix ours get: at most 64 characters in all.
bool IsFieldName(const QByteArray& name) {
  static const QRegularExpression valid(QStringLiteral("^[A-Z0-9_]{1,56}$"));
  return valid.match(QString::fromLatin1(name)).hasMatch() && name != "EVENT";
}

}  // namespace

int TJournal::ListenIfThere() {
  struct stat info {};
  if (::stat(kSocket, &info) != 0 || !S_ISSOCK(info.st_mode)) return 0;
  return TEventLog::Listen([](const QByteArray& name, const QString& line, const TEventLog::Fields& fields) {
    Send(Entry(name, line, fields));
  });
}

int TJournal::Priority(const QByteArray& name) {
  for (const QByteArray& word : name.split('-'))
    if (word == "refused" || word == "failed" || word == "crashed" || word == "unreachable") return kWarning;
  return kInfo;
}

std::vector<QByteArray> TJournal::Entry(const QByteArray& name, const QString& line, const TEventLog::Fields& fields) {
  std::vector<QByteArray> entry{"MESSAGE=Quessel: " + line.toUtf8(), "QUESSEL_EVENT=" + name,
                                "PRIORITY=" + QByteArray::number(Priority(name)), "SYSLOG_IDENTIFIER=quessel"};
  for (const auto& [field, value] : fields)
    if (IsFieldName(field)) entry.push_back("QUESSEL_" + field + '=' + value.toUtf8());
  return entry;
}

void TJournal::Send(const std::vector<QByteArray>& entry) {
  std::vector<iovec> parts;
  parts.reserve(entry.size());
  // sd_journal_sendv writes a value with a newline in the binary-safe form itself.
  for (const QByteArray& part : entry) parts.push_back({const_cast<char*>(part.constData()), size_t(part.size())});
  // No journal there (libsystemd says nothing then) or one that has gone: the entry is lost.
  sd_journal_sendv(parts.data(), int(parts.size()));
}
