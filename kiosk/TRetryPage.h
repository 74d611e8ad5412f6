// Quessel's own page in place of one that could not be reached: one sentence on what happened,
// a countdown to the next try and a "Try now" button that asks the program for the try at once
// (kTryNowUrl). The window's timer makes the tries; the countdown only shows them.
#pragma once

#include <QString>

#include "cef_types.h"

class TRetryPage {
 public:
  // The address the page is shown under; a load that ends there is the page itself.
  static constexpr const char* kUrl = "source://retry";
  // Where "Try now" goes; the program cancels that navigation and makes the try itself.
  static constexpr const char* kTryNowUrl = "source://retry/now";

  // The page for a load of failedUrl that failed with errorCode, with the next try in seconds.
  static QString Html(cef_errorcode_t errorCode, const QString& failedUrl, qint64 seconds);
  // What went wrong, as the end of a sentence.
  static QString Reason(cef_errorcode_t errorCode);
};
