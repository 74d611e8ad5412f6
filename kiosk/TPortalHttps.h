// Keeps the portal's host on https: an address for plain http (or ws) to that host becomes the
// same address over https (wss), so such a request is never sent. The portal's host is the one
// the kiosk proof and the lock-down know; other hosts keep their scheme. Relies on Qt Core only.
#pragma once

#include <QString>
#include <QUrl>

class TPortalHttps {
 public:
  // portalHost: a host name as the build names the portal; empty or !enabled: nothing changes.
  TPortalHttps(const QString& portalHost, bool enabled);

  bool Enabled() const { return FEnabled; }
  // Whether url is plain http or ws to the portal's host.
  bool IsInsecurePortal(const QUrl& url) const;
  // url over https (wss) when it is plain to the portal's host; otherwise url as it is. A port
  // given for http stays, unless it is http's own (80), which becomes https's.
  QUrl Secured(const QUrl& url) const;

 private:
  QString FHost;
  bool FEnabled;
};
