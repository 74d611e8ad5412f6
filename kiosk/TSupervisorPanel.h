// The supervisor's panel over a window (the main window or a pop-up in front): a dimmed cover
// with a box that asks for the password, then offers what a supervisor may do, shows the kiosk's
// state or asks once more before the kiosk ends. Only a view: what is typed and chosen goes to
// its owner (TSupervisor), which decides. Escape anywhere in it asks to close it. Relies on Qt
// Widgets only.
#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedLayout;

class TSupervisorPanel : public QWidget {
  Q_OBJECT

 public:
  enum class TChoice { StartClean, Back, State, End, EndConfirmed };

  // Covers parent (a top-level window) while shown.
  explicit TSupervisorPanel(QWidget* parent);

  // The password's page; `status` under the field ("Not accepted"); `waiting`: the field takes no
  // typing, and Enter tries nothing.
  void ShowPassword(const QString& status, bool waiting);
  // What a supervisor may do, the first choice focused.
  void ShowActions();
  void ShowState(const QString& text);
  // The question before the kiosk ends, "Back" focused: a second Enter ends nothing.
  void ShowEndQuestion();
  // The typed password, taken out of the field (which is then empty).
  QString TakePassword();

  QLineEdit* PasswordField() const { return FPassword; }
  QString StatusText() const;
  QString StateText() const;
  // The page showing: "password", "actions", "state" or "end".
  QString PageName() const;

 signals:
  void passwordEntered();
  void chosen(TChoice choice);
  void escaped();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Tab goes round the page's own buttons and field, never out to the window below.
  bool focusNextPrevChild(bool next) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QPushButton* AddButton(QWidget* page, const QString& text, const char* name, TChoice choice);
  void Cover();

  QStackedLayout* FPages;
  QWidget* FPasswordPage;
  QWidget* FActionsPage;
  QWidget* FStatePage;
  QWidget* FEndPage;
  QLineEdit* FPassword;
  QLabel* FStatus;
  QLabel* FState;
  QPushButton* FFirstAction = nullptr;
  QPushButton* FStateBack = nullptr;
  QPushButton* FEndBack = nullptr;
  bool FWaiting = false;
};
