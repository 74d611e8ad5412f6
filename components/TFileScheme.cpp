#include "TFileScheme.h"

#include "TFileSchemePages.h"
#include "TLocalPlace.h"

#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>

#include <algorithm>
#include <cstring>

#ifdef Q_OS_UNIX
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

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
  TLocalPlace place;
  if (TLocalPlace::Resolve(url, place) && ServeFile(place.Local, place.UrlPath))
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
  QList<TFileSchemePages::TEntry> listed;
#ifdef Q_OS_UNIX
  // Names need read permission and sizes and times need search permission; QDir would just
  // list nothing.
  const QByteArray native = QFile::encodeName(path);
  if (::access(native.constData(), R_OK | X_OK) != 0)
    return false;
  // Read here rather than through QDir: from Qt 6.8 on, QDir's listing ends at the first name
  // that is not UTF-8, losing every entry after it. Such names are left out, as older Qt did (no
  // address can name them); all the others are listed.
  DIR* folder = ::opendir(native.constData());
  if (!folder)
    return false;
  const QDir dir(path);
  while (const dirent* e = ::readdir(folder)) {
    const QByteArrayView name(e->d_name, qsizetype(std::strlen(e->d_name)));
    if (name == "." || name == ".." || !name.isValidUtf8())
      continue;
    const QString decoded = QString::fromUtf8(name);
    const QFileInfo entry(dir.filePath(decoded));
    listed.append({decoded, entry.isDir(), entry.size(), entry.lastModified()});
  }
  ::closedir(folder);
  // Folders first, then by name ignoring case; names equal but for case in a fixed order.
  std::sort(listed.begin(), listed.end(),
            [](const TFileSchemePages::TEntry& a, const TFileSchemePages::TEntry& b) {
              if (a.Folder != b.Folder)
                return a.Folder;
              const int byName = a.Name.compare(b.Name, Qt::CaseInsensitive);
              return byName != 0 ? byName < 0 : a.Name < b.Name;
            });
#else
  if (!QFileInfo(path).isReadable())
    return false;
  const QDir dir(path);
  if (!dir.isReadable())
    return false;
  const QFileInfoList entries =
      dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                        QDir::DirsFirst | QDir::Name | QDir::IgnoreCase);
  listed.reserve(entries.size());
  for (const QFileInfo& entry : entries)
    listed.append({entry.fileName(), entry.isDir(), entry.size(), entry.lastModified()});
#endif
  FStatus = 200;
  FStatusText = QStringLiteral("OK");
  ServePage(TFileSchemePages::Listing(urlPath, listed));
  return true;
}

void TFileScheme::ServeNotFound(const QString& url) {
  FStatus = 404;
  FStatusText = QStringLiteral("Not found");
  ServePage(TFileSchemePages::NotFound(url));
}

void TFileScheme::ServePage(const QString& html) {
  FFile.reset();
  FFileLeft = 0;
  FMimeType = QStringLiteral("text/html");
  FPage = html.toUtf8();
  FPageOffset = 0;
}
