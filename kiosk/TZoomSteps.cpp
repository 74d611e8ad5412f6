#include "TZoomSteps.h"

#include <cmath>

namespace {

constexpr double kFactorPerLevel = 1.2;
// A level read back from the engine comes through a factor; within this it is on the stop.
constexpr double kSlackPercent = 0.5;

}  // namespace

int TZoomSteps::Larger(double percent) {
  for (const int stop : kPercents)
    if (stop > percent + kSlackPercent) return stop;
  return kMaxPercent;
}

int TZoomSteps::Smaller(double percent) {
  for (auto stop = kPercents.rbegin(); stop != kPercents.rend(); ++stop)
    if (*stop < percent - kSlackPercent) return *stop;
  return kMinPercent;
}

double TZoomSteps::LevelOf(double percent) { return std::log(percent / 100.0) / std::log(kFactorPerLevel); }

double TZoomSteps::PercentOf(double level) { return 100.0 * std::pow(kFactorPerLevel, level); }
