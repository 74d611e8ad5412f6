// The zoom a candidate steps through with the keys and the wheel, in percent, and how a percent
// maps to the engine's zoom level (a factor of 1.2 per level, 0 is 100 %). Pure arithmetic.
#pragma once

#include <array>

class TZoomSteps {
 public:
  static constexpr int kMinPercent = 25;
  static constexpr int kMaxPercent = 500;
  // The stops, as browsers offer them.
  static constexpr std::array<int, 17> kPercents = {25, 33, 50, 67, 75, 80, 90, 100, 110,
                                                    125, 150, 175, 200, 250, 300, 400, 500};

  // The first stop above percent (the largest stop at the top); a zoom between stops, say one a
  // hall set, goes to the next one.
  static int Larger(double percent);
  // The first stop below percent (the smallest at the bottom).
  static int Smaller(double percent);
  static double LevelOf(double percent);
  static double PercentOf(double level);
};
