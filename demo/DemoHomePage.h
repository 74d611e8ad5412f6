// The demo portal's home page after sign-in: what to try in Quessel, each item with one line on
// what should happen. Its links lead to the portal's own pages, to the host "home" (which Quessel
// sends to the search host) and to a host that never resolves.
#pragma once

#include <QString>

#include "FixtureRoute.h"

class DemoHomePage {
 public:
  // proof: what the portal made of the kiosk proof, shown at the top; empty: nothing.
  static FixtureRoute page(const QString& user, const QString& proof = {});

  // The portal's pages that the home page links to.
  static const QString kPath;
  static const QString kPopupPath;
  static const QString kDownloadPath;
};
