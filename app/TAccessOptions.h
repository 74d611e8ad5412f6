// The switches for candidates who need an on-screen keyboard (--quessel-on-screen-keyboard,
// --quessel-keyboard-layouts=…), read once by the entry routine before anything starts, with the
// check that the keyboard has the layouts asked for (whether it loads at all is TKeyboardCheck's,
// once the application object exists). Relies on Qt Core only (the keyboard's layouts are looked
// for where this Qt keeps its QML modules).
#pragma once

#include <QString>
#include <QStringList>

class TAccessOptions {
 public:
  bool OnScreenKeyboard = false;
  // Locale names as the keyboard names its layouts (en_GB, fr_FR); empty: the session's locale.
  QStringList KeyboardLayouts;

  // Reads the switches among the program's arguments (argv[0] excluded); false with `error`
  // saying, in one line, what is wrong. Other arguments are left alone.
  static bool Parse(const QStringList& arguments, TAccessOptions& options, QString& error);
  // With the keyboard asked for: whether the installed keyboard has the layouts asked for; false
  // with `error` naming the unknown layout. A keyboard without layouts is not installed, which
  // TKeyboardCheck says.
  bool CheckKeyboard(QString& error) const;
  // The layouts the installed keyboard has, sorted; empty when it is not installed.
  static QStringList InstalledLayouts();
  // The layouts a run uses: those asked for, else the session's locale when the keyboard has
  // it; empty: the keyboard's own choice.
  QStringList LayoutsInUse() const;
};
