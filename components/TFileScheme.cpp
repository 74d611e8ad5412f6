#include "TFileScheme.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QStringDecoder>
#include <QUrl>

#include <cstring>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// The system's path limit (PATH_MAX less its terminating NUL); a longer path names nothing.
constexpr qsizetype kMaxPathBytes = 4095;
// Every path byte escaped as "%XX", plus scheme and host: anything longer cannot be served.
constexpr qsizetype kMaxUrlChars = 3 * kMaxPathBytes + 64;
// How much of a refused address the not-found page repeats.
constexpr qsizetype kShownUrlChars = 200;

struct Place {
  QString local;    // the file system path
  QString urlPath;  // the decoded address path, "/" separated, starting with "/"
};

bool IsHex(QChar c) {
  return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// QUrl's tolerant parser would quietly re-escape a bad "%", so check before it sees the text.
bool HasOnlyValidEscapes(QStringView s) {
  for (qsizetype i = 0; i < s.size(); ++i) {
    if (s[i] != u'%')
      continue;
    if (i + 2 >= s.size() || !IsHex(s[i + 1]) || !IsHex(s[i + 2]))
      return false;
    i += 2;
  }
  return true;
}

bool IsDriveHost(const QString& authority) {
  return authority.size() == 1 && authority[0].isLetter() && authority[0].unicode() < 0x80;
}

// The place an address names; false when it names none that may be served.
bool Resolve(const QString& address, Place& place) {
  qsizetype cut = address.size();
  for (QChar stop : {u'?', u'#'}) {
    const qsizetype at = address.indexOf(stop);
    if (at >= 0 && at < cut)
      cut = at;
  }
  const QString text = address.left(cut);
  if (text.size() > kMaxUrlChars || !HasOnlyValidEscapes(text))
    return false;

  const QUrl url(text, QUrl::TolerantMode);
  const QString authority = url.authority(QUrl::FullyEncoded);
  if (!url.isValid() || !IsDriveHost(authority))
    return false;

  const QByteArray bytes = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
  if (bytes.size() > kMaxPathBytes || bytes.contains('\0'))
    return false;
  QStringDecoder utf8(QStringDecoder::Utf8,
                      QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
  QString path = utf8.decode(bytes);
  if (utf8.hasError())
    return false;
  if (path.isEmpty())
    path = QStringLiteral("/");

  QString segments = path;
#ifdef Q_OS_WIN
  segments.replace(u'\\', u'/');  // a separator there as well
#endif
  if (segments.split(u'/').contains(QStringLiteral("..")))
    return false;

  place.urlPath = path;
#ifdef Q_OS_WIN
  place.local = authority.toUpper() + u':' + path;
#else
  place.local = path;
#endif
  return true;
}

// "/a b/c" → "/a%20b/c": an absolute link that keeps the page's drive host.
QString HrefFor(const QStringList& segments) {
  QString href;
  for (const QString& s : segments)
    href += u'/' + QString::fromLatin1(QUrl::toPercentEncoding(s));
  return href;
}

QString Page(const QString& title, const QString& body) {
  return QStringLiteral(
             "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%1</title>\n"
             "<style>body{font-family:sans-serif}td,th{padding:0 1em;text-align:left}"
             "td.size{text-align:right}</style></head>\n<body>\n%2</body></html>\n")
      .arg(title, body);
}

}  // namespace

TFileScheme::TFileScheme() = default;
TFileScheme::~TFileScheme() = default;

bool TFileScheme::ProcessRequest(CefRefPtr<CefRequest> request, CefRefPtr<CefCallback> callback) {
  Serve(request ? QString::fromStdU16String(request->GetURL()) : QString());
  // Everything is known already: the headers are ready now.
  if (callback)
    callback->Continue();
  return true;
}

void TFileScheme::GetResponseHeaders(CefRefPtr<CefResponse> response, int64_t& response_length,
                                     CefString& /*redirectUrl*/) {
  if (response) {
    response->SetStatus(FStatus);
    response->SetStatusText(FStatusText.toStdU16String());
    response->SetMimeType(FMimeType.toStdU16String());
  }
  response_length = FFile ? FFileLeft : (FStatus ? FPage.size() : -1);
}

bool TFileScheme::ReadResponse(void* data_out, int bytes_to_read, int& bytes_read,
                               CefRefPtr<CefCallback> /*callback*/) {
  bytes_read = 0;
  if (!data_out || bytes_to_read <= 0)
    return false;
  if (FFile) {
    const qint64 want = qMin<qint64>(bytes_to_read, FFileLeft);
    const qint64 got = want > 0 ? FFile->read(static_cast<char*>(data_out), want) : 0;
    if (got <= 0) {
      // The end, or the file shrank or failed under us: end the response either way.
      FFile.reset();
      FFileLeft = 0;
      return false;
    }
    FFileLeft -= got;
    bytes_read = static_cast<int>(got);
    return true;
  }
  const qsizetype left = FPage.size() - FPageOffset;
  if (left <= 0)
    return false;
  const qsizetype n = qMin<qsizetype>(bytes_to_read, left);
  std::memcpy(data_out, FPage.constData() + FPageOffset, static_cast<size_t>(n));
  FPageOffset += n;
  bytes_read = static_cast<int>(n);
  return true;
}

void TFileScheme::Cancel() {
  FFile.reset();
  FFileLeft = 0;
  FPage.clear();
  FPageOffset = 0;
}

void TFileScheme::Serve(const QString& url) {
  Place place;
  if (Resolve(url, place) && ServeFile(place.local, place.urlPath))
    return;
  ServeNotFound(url);
}

bool TFileScheme::ServeFile(const QString& path, const QString& urlPath) {
  auto file = std::make_unique<QFile>();
  qint64 size = 0;
#ifdef Q_OS_UNIX
  // stat first, so that nothing but a file or folder is ever opened (opening a device can act);
  // then open without blocking and check again what was opened, in case the name was swapped.
  const QByteArray native = QFile::encodeName(path);
  struct stat st {};
  if (::stat(native.constData(), &st) != 0)
    return false;
  if (S_ISDIR(st.st_mode))
    return ServeFolder(path, urlPath);
  if (!S_ISREG(st.st_mode))
    return false;
  const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0)
    return false;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
      !file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return false;
  }
  size = st.st_size;
