// What kind of text a page's field takes, as input method hints: from its inputmode attribute
// and its type. Needs Qt Core only.
#pragma once

#include <QString>

namespace EngineInputKinds {

// The hints a field with this inputmode attribute and type implies.
Qt::InputMethodHints HintsFor(const QString& inputMode, const QString& type);
// The engine's answer `engine` with the field's hints `field` in it: the field's kind of
// characters replaces the engine's, its other hints are added.
Qt::InputMethodHints Merged(Qt::InputMethodHints engine, Qt::InputMethodHints field);

}  // namespace EngineInputKinds
