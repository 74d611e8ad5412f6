// Conversions between the interface's UTF-16 text and Qt's.
#pragma once

#include <QString>
#include <QUrl>

#include "cef_base.h"

inline QString toQt(const CefString& s) { return QString::fromStdU16String(s); }
inline CefString toCef(const QString& s) { return s.toStdU16String(); }
inline CefString toCef(const QUrl& u) { return u.toString(QUrl::FullyEncoded).toStdU16String(); }
