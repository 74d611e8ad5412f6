#include "EngineInputKinds.h"

namespace {

// The hints that say which characters a field takes.
constexpr Qt::InputMethodHints kKinds = Qt::ImhDigitsOnly | Qt::ImhFormattedNumbersOnly | Qt::ImhDialableCharactersOnly |
                                        Qt::ImhEmailCharactersOnly | Qt::ImhUrlCharactersOnly;

}  // namespace

Qt::InputMethodHints EngineInputKinds::HintsFor(const QString& inputMode, const QString& type) {
  Qt::InputMethodHints hints;
  if (inputMode == u"numeric")
    hints = Qt::ImhDigitsOnly;
  else if (inputMode == u"decimal")
    hints = Qt::ImhFormattedNumbersOnly;
  else if (inputMode == u"tel")
    hints = Qt::ImhDialableCharactersOnly;
  else if (inputMode == u"email")
    hints = Qt::ImhEmailCharactersOnly;
  else if (inputMode == u"url")
    hints = Qt::ImhUrlCharactersOnly;
  // A password is neither shown in suggestions nor learnt by them.
  if (type == u"password") hints |= Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText;
  return hints;
}

Qt::InputMethodHints EngineInputKinds::Merged(Qt::InputMethodHints engine, Qt::InputMethodHints field) {
  if (field & kKinds) engine &= ~kKinds;
  return engine | field;
}
