#include "TAccessOptions.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QLibraryInfo>
#include <QLocale>
#include <QRegularExpression>

#include "TSwitchTable.h"

namespace {

const QString kKeyboard = TSwitchTable::Name(TSwitch::OnScreenKeyboard);
const QString kLayouts = TSwitchTable::Name(TSwitch::KeyboardLayouts);

// What the keyboard needs at run time, each with the Debian package that brings it. The input
// method's QML pulls in modules its own package does not depend on.
struct Part {
  QLibraryInfo::LibraryPath root;
  const char* path;
  const char* package;
};
constexpr Part kKeyboardParts[] = {
    {QLibraryInfo::PluginsPath, "platforminputcontexts/libqtvirtualkeyboardplugin.so", "qt6-virtualkeyboard-plugin"},
    {QLibraryInfo::QmlImportsPath, "QtQuick/VirtualKeyboard/qmldir", "qml6-module-qtquick-virtualkeyboard"},
    {QLibraryInfo::QmlImportsPath, "QtQuick/VirtualKeyboard/Layouts/qmldir", "qml6-module-qtquick-virtualkeyboard"},
    {QLibraryInfo::QmlImportsPath, "QtQml/WorkerScript/qmldir", "qml6-module-qtqml-workerscript"},
    {QLibraryInfo::QmlImportsPath, "Qt/labs/folderlistmodel/qmldir", "qml6-module-qt-labs-folderlistmodel"},
};

const char* kLayoutsPlugin = "QtQuick/VirtualKeyboard/Layouts/libqtvkblayoutsplugin.so";
// Where the layouts plugin keeps one folder per layout among its resources.
const char* kLayoutsResource = ":/qt-project.org/imports/QtQuick/VirtualKeyboard/Layouts";

}  // namespace

bool TAccessOptions::Parse(const QStringList& arguments, TAccessOptions& options, QString& error) {
  for (const QString& argument : arguments) {
    if (argument == QLatin1String("--")) break;
    if (argument == kKeyboard) {
      options.OnScreenKeyboard = true;
    } else if (argument.startsWith(kKeyboard + u'=')) {
      error = QStringLiteral("%1 takes no value").arg(kKeyboard);
      return false;
    } else if (argument == kLayouts || argument == kLayouts + u'=') {
      error = QStringLiteral("%1 needs a value: %1=LAYOUT[,LAYOUT…], e.g. en_GB,fr_FR").arg(kLayouts);
      return false;
    } else if (argument.startsWith(kLayouts + u'=')) {
      static const QRegularExpression name(QStringLiteral("^[a-z]{2,3}_[A-Z]{2}$"));
      options.KeyboardLayouts.clear();
      for (const QString& item : argument.mid(kLayouts.size() + 1).split(u',')) {
        const QString layout = item.trimmed();
        if (!name.match(layout).hasMatch()) {
          error = QStringLiteral("%1: '%2' is not a layout name (expected language_COUNTRY, e.g. en_GB)")
                      .arg(kLayouts, layout);
          return false;
        }
        if (!options.KeyboardLayouts.contains(layout)) options.KeyboardLayouts << layout;
      }
    }
  }
  return true;
}

QStringList TAccessOptions::InstalledLayouts() {
  // Loading the plugin registers its resources; it is kept loaded, as the keyboard would load it.
  QLibrary plugin(QDir(QLibraryInfo::path(QLibraryInfo::QmlImportsPath)).filePath(QLatin1String(kLayoutsPlugin)));
  if (!plugin.load()) return {};
  QStringList layouts = QDir(QLatin1String(kLayoutsResource)).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  static const QRegularExpression name(QStringLiteral("^[a-z]{2,3}_[A-Z]{2}$"));
  layouts = layouts.filter(name);
  layouts.sort();
  return layouts;
}

bool TAccessOptions::CheckKeyboard(QString& error) const {
  if (!OnScreenKeyboard) return true;
  for (const Part& part : kKeyboardParts) {
    if (!QFileInfo::exists(QDir(QLibraryInfo::path(part.root)).filePath(QLatin1String(part.path)))) {
      error = QStringLiteral("%1: the on-screen keyboard is not installed (install the Debian package %2)")
                  .arg(kKeyboard, QLatin1String(part.package));
      return false;
    }
  }
  if (KeyboardLayouts.isEmpty()) return true;
  const QStringList installed = InstalledLayouts();
  for (const QString& layout : KeyboardLayouts) {
    if (!installed.contains(layout)) {
      error = QStringLiteral("%1: the keyboard has no layout '%2' (it has: %3)")
                  .arg(kLayouts, layout, installed.join(QStringLiteral(", ")));
      return false;
    }
  }
  return true;
}

QStringList TAccessOptions::LayoutsInUse() const {
  if (!KeyboardLayouts.isEmpty()) return KeyboardLayouts;
  const QString session = QLocale::system().name();
  if (InstalledLayouts().contains(session)) return {session};
  return {};
}
