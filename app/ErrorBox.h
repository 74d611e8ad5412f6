#pragma once

#include <string>

// The run-time's answer to a start-up failure: the text on stderr and, when a display is
// there, a task-modal error box titled "Application Error".
void ShowApplicationError(const std::string& message, int argc, char** argv);
