#include "TAccessOptions.h"

#include <QDir>
#include <QLibrary>
#include <QLibraryInfo>
#include <QLocale>
#include <QRegularExpression>

#include "TSwitchTable.h"

namespace {

const QString kKeyboard = TSwitchTable::Name(TSwitch::OnScreenKeyboard);
const QString kLayouts = TSwitchTable::Name(TSwitch::KeyboardLayouts);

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
  if (!OnScreenKeyboard || KeyboardLayouts.isEmpty()) return true;
  const QStringList installed = InstalledLayouts();
  // Without its layouts the keyboard is not installed: its load, once the application object
  // exists, names what is missing.
  if (installed.isEmpty()) return true;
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
