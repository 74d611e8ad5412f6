#include "EngineProcessMessage.h"

#include "EngineListValue.h"

EngineProcessMessage::EngineProcessMessage(CefString name)
    : FName(std::move(name)), FArguments(new EngineListValue) {}
