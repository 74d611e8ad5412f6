// The check that Qt Virtual Keyboard can really be shown, made once the application object
// exists: its input method plugin is found and loads, and the QML its desktop panel is made of
// (the panel, its default style, the layouts a run uses) compiles in an engine of its own, which
// pulls in every module and plugin that QML imports. Nothing is instantiated, so no window and no
// second keyboard are left behind. What is missing is named by its Debian package. Relies on Qt
// Core and Qt Qml; any platform will do, `offscreen` included.
#pragma once

#include <QString>
#include <QStringList>

class TKeyboardCheck {
 public:
  // One line saying which Debian packages to install, or why the keyboard does not load; empty
  // when it loads. `layouts`: those the run uses (empty: the keyboard's own choice).
  static QString Problem(const QStringList& layouts);
  // The Debian package that holds a QML module: qml6-module- and the name in lower case with
  // dashes for dots; the keyboard's own modules are all in one package.
  static QString PackageOf(const QString& module);
};
