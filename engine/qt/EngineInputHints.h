// What kind of text the focused field of a view takes, told to the input method. Qt WebEngine
// hands the input method only the field's type, so a text field marked inputmode="numeric"
// would get letters on an on-screen keyboard; the field's inputmode and type are learnt from the
// page and the hints they imply are added to the view's own answer.
#pragma once

#include <QObject>

class QWebEngineView;

class EngineInputHints : public QObject {
  Q_OBJECT

 public:
  // Watches the input method's questions to `view` (and its children); owned by the view.
  explicit EngineInputHints(QWebEngineView* view);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Learn();

  QWebEngineView* FView;
  Qt::InputMethodHints FField;
  bool FAnswering = false;
  bool FAsking = false;
  bool FAskAgain = false;
};
