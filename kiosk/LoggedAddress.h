// Addresses as Quessel writes them to its log: without query string, fragment or user info,
// which may carry what a candidate typed, a session token or a password. Relies on Qt Core only.
#pragma once

#include <QString>

QString LoggedAddress(const QString& url);
