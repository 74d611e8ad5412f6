// Colour-key transparency of a top-level window: whatever the window shows in exactly the key
// colour is see-through.
#pragma once

#include <QColor>

class QWidget;

// Makes window a layered window with key as its transparent colour. Needs the window's native
// handle, so call it again whenever that handle is (re)created. False where the window system
// has no such feature.
bool SetColorKeyTransparency(QWidget* window, const QColor& key);
