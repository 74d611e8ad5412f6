// The pages of the demo portal and of the demo search site, told apart by the Host header.
#pragma once

#include <optional>

#include <QString>

#include "FixtureRequest.h"
#include "FixtureRoute.h"

class DemoPortal {
 public:
  DemoPortal(QString portalHost, QString searchHost);

  std::optional<FixtureRoute> answer(const FixtureRequest& request) const;

 private:
  FixtureRoute loginPage(const QString& message) const;
  FixtureRoute welcomePage(const QString& user) const;
  FixtureRoute searchPage(const QString& query) const;

  QString FPortalHost;
  QString FSearchHost;
};
