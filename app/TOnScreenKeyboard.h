// Qt Virtual Keyboard as the program's input method, in its desktop form (a top-level window of
// its own at the foot of the screen): chosen before the application object exists, given its
// layouts once it does. Relies on Qt Core and on the keyboard library the input method loads.
#pragma once

#include <QStringList>

class TOnScreenKeyboard {
 public:
  // Before QApplication: the input method Qt loads is the virtual keyboard.
  static void ChooseInputMethod();
  // After QApplication: the layouts the candidate can switch between, the first one shown
  // first; empty leaves the keyboard's own choice. False when the keyboard's settings cannot be
  // reached (the keyboard then shows its own default layout).
  static bool SetLayouts(const QStringList& layouts);
};
