#include "TSupervisorPanel.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

QVBoxLayout* PageLayout(QWidget* page, const QString& title) {
  auto* layout = new QVBoxLayout(page);
  auto* heading = new QLabel(title, page);
  QFont font = heading->font();
  font.setPixelSize(20);
  font.setBold(true);
  heading->setFont(font);
  layout->addWidget(heading);
  return layout;
}

}  // namespace

TSupervisorPanel::TSupervisorPanel(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("SupervisorPanel"));
  // A widget of its own over the window: what happens here never reaches the page below.
  setAttribute(Qt::WA_NoMousePropagation);
  setFocusPolicy(Qt::StrongFocus);
  auto* box = new QFrame(this);
  box->setObjectName(QStringLiteral("SupervisorBox"));
  box->setFrameShape(QFrame::StyledPanel);
  box->setAutoFillBackground(true);
  box->setMinimumWidth(420);
  auto* outer = new QVBoxLayout(this);
  outer->addStretch();
  outer->addWidget(box, 0, Qt::AlignHCenter);
  outer->addStretch();
  FPages = new QStackedLayout(box);

  FPasswordPage = new QWidget(box);
  QVBoxLayout* password = PageLayout(FPasswordPage, QStringLiteral("Supervisor"));
  password->addWidget(new QLabel(QStringLiteral("Password:"), FPasswordPage));
  FPassword = new QLineEdit(FPasswordPage);
  FPassword->setObjectName(QStringLiteral("SupervisorPassword"));
  FPassword->setEchoMode(QLineEdit::Password);
  // Neither the desktop's input method nor its keyboard may learn the password.
  FPassword->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText |
                                 Qt::ImhNoAutoUppercase);
  FPassword->setContextMenuPolicy(Qt::NoContextMenu);
  password->addWidget(FPassword);
  FStatus = new QLabel(FPasswordPage);
  FStatus->setObjectName(QStringLiteral("SupervisorStatus"));
  password->addWidget(FStatus);
  password->addWidget(new QLabel(QStringLiteral("Escape goes back to the exam."), FPasswordPage));
  connect(FPassword, &QLineEdit::returnPressed, this, [this] {
    if (!FWaiting) emit passwordEntered();
  });
  FPages->addWidget(FPasswordPage);

  FActionsPage = new QWidget(box);
  QVBoxLayout* actions = PageLayout(FActionsPage, QStringLiteral("Supervisor"));
  FFirstAction = AddButton(FActionsPage, QStringLiteral("Start clean for the next candidate"),
                           "SupervisorStartClean", TChoice::StartClean);
  actions->addWidget(FFirstAction);
  actions->addWidget(AddButton(FActionsPage, QStringLiteral("Back to the exam"), "SupervisorBack", TChoice::Back));
  actions->addWidget(AddButton(FActionsPage, QStringLiteral("Show this kiosk's state"), "SupervisorState", TChoice::State));
  actions->addWidget(AddButton(FActionsPage, QStringLiteral("End the kiosk session"), "SupervisorEnd", TChoice::End));
  FPages->addWidget(FActionsPage);

  FStatePage = new QWidget(box);
  QVBoxLayout* state = PageLayout(FStatePage, QStringLiteral("This kiosk's state"));
  FState = new QLabel(FStatePage);
  FState->setObjectName(QStringLiteral("SupervisorStateText"));
  FState->setTextFormat(Qt::PlainText);
  FState->setTextInteractionFlags(Qt::NoTextInteraction);
  state->addWidget(FState);
  FStateBack = AddButton(FStatePage, QStringLiteral("Back to the exam"), "SupervisorStateBack", TChoice::Back);
  state->addWidget(FStateBack);
  FPages->addWidget(FStatePage);

  FEndPage = new QWidget(box);
  QVBoxLayout* end = PageLayout(FEndPage, QStringLiteral("End the kiosk session?"));
  end->addWidget(new QLabel(QStringLiteral("The exam on this computer ends, and the kiosk session with it."), FEndPage));
  FEndBack = AddButton(FEndPage, QStringLiteral("Back to the exam"), "SupervisorEndBack", TChoice::Back);
  end->addWidget(FEndBack);
  end->addWidget(AddButton(FEndPage, QStringLiteral("End the kiosk session"), "SupervisorEndConfirmed", TChoice::EndConfirmed));
  FPages->addWidget(FEndPage);

  parent->installEventFilter(this);
  hide();
}