#else
  const QFileInfo info(path);
  if (info.isDir())
    return ServeFolder(path, urlPath);
  if (!info.isFile())
    return false;
  file->setFileName(path);
  if (!file->open(QIODevice::ReadOnly))
    return false;
  size = file->size();
#endif

  // By name and by the first bytes; the database answers application/octet-stream when unsure.
  const QMimeType type = QMimeDatabase().mimeTypeForFileNameAndData(QFileInfo(path).fileName(),
                                                                    file.get());
  if (file->pos() != 0 && !file->seek(0))
    return false;

  FStatus = 200;
  FStatusText = QStringLiteral("OK");
  FMimeType = type.isValid() ? type.name() : QStringLiteral("application/octet-stream");
  FFile = std::move(file);
  FFileLeft = size;
  return true;
}

bool TFileScheme::ServeFolder(const QString& path, const QString& urlPath) {
#ifdef Q_OS_UNIX
  // Names need read permission and sizes and times need search permission; QDir would just
  // list nothing.
  if (::access(QFile::encodeName(path).constData(), R_OK | X_OK) != 0)
    return false;
#else
  if (!QFileInfo(path).isReadable())
    return false;
#endif
  const QDir dir(path);
  if (!dir.isReadable())
    return false;
  const QFileInfoList entries =
      dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                        QDir::DirsFirst | QDir::Name | QDir::IgnoreCase);

  const QStringList segments = urlPath.split(u'/', Qt::SkipEmptyParts);
  const QString shown = segments.isEmpty() ? QStringLiteral("/") : u'/' + segments.join(u'/') + u'/';
  QString rows;
  if (!segments.isEmpty()) {
    const QString parent = HrefFor(segments.mid(0, segments.size() - 1)) + u'/';
    rows += QStringLiteral("<tr><td><a href=\"%1\">Parent folder</a></td><td></td><td></td></tr>\n")
                .arg(parent.toHtmlEscaped());
  }
  for (const QFileInfo& entry : entries) {
    const bool folder = entry.isDir();
    const QString name = entry.fileName();
    QString href = HrefFor(segments + QStringList{name});
    if (folder)
      href += u'/';
    rows += QStringLiteral("<tr><td><a href=\"%1\">%2</a></td><td class=\"size\">%3</td>"
                           "<td>%4</td></tr>\n")
                .arg(href.toHtmlEscaped(),
                     (folder ? name + u'/' : name).toHtmlEscaped(),
                     folder ? QStringLiteral("folder") : QString::number(entry.size()),
                     entry.lastModified().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
  }

  const QString title = QStringLiteral("Index of %1").arg(shown.toHtmlEscaped());
  FStatus = 200;
  FStatusText = QStringLiteral("OK");
  ServePage(Page(title, QStringLiteral("<h1>%1</h1>\n<table>\n<tr><th>Name</th><th>Size</th>"
                                       "<th>Last modified</th></tr>\n%2</table>\n")
                            .arg(title, rows)));
  return true;
}

void TFileScheme::ServeNotFound(const QString& url) {
  QString shown = url.left(kShownUrlChars);
  if (url.size() > kShownUrlChars)
    shown += QStringLiteral("...");
  FStatus = 404;
  FStatusText = QStringLiteral("Not found");
  ServePage(Page(QStringLiteral("404 Not found"),
                 QStringLiteral("<h1>404 Not found</h1>\n<p>There is no file or folder that can "
                                "be read at <code>%1</code>.</p>\n")
                     .arg(shown.toHtmlEscaped())));
}

void TFileScheme::ServePage(const QString& html) {
  FFile.reset();
  FFileLeft = 0;
  FMimeType = QStringLiteral("text/html");
  FPage = html.toUtf8();
  FPageOffset = 0;
}
