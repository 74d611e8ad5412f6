// Fuzzes the `local` scheme: the address-to-path mapping, the handler serving a small folder tree
// of hostile names, and the listing page built from arbitrary names.
//
// Input: the first byte picks the mode, the rest is the text.
//   0: an address below the tree's root, served by the handler; the path may not leave the root.
//   1: any address at all, only mapped (serving it could read anything on this machine).
//   2: a listing page built from names: "<folder path>\0<name>\0<name>...".
// Every generated page must be well-formed, with each name escaped and each link reaching the
// entry it names.
#include <QDateTime>
#include <QDir>
#include <QStringList>
#include <QUrl>

#include <dirent.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "components/TFileScheme.h"
#include "components/TFileSchemePages.h"
#include "components/TLocalPlace.h"
#include "tests/support/SchemeRequestStandIns.h"

namespace {

[[noreturn]] void Fail(const char* what, const QString& detail) {
  std::fprintf(stderr, "local scheme invariant broken: %s\n  %s\n", what,
               detail.toUtf8().constData());
  std::abort();
}

#define CHECK(cond, detail) \
  do {                      \
    if (!(cond)) Fail(#cond, detail); \
  } while (0)

// The tree every run serves: names with control bytes, bytes that are not UTF-8, escapes, dots,
// quotes, markup, and the longest name the file system takes.
const std::vector<std::string> kFileNames{
    "plain.txt", std::string("ctl\x01\x1f\x7f", 6), "bad\xff\xfe\xc0", "100%", "%2e%2e", "...",
    "quote\"'`", "<script>alert(1)", "</title>", "&amp;&lt;", "sp ace #?;", "back\\slash",
    "\xc3\xbc\xe2\x82\xac\xf0\x9f\x98\x80", "nl\n\r\t", "%00", "-->", std::string(255, 'L')};
const std::vector<std::string> kFolderNames{"sub", "<b>folder", "%2F", "..a", "empty"};

std::string gRoot;  // the tree's root, as bytes

void MakeTree() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/quessel-fuzz-local.XXXXXX";
  if (!::mkdtemp(pattern.data())) {
    std::perror("mkdtemp");
    std::exit(1);
  }
  gRoot = pattern;
  auto write = [](const std::string& path, const std::string& body) {
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
      std::fwrite(body.data(), 1, body.size(), f);
      std::fclose(f);
    }
  };
  for (const std::string& folder : {gRoot, gRoot + "/sub", gRoot + "/sub/<b>folder"}) {
    ::mkdir(folder.c_str(), 0700);
    for (const std::string& name : kFileNames) write(folder + "/" + name, name);
    for (const std::string& name : kFolderNames) ::mkdir((folder + "/" + name).c_str(), 0700);
  }
  ::mkfifo((gRoot + "/pipe").c_str(), 0600);  // must be refused, never waited on
}

void RemoveTree() {
  ::nftw(
      gRoot.c_str(),
      [](const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }, 16,
      FTW_DEPTH | FTW_PHYS);
}

// The address of a folder of the tree (bytes), with a trailing slash.
QString AddressOf(const std::string& path) {
  return QStringLiteral("local://c") +
         QString::fromLatin1(QUrl::toPercentEncoding(QString::fromUtf8(path), "/")) + u'/';
}

QString Unescaped(QString s) {
  s.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
  s.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
  s.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
  s.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
  return s;
}

struct Anchor {
  QString href;  // as written, still escaped
  QString text;
};

