// Keeps the exam's window on the screen chosen for it, and a cover (TScreenCover) over every
// other screen, as screens come and go: a screen plugged in is covered, one unplugged is
// released, and when the window's own screen goes it moves to the one chosen next (the primary
// screen, or the first left). Screens that overlap the window's (a mirrored output) show the
// exam already and get no cover. Relies on Qt Widgets only.
#pragma once

#include <map>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class QScreen;
class QWidget;
class TScreenCover;

class TScreenCovers : public QObject {
  Q_OBJECT

 public:
  // What the screen choice "primary" means: whichever screen the X session calls primary.
  static constexpr const char* kPrimary = "primary";
  // Screen changes arrive as a burst (an output's monitor goes, another comes); the covers
  // follow once it has settled.
  static constexpr int kSettleMs = 250;

  // choice: kPrimary or an output's name. window outlives nothing here: the covers go with
  // this object, which is the window's child.
  TScreenCovers(QWidget* window, const QString& choice);
  ~TScreenCovers() override;

  // The screen a choice names now; null when none does.
  static QScreen* Find(const QString& choice);
  // The names of the screens there are, for a message.
  static QString Names();

  // Puts the window on its screen and the covers on the others, at once.
  void Arrange();

 private:
  QScreen* Target() const;
  void Watch(QScreen* screen);
  void ScreenRemoved(QScreen* screen);

  QPointer<QWidget> FWindow;
  const QString FChoice;
  std::map<QScreen*, TScreenCover*> FCovers;
  QTimer FSettle;
};
