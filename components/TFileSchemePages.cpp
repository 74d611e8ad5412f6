#include "TFileSchemePages.h"

#include <QStringList>
#include <QUrl>

namespace {

// How much of a refused address the not-found page repeats.
constexpr qsizetype kShownUrlChars = 200;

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

QString TFileSchemePages::Listing(const QString& urlPath, const QList<TEntry>& entries) {
  const QStringList segments = urlPath.split(u'/', Qt::SkipEmptyParts);
  const QString shown = segments.isEmpty() ? QStringLiteral("/") : u'/' + segments.join(u'/') + u'/';
  QString rows;
  if (!segments.isEmpty()) {
    const QString parent = HrefFor(segments.mid(0, segments.size() - 1)) + u'/';
    rows += QStringLiteral("<tr><td><a href=\"%1\">Parent folder</a></td><td></td><td></td></tr>\n")
                .arg(parent.toHtmlEscaped());
  }
  for (const TEntry& entry : entries) {
    QString href = HrefFor(segments + QStringList{entry.Name});
    if (entry.Folder)
      href += u'/';
    rows += QStringLiteral("<tr><td><a href=\"%1\">%2</a></td><td class=\"size\">%3</td>"
                           "<td>%4</td></tr>\n")
                .arg(href.toHtmlEscaped(),
                     (entry.Folder ? entry.Name + u'/' : entry.Name).toHtmlEscaped(),
                     entry.Folder ? QStringLiteral("folder") : QString::number(entry.Size),
                     entry.Modified.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
  }

  const QString title = QStringLiteral("Index of %1").arg(shown.toHtmlEscaped());
  return Page(title, QStringLiteral("<h1>%1</h1>\n<table>\n<tr><th>Name</th><th>Size</th>"
                                    "<th>Last modified</th></tr>\n%2</table>\n")
                         .arg(title, rows));
}

QString TFileSchemePages::NotFound(const QString& url) {
  QString shown = url.left(kShownUrlChars);
  if (url.size() > kShownUrlChars)
    shown += QStringLiteral("...");
  return Page(QStringLiteral("404 Not found"),
              QStringLiteral("<h1>404 Not found</h1>\n<p>There is no file or folder that can "
                             "be read at <code>%1</code>.</p>\n")
                  .arg(shown.toHtmlEscaped()));
}
