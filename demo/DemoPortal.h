// The pages of the demo portal and of the demo search site, told apart by the Host header. Any
// user name and password sign in; the name is kept in a cookie, so the home page is a plain GET
// that can be loaded again (a crashed page comes back without resending the sign-in form).
#pragma once

#include <optional>

#include <QString>

#include "DemoProofVerifier.h"
#include "FixtureRequest.h"
#include "FixtureRoute.h"

class DemoPortal {
 public:
  DemoPortal(QString portalHost, QString searchHost);

  // proof: the request's kiosk proof as checked; null when the portal checks none.
  std::optional<FixtureRoute> answer(const FixtureRequest& request,
                                     const DemoProofVerifier::Result* proof = nullptr) const;
  // Whether the request is for the portal's host (the one whose requests carry a proof).
  bool isPortal(const FixtureRequest& request) const;
  // The 403 page for a request whose proof is missing or not valid.
  static FixtureRoute refusal(const DemoProofVerifier::Result& proof);
  // The request's address as the proof covers it: http://Host path?query.
  static QByteArray address(const FixtureRequest& request);

 private:
  std::optional<FixtureRoute> portalAnswer(const FixtureRequest& request,
                                           const DemoProofVerifier::Result* proof) const;
  FixtureRoute loginPage(const QString& message) const;
  FixtureRoute searchPage(const QString& query) const;

  QString FPortalHost;
  QString FSearchHost;
};
