// What the next candidate must not meet of the one before, besides the engine's browsing data:
// the files in the downloads folder, the clipboard and the X primary selection (whoever owns
// them, Quessel or another program), and the folders Qt's file dialog remembers in the user's
// settings. Done at each idle reset and at a clean start. Relies on Qt Core and Gui only.
#pragma once

#include <QString>

class THandOver {
 public:
  // Everything below, in one go.
  static void ClearTraces(const QString& downloadsFolder);
  // Removes what folder holds, keeping the folder itself; false when something stays.
  static bool EmptyFolder(const QString& folder);
  static void ClearClipboard();
  // The file dialog's history, last folder, sidebar and the older single key it read them from.
  static void ClearFileDialogHistory();
};