QPushButton* TSupervisorPanel::AddButton(QWidget* page, const QString& text, const char* name, TChoice choice) {
  auto* button = new QPushButton(text, page);
  button->setObjectName(QLatin1String(name));
  // Enter does what the focused button says, as in a dialog.
  button->setAutoDefault(true);
  connect(button, &QPushButton::clicked, this, [this, choice] { emit chosen(choice); });
  return button;
}

void TSupervisorPanel::Cover() {
  setGeometry(parentWidget()->contentsRect());
  if (!isVisible()) show();
  raise();
}

void TSupervisorPanel::ShowPassword(const QString& status, bool waiting) {
  FWaiting = waiting;
  FStatus->setText(status);
  FPassword->setReadOnly(waiting);
  FPages->setCurrentWidget(FPasswordPage);
  Cover();
  FPassword->setFocus(Qt::OtherFocusReason);
}

void TSupervisorPanel::ShowActions() {
  FPages->setCurrentWidget(FActionsPage);
  Cover();
  FFirstAction->setFocus(Qt::OtherFocusReason);
}

void TSupervisorPanel::ShowState(const QString& text) {
  FState->setText(text);
  FPages->setCurrentWidget(FStatePage);
  Cover();
  FStateBack->setFocus(Qt::OtherFocusReason);
}

void TSupervisorPanel::ShowEndQuestion() {
  FPages->setCurrentWidget(FEndPage);
  Cover();
  FEndBack->setFocus(Qt::OtherFocusReason);
}

QString TSupervisorPanel::TakePassword() {
  QString typed = FPassword->text();
  // The field lets go of its text: the caller's copy is then the only one, to be overwritten.
  FPassword->clear();
  return typed;
}

QString TSupervisorPanel::StatusText() const { return FStatus->text(); }

QString TSupervisorPanel::StateText() const { return FState->text(); }

QString TSupervisorPanel::PageName() const {
  QWidget* page = FPages->currentWidget();
  return page == FPasswordPage ? QStringLiteral("password")
         : page == FActionsPage ? QStringLiteral("actions")
         : page == FStatePage   ? QStringLiteral("state")
                                : QStringLiteral("end");
}

bool TSupervisorPanel::eventFilter(QObject* watched, QEvent* event) {
  // The window's contents leave room for the on-screen keyboard at its foot: so does the panel.
  if (watched == parentWidget() && (event->type() == QEvent::Resize || event->type() == QEvent::ContentsRectChange))
    setGeometry(parentWidget()->contentsRect());
  return QWidget::eventFilter(watched, event);
}

bool TSupervisorPanel::focusNextPrevChild(bool next) {
  QWidget* page = FPages->currentWidget();
  QWidget* from = QApplication::focusWidget();
  if (!from || !page->isAncestorOf(from)) from = page;
  QWidget* candidate = from;
  // The focus chain runs through the whole window; the page's part of it is what counts here.
  for (int steps = 0; steps < 1000; ++steps) {
    candidate = next ? candidate->nextInFocusChain() : candidate->previousInFocusChain();
    if (candidate == from) break;
    if (page->isAncestorOf(candidate) && candidate->isVisible() && candidate->isEnabled() &&
        (candidate->focusPolicy() & Qt::TabFocus)) {
      candidate->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
      return true;
    }
  }
  return true;
}

void TSupervisorPanel::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    emit escaped();
    return;
  }
  // Nothing typed here goes on to the window below.
  event->accept();
}

void TSupervisorPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor(0, 0, 0, 200));
}
