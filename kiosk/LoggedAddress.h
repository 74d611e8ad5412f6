// Addresses as Quessel writes them to its log: without query string, fragment or user info,
// which may carry what a candidate typed, a session token or a password. Relies on Qt Core only.
#pragma once

#include <QString>

QString LoggedAddress(const QString& url);
// The host alone (empty for an address without one), for fields that name no more than that.
QString LoggedHost(const QString& url);
