// Whether the window system can be reached before Qt is asked to: Qt aborts the process when it
// cannot open its display, and a program started without one must say so and end instead.
#pragma once

#include <string>

// Empty when a display is there (or a Qt platform is chosen explicitly); otherwise one line
// saying what is missing.
std::string DisplayProblem();
