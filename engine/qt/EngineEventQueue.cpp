#include "EngineEventQueue.h"

void EngineEventQueue::Post(std::function<void()> event) { FEvents.push_back(std::move(event)); }

void EngineEventQueue::Deliver() {
  std::deque<std::function<void()>> due;
  due.swap(FEvents);
  for (auto& event : due) event();
}

void EngineEventQueue::Clear() { FEvents.clear(); }
