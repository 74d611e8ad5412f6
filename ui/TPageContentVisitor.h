// Receives a frame's source or text and shows it, escaped, as a page of its own in the main
// window's browser. Holds nothing of the window: it looks the window up when the content comes.
#pragma once

#include <QString>

#include "cef_string_visitor.h"

class TPageContentVisitor : public CefStringVisitor {
 public:
  TPageContentVisitor(const QString& head, const QString& address);

  void Visit(const CefString& string) override;

  // head + content with "<" and ">" escaped + the page's tail.
  static QString BuildPage(const QString& head, const QString& content);

 private:
  QString FHead;
  QString FAddress;
};
