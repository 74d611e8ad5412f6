// The look shared by every page of the demo portal and the demo search site: one HTML answer
// with the demo's style sheet, a title, the content and an optional page script.
#pragma once

#include <QString>

#include "FixtureRoute.h"

class DemoPage {
 public:
  static FixtureRoute html(const QString& title, const QString& content, const QString& script = {});
};