// Checks that html is well-formed in the shape the generated pages have: only known tags,
// properly nested, quoted attributes, no stray "<", ">" or quote in text, only the entities the
// escaping produces. Returns the links.
QList<Anchor> CheckPage(const QString& html) {
  static const QStringList kTags{"html", "head", "meta", "title", "style", "body", "h1", "p",
                                 "code", "table", "tr", "td", "th", "a"};
  static const QStringList kEntities{"&amp;", "&lt;", "&gt;", "&quot;"};
  const QString doctype = QStringLiteral("<!DOCTYPE html>");
  CHECK(html.startsWith(doctype), html.left(100));
  QStringList open;
  QList<Anchor> anchors;
  qsizetype i = doctype.size();
  while (i < html.size()) {
    const QChar c = html[i];
    if (c == u'&') {
      bool known = false;
      for (const QString& e : kEntities) known = known || QStringView(html).mid(i).startsWith(e);
      CHECK(known, html.mid(i, 20));
    }
    CHECK(c != u'>' && c != u'"', html.mid(qMax<qsizetype>(0, i - 40), 80));
    if (c != u'<') {
      if (!open.isEmpty() && open.last() == u"a") anchors.last().text += c;
      ++i;
      continue;
    }
    ++i;
    const bool closing = i < html.size() && html[i] == u'/';
    if (closing) ++i;
    qsizetype end = i;
    while (end < html.size() && (html[end].isLower() || html[end].isDigit())) ++end;
    const QString tag = html.mid(i, end - i);
    CHECK(kTags.contains(tag), html.mid(i - 1, 40));
    i = end;
    QString href;
    while (i < html.size() && html[i] == u' ') {
      ++i;
      qsizetype eq = i;
      while (eq < html.size() && html[eq].isLower()) ++eq;
      const QString attribute = html.mid(i, eq - i);
      CHECK(!attribute.isEmpty() && html.mid(eq, 2) == QStringLiteral("=\""), html.mid(i, 40));
      const qsizetype close = html.indexOf(u'"', eq + 2);
      CHECK(close > 0, html.mid(i, 40));
      const QString value = html.mid(eq + 2, close - eq - 2);
      CHECK(!value.contains(u'<') && !value.contains(u'>'), value);
      if (attribute == u"href") href = value;
      i = close + 1;
    }
    CHECK(i < html.size() && html[i] == u'>', html.mid(i, 40));
    ++i;
    if (closing) {
      CHECK(!open.isEmpty() && open.last() == tag, tag);
      open.removeLast();
    } else if (tag != u"meta") {
      CHECK(!open.contains(tag), tag);  // nothing here nests in itself
      open.append(tag);
      if (tag == u"a") anchors.append({href, {}});
    }
  }
  CHECK(open.isEmpty(), open.join(u' '));
  return anchors;
}

// A listing of the folder at address path urlPath with these entries: well-formed, the title
// names the folder, every entry is shown escaped once, every link reaches what it names.
void CheckListing(const QString& html, const QString& urlPath,
                  const QList<TFileSchemePages::TEntry>& entries) {
  const QList<Anchor> anchors = CheckPage(html);
  const QStringList segments = urlPath.split(u'/', Qt::SkipEmptyParts);
  const bool hasParent = !segments.isEmpty();
  CHECK(anchors.size() == entries.size() + (hasParent ? 1 : 0), html);
  QString folderUrl = QStringLiteral("local://c");
  for (const QString& s : segments) folderUrl += u'/' + QString::fromLatin1(QUrl::toPercentEncoding(s));
  const QUrl base(folderUrl + u'/');
  const QString shown = segments.isEmpty() ? QStringLiteral("/") : u'/' + segments.join(u'/') + u'/';
  CHECK(html.contains(QStringLiteral("<title>Index of ") + shown.toHtmlEscaped() + u'<'), html);

  for (qsizetype k = 0; k < anchors.size(); ++k) {
    const Anchor& a = anchors[k];
    QStringList want = segments;
    QString text;
    if (hasParent && k == 0) {
      want.removeLast();
      text = QStringLiteral("Parent folder");
    } else {
      const TFileSchemePages::TEntry& e = entries[k - (hasParent ? 1 : 0)];
      want.append(e.Name);
      text = e.Folder ? e.Name + u'/' : e.Name;
    }
    CHECK(Unescaped(a.text) == text, a.text + QStringLiteral(" != ") + text);
    // Followed as a browser follows it, the link leads to the place of the entry.
    const QUrl target = base.resolved(QUrl(Unescaped(a.href), QUrl::StrictMode));
    TLocalPlace place;
    CHECK(TLocalPlace::Resolve(target.toString(QUrl::FullyEncoded), place), target.toString());
    // The browser drops "." segments on the way; the folder's own address may have had some.
    const QString wanted = u'/' + want.join(u'/');
    const bool folder = (hasParent && k == 0) || entries[k - (hasParent ? 1 : 0)].Folder;
    CHECK(QDir::cleanPath(place.UrlPath) == QDir::cleanPath(wanted) &&
              (!folder || place.UrlPath.endsWith(u'/')),
          place.UrlPath + QStringLiteral(" != ") + wanted);
  }
}

// The entries of a folder of the tree as the handler lists them.
QList<TFileSchemePages::TEntry> EntriesOf(const std::string& folder) {
  QList<TFileSchemePages::TEntry> entries;
  if (DIR* d = ::opendir(folder.c_str())) {
    while (dirent* e = ::readdir(d)) {
      const std::string name = e->d_name;
      // Qt leaves out names it cannot decode; the mapping refuses them as well.
      if (name == "." || name == ".." || !QByteArray(name.c_str()).isValidUtf8()) continue;
      entries.append({QFile::decodeName(name.c_str()), e->d_type == DT_DIR, 0, {}});
    }
    ::closedir(d);
  }
  return entries;
}

