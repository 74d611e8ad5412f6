#include "EngineInputHints.h"

#include <QApplication>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodQueryEvent>
#include <QPointer>
#include <QWebEngineScript>
#include <QWebEngineView>

#include "EngineInputKinds.h"

namespace {

// The innermost focused element, through the frames the page may reach: its inputmode and type.
// Run apart from the page's own scripts, so the page's globals do not change the answer.
constexpr char kFocusedField[] =
    "(function(){var e=document.activeElement;"
    "try{while(e&&e.contentDocument&&e.contentDocument.activeElement)e=e.contentDocument.activeElement;}catch(x){}"
    "if(!e||!e.getAttribute)return '';"
    "return (e.getAttribute('inputmode')||'').toLowerCase()+'|'+(e.localName==='input'?e.type:'');})()";

}  // namespace

EngineInputHints::EngineInputHints(QWebEngineView* view) : QObject(view), FView(view) {
  // The field's widget is made and replaced by the engine: the whole application is watched.
  QCoreApplication::instance()->installEventFilter(this);
}

bool EngineInputHints::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::InputMethodQuery || FAnswering) return false;
  // Questions go to the focused widget or, in the engine's widget, to the item in it that has the
  // focus.
  QWidget* focus = QApplication::focusWidget();
  if (!focus || (focus != FView && !FView->isAncestorOf(focus)) || (watched->isWidgetType() && watched != focus))
    return false;
  auto* query = static_cast<QInputMethodQueryEvent*>(event);
  if (!(query->queries() & Qt::ImHints)) return false;
  // The engine answers first; the field's hints are then worked into its answer.
  FAnswering = true;
  QCoreApplication::sendEvent(watched, event);
  FAnswering = false;
  Learn();
  if (FField) {
    const auto engine = Qt::InputMethodHints(query->value(Qt::ImHints).toInt());
    query->setValue(Qt::ImHints, int(EngineInputKinds::Merged(engine, FField)));
  }
  return true;
}

void EngineInputHints::Learn() {
  // One question at a time; a question asked meanwhile may be about another field.
  if (FAsking) {
    FAskAgain = true;
    return;
  }
  FAsking = true;
  const QPointer<EngineInputHints> self(this);
  FView->page()->runJavaScript(QString::fromLatin1(kFocusedField), QWebEngineScript::ApplicationWorld,
                               [self](const QVariant& result) {
                                 if (!self) return;
                                 self->FAsking = false;
                                 const QString answer = result.toString();
                                 const Qt::InputMethodHints field =
                                     EngineInputKinds::HintsFor(answer.section(u'|', 0, 0), answer.section(u'|', 1, 1));
                                 if (field != self->FField) {
                                   self->FField = field;
                                   QGuiApplication::inputMethod()->update(Qt::ImHints);
                                 }
                                 if (self->FAskAgain) {
                                   self->FAskAgain = false;
                                   self->Learn();
                                 }
                               });
}
