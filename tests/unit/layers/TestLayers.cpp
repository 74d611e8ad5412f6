// The layers of the program as its includes show them: each folder includes only from the folders
// below it, and inside a folder no group of more than two parts (a header with its source) depends
// on itself, so an owner knows what it owns and the owned know their owner at most through a small
// interface. A new include that breaks this fails here with the offending file or group named.
#include <QtTest>

#include <QDir>
#include <QDirIterator>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <functional>

namespace {

const QDir kRoot(QStringLiteral(QUESSEL_SOURCE_DIR));

QStringList sourcesIn(const QString& folder) {
  QStringList files;
  for (const QFileInfo& file : QDir(kRoot.filePath(folder)).entryInfoList({"*.h", "*.cpp"}, QDir::Files))
    files << kRoot.relativeFilePath(file.filePath());
  std::sort(files.begin(), files.end());
  return files;
}

QStringList quotedIncludes(const QString& file) {
  QFile source(kRoot.filePath(file));
  if (!source.open(QIODevice::ReadOnly)) return {};
  static const QRegularExpression include(QStringLiteral("^\\s*#\\s*include\\s+\"([^\"]+)\""),
                                          QRegularExpression::MultilineOption);
  QStringList names;
  for (const QRegularExpressionMatch& m : include.globalMatch(QString::fromUtf8(source.readAll())))
    names << m.captured(1);
  return names;
}

// The folder an include resolves to, the way the build's include paths find it: beside the file,
// from the tree's root, or among the engine's interface and common headers. Empty for a file the
// build generates.
QString folderOf(const QString& includingFile, const QString& name) {
  const QString here = QFileInfo(includingFile).path();
  for (const QString& base : {here, QString(), QStringLiteral("engine"), QStringLiteral("engine/common")}) {
    const QString path = base.isEmpty() ? name : base + u'/' + name;
    if (QFileInfo::exists(kRoot.filePath(path))) return QFileInfo(QDir::cleanPath(path)).path();
  }
  return {};
}

QString partOf(const QString& file) {
  const QFileInfo info(file);
  return info.path() + u'/' + info.completeBaseName();
}

// Strongly connected groups of the folder's parts (Tarjan), largest first.
QList<QStringList> knots(const QString& folder) {
  QHash<QString, QSet<QString>> edges;
  for (const QString& file : sourcesIn(folder)) {
    const QString from = partOf(file);
    edges[from];
    for (const QString& name : quotedIncludes(file)) {
      if (folderOf(file, name) != folder) continue;
      const QString to = partOf(folder + u'/' + QFileInfo(name).fileName());
      if (to != from) edges[from].insert(to);
    }
  }
  QHash<QString, int> index, low;
  QStringList stack;
  QList<QStringList> groups;
  int next = 0;
  std::function<void(const QString&)> visit = [&](const QString& v) {
    index[v] = low[v] = next++;
    stack << v;
    for (const QString& w : edges.value(v)) {
      if (!edges.contains(w)) continue;
      if (!index.contains(w)) {
        visit(w);
        low[v] = std::min(low[v], low[w]);
      } else if (stack.contains(w)) {
        low[v] = std::min(low[v], index[w]);
      }
    }
    if (low[v] != index[v]) return;
    QStringList group;
    QString w;
    do {
      w = stack.takeLast();
      group << w;
    } while (w != v);
    group.sort();
    groups << group;
  };
  QStringList parts = edges.keys();
  parts.sort();
  for (const QString& part : parts)
    if (!index.contains(part)) visit(part);
  std::sort(groups.begin(), groups.end(), [](const QStringList& a, const QStringList& b) { return a.size() > b.size(); });
  return groups;
}

}  // namespace

class TestLayers : public QObject {
  Q_OBJECT

 private slots:
  void foldersIncludeOnlyFromBelow_data() {
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QStringList>("mayInclude");
    const QStringList engine{"engine", "engine/common"};
    QTest::newRow("engine/common") << "engine/common" << engine;
    QTest::newRow("engine/qt/bridge") << "engine/qt/bridge" << engine + QStringList{"engine/qt/bridge"};
    QTest::newRow("engine/qt") << "engine/qt" << engine + QStringList{"engine/qt", "engine/qt/bridge"};
    // app/ is the engine's loader and pump that the widgets use; only the entry routine
    // (Quessel.cpp, checked on its own) puts the window, the widgets and the renderer together.
    QTest::newRow("app") << "app" << QStringList{"engine", "app"};
    QTest::newRow("components") << "components" << QStringList{"engine", "app", "components"};
    QTest::newRow("renderer") << "renderer" << QStringList{"engine", "components", "renderer"};
    // The exam machines' policies sit beside the window: the window knows them, not they it.
    QTest::newRow("kiosk") << "kiosk" << QStringList{"engine", "app", "components", "kiosk"};
    QTest::newRow("ui") << "ui" << QStringList{"engine", "app", "components", "kiosk", "ui"};
  }
  void foldersIncludeOnlyFromBelow() {
    QFETCH(QString, folder);
    QFETCH(QStringList, mayInclude);
    const QStringList files = sourcesIn(folder);
    QVERIFY2(!files.isEmpty(), qPrintable(folder + " has no sources"));
    QStringList wrong;
    for (const QString& file : files) {
      if (file == u"app/Quessel.cpp") continue;
      for (const QString& name : quotedIncludes(file)) {
        const QString from = folderOf(file, name);
        if (!from.isEmpty() && !mayInclude.contains(from)) wrong << file + " includes " + name;
      }
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u'\n')));
  }

  void partsFormLayers_data() {
    QTest::addColumn<QString>("folder");
    for (const char* folder : {"engine/qt", "engine/qt/bridge", "engine/common", "app", "components", "kiosk", "ui", "renderer"})
      QTest::newRow(folder) << QString::fromLatin1(folder);
  }
  void partsFormLayers() {
    QFETCH(QString, folder);
    const QList<QStringList> groups = knots(folder);
    QVERIFY2(!groups.isEmpty(), qPrintable(folder + " has no sources"));
    QVERIFY2(groups.first().size() <= 2, qPrintable("these parts include each other: " + groups.first().join(u' ')));
  }
};

QTEST_APPLESS_MAIN(TestLayers)
#include "TestLayers.moc"
