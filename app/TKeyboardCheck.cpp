#include "TKeyboardCheck.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibrary>
#include <QPluginLoader>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlError>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>

#include "TSwitchTable.h"

namespace {

const QString kSwitch = TSwitchTable::Name(TSwitch::OnScreenKeyboard);
const QString kPluginPackage = QStringLiteral("qt6-virtualkeyboard-plugin");
const QString kOwnModule = QStringLiteral("QtQuick.VirtualKeyboard");
const QString kOwnPackage = QStringLiteral("qml6-module-qtquick-virtualkeyboard");
// How Qt's input context factory knows the keyboard's plugin.
const QString kInputContextIid = QStringLiteral("org.qt-project.Qt.QPlatformInputContextFactoryInterface.5.1");
const QString kInputMethod = QStringLiteral("qtvirtualkeyboard");
// The keyboard's QML, among the resources its libraries register once its module is imported.
const QString kResources = QStringLiteral(":/qt-project.org/imports/QtQuick/VirtualKeyboard");
// The style the keyboard shows unless told otherwise, and the layout folder it falls back on.
const QString kStyle = QStringLiteral("/Styles/Builtin/default/style.qml");
const QString kFallbackLayout = QStringLiteral("fallback");
// A QML document the keyboard brings is source text; more than this is not one.
constexpr qint64 kMaxDocumentBytes = 1 << 20;

// Qt's own messages while the check runs stay unsaid: what it finds is said in one line.
class TQuiet {
 public:
  TQuiet() : FPrevious(qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {})) {}
  ~TQuiet() { qInstallMessageHandler(FPrevious); }
  TQuiet(const TQuiet&) = delete;
  TQuiet& operator=(const TQuiet&) = delete;

 private:
  QtMessageHandler FPrevious;
};

// Whether the keyboard's input method plugin is where Qt's input context factory looks, and
// loads. It stays loaded: the input method holds it anyway.
bool InputMethodLoads() {
  for (const QString& folder : QCoreApplication::libraryPaths()) {
    const QDir plugins(folder + QStringLiteral("/platforminputcontexts"));
    for (const QFileInfo& file : plugins.entryInfoList(QDir::Files)) {
      if (!QLibrary::isLibrary(file.fileName())) continue;
      QPluginLoader plugin(file.absoluteFilePath());
      const QJsonObject meta = plugin.metaData();
      if (meta.value(QLatin1String("IID")).toString() != kInputContextIid) continue;
      if (!meta.value(QLatin1String("MetaData")).toObject().value(QLatin1String("Keys")).toArray().contains(kInputMethod))
        continue;
      if (plugin.load()) return true;
    }
  }
  return false;
}

// The module an import statement names, e.g. "QtQuick.Layouts" for `import QtQuick.Layouts 6.0`.
QString ImportedModule(const QString& line) {
  static const QRegularExpression import(QStringLiteral("^\\s*import\\s+([A-Za-z_][\\w.]*)"));
  const QRegularExpressionMatch match = import.match(line);
  return match.hasMatch() ? match.captured(1) : QString();
}

// The line an error points at, read from the keyboard's own document (a resource or a file).
QString LineAt(const QQmlError& error) {
  if (error.line() < 1) return {};
  const QUrl url = error.url();
  const QString path = url.scheme() == QLatin1String("qrc") ? u':' + url.path() : url.toLocalFile();
  if (path.isEmpty()) return {};
  QFile file(path);
  if (!QFileInfo(file).isFile() || file.size() > kMaxDocumentBytes || !file.open(QIODevice::ReadOnly)) return {};
  const QList<QByteArray> lines = file.readAll().split('\n');
  return error.line() <= lines.size() ? QString::fromUtf8(lines.at(error.line() - 1)) : QString();
}

// What the check found missing: the Debian packages, and the first error that names nothing
// to install.
struct Findings {
  QSet<QString> packages;
  QString otherError;
};

// Adds what one document's compile errors say is missing.
void Note(const QList<QQmlError>& errors, Findings& findings) {
  static const QRegularExpression missingModule(QStringLiteral("module \"([^\"]+)\""));
  static const QRegularExpression unavailable(QStringLiteral("^Type \\S+ unavailable$"));
  for (const QQmlError& error : errors) {
    // A type that is unavailable is followed by why.
    if (unavailable.match(error.description()).hasMatch()) continue;
    QString module = missingModule.match(error.description()).captured(1);
    // A module that is there but whose plugin does not load is named by its import line.
    if (module.isEmpty()) module = ImportedModule(LineAt(error));
    if (!module.isEmpty())
      findings.packages << TKeyboardCheck::PackageOf(module);
    else if (findings.otherError.isEmpty())
      findings.otherError = error.toString();
  }
}

// Compiles one document of the keyboard's without making anything of it.
QList<QQmlError> Compile(QQmlEngine& engine, const QUrl& url, const QByteArray& text = {}) {
  QQmlComponent component(&engine);
  if (text.isEmpty())
    component.loadUrl(url, QQmlComponent::PreferSynchronous);
  else
    component.setData(text, url);
  return component.errors();
}

}  // namespace

QString TKeyboardCheck::PackageOf(const QString& module) {
  if (module == kOwnModule || module.startsWith(kOwnModule + u'.')) return kOwnPackage;
  return QStringLiteral("qml6-module-") + module.toLower().replace(u'.', u'-');
}

QString TKeyboardCheck::Problem(const QStringList& layouts) {
  const TQuiet quiet;
  Findings findings;
  if (!InputMethodLoads()) findings.packages << kPluginPackage;
  {
    // An engine of its own, gone with what it loaded once the check is done.
    QQmlEngine engine;
    // The panel the keyboard's desktop form shows, as its own module resolves it.
    const QList<QQmlError> panel = Compile(engine, QUrl(), QByteArrayLiteral("import QtQuick.VirtualKeyboard\nInputPanel {}\n"));
    Note(panel, findings);
    if (panel.isEmpty()) {
      // What the panel loads later by name: its style and its layouts.
      if (QFile::exists(kResources + kStyle))
        Note(Compile(engine, QUrl(QStringLiteral("qrc") + kResources + kStyle)), findings);
      QStringList folders = layouts;
      folders << kFallbackLayout;
      for (const QString& folder : folders) {
        const QDir layout(kResources + QStringLiteral("/Layouts/") + folder);
        for (const QString& name : layout.entryList({QStringLiteral("*.qml")}, QDir::Files))
          Note(Compile(engine, QUrl(QStringLiteral("qrc") + layout.filePath(name))), findings);
      }
    }
  }
  if (!findings.packages.isEmpty()) {
    QStringList packages(findings.packages.cbegin(), findings.packages.cend());
    packages.sort();
    return QStringLiteral("%1: the on-screen keyboard is not installed (install the Debian %2 %3)")
        .arg(kSwitch, packages.size() == 1 ? QStringLiteral("package") : QStringLiteral("packages"),
             packages.join(u' '));
  }
  if (!findings.otherError.isEmpty())
    return QStringLiteral("%1: the on-screen keyboard does not load: %2").arg(kSwitch, findings.otherError.simplified());
  return {};
}