void ServeInTree(const QString& address, int chunk) {
  TLocalPlace place;
  const bool mapped = TLocalPlace::Resolve(address, place);
  const QString root = QString::fromUtf8(gRoot);
  if (mapped) {
    const QString clean = QDir::cleanPath(place.Local);
    CHECK(clean == root || clean.startsWith(root + u'/'), address + QStringLiteral(" -> ") + place.Local);
  }

  CefRefPtr<TFileScheme> handler(new TFileScheme);
  CefRefPtr<TestCallback> callback(new TestCallback);
  handler->ProcessRequest(new TestRequest(address), callback);
  CefRefPtr<TestResponse> response(new TestResponse);
  int64_t length = -2;
  CefString redirect;
  handler->GetResponseHeaders(response, length, redirect);
  CHECK(response->GetStatus() == 200 || response->GetStatus() == 404, address);
  CHECK(mapped || response->GetStatus() == 404, address);
  std::string body;
  std::vector<char> buffer(static_cast<size_t>(chunk));
  int n = 0;
  while (handler->ReadResponse(buffer.data(), chunk, n, callback)) {
    CHECK(n > 0 && n <= chunk, address);
    body.append(buffer.data(), static_cast<size_t>(n));
    CHECK(body.size() <= 1u << 20, address);
  }
  CHECK(length == qint64(body.size()), address);
  if (response->GetMimeType() != u"text/html") return;
  const QString html = QString::fromUtf8(body);
  struct stat st {};
  if (response->GetStatus() == 200 && ::stat(QFile::encodeName(place.Local).constData(), &st) == 0 &&
      S_ISDIR(st.st_mode)) {
    // The handler sorts; compare in its order by looking each shown name up.
    QList<TFileSchemePages::TEntry> inFolder = EntriesOf(QFile::encodeName(place.Local).toStdString());
    const QList<Anchor> anchors = CheckPage(html);
    QList<TFileSchemePages::TEntry> shown;
    const bool hasParent = !place.UrlPath.split(u'/', Qt::SkipEmptyParts).isEmpty();
    for (qsizetype k = hasParent ? 1 : 0; k < anchors.size(); ++k) {
      const QString text = Unescaped(anchors[k].text);
      qsizetype at = -1;
      for (qsizetype j = 0; j < inFolder.size() && at < 0; ++j)
        if ((inFolder[j].Folder ? inFolder[j].Name + u'/' : inFolder[j].Name) == text) at = j;
      CHECK(at >= 0, text);
      shown.append(inFolder.takeAt(at));
    }
    CHECK(inFolder.isEmpty(), inFolder.first().Name);
    CheckListing(html, place.UrlPath, shown);
  } else if (response->GetStatus() == 404) {
    CheckPage(html);
    CHECK(html.contains(address.left(200).toHtmlEscaped()), address);
  }
}

void MapAnywhere(const QString& address) {
  TLocalPlace place;
  if (!TLocalPlace::Resolve(address, place)) {
    const QList<Anchor> none = CheckPage(TFileSchemePages::NotFound(address));
    CHECK(none.isEmpty(), address);
    return;
  }
  CHECK(place.Local == place.UrlPath && place.UrlPath.startsWith(u'/'), place.Local);
  CHECK(!place.Local.contains(QChar(0)), address);
  CHECK(!place.Local.split(u'/').contains(QStringLiteral("..")), place.Local);
}

void ListNames(const QString& text) {
  const QStringList parts = text.split(QChar(0));
  QStringList segments;
  for (const QString& s : parts.first().split(u'/', Qt::SkipEmptyParts))
    if (s != u"." && s != u"..") segments.append(s);
  const QString urlPath = u'/' + segments.join(u'/');
  QList<TFileSchemePages::TEntry> entries;
  const QDateTime when = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
  for (qsizetype k = 1; k < parts.size(); ++k) {
    const QString& name = parts[k];
    if (name.isEmpty() || name == u"." || name == u".." || name.contains(u'/')) continue;
    entries.append({name, k % 2 == 0, k * 1000, k % 3 ? when : QDateTime()});
  }
  CheckListing(TFileSchemePages::Listing(urlPath, entries), urlPath, entries);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  MakeTree();
  std::atexit(RemoveTree);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 8192) return 0;
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
  switch (data[0] % 3) {
    case 0:
      ServeInTree(AddressOf(gRoot) + text, 1 + data[0] * 37);
      break;
    case 1:
      MapAnywhere(text);
      break;
    default:
      ListNames(text);
  }
  return 0;
}
