// The pages of the demo portal and of the demo search site, told apart by the Host header. Any
// user name and password sign in; the name is kept in a cookie, so the home page is a plain GET
// that can be loaded again (a crashed page comes back without resending the sign-in form).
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
  std::optional<FixtureRoute> portalAnswer(const FixtureRequest& request) const;
  FixtureRoute loginPage(const QString& message) const;
  FixtureRoute searchPage(const QString& query) const;

  QString FPortalHost;
  QString FSearchHost;
};
