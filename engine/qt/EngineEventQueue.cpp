#include "EngineEventQueue.h"

void EngineEventQueue::Post(std::function<void()> event) { FEvents.push_back(std::move(event)); }

void EngineEventQueue::Deliver() {
  // Most calls find nothing; an empty deque still allocates when constructed.
  if (FEvents.empty()) return;
  std::deque<std::function<void()>> due;
  due.swap(FEvents);
  for (auto& event : due) event();
}

void EngineEventQueue::Clear() { FEvents.clear(); }
