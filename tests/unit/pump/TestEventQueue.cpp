// The engine's queue of notifications for the work pump: a pump tick that finds it empty, which
// is every tick of an idle browser (a hundred a second), allocates nothing.
#include <cstdlib>
#include <new>

#include <QtTest>

#include "EngineEventQueue.h"

namespace {
int gAllocations = 0;
}  // namespace

void* operator new(std::size_t size) {
  ++gAllocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

class TestEventQueue : public QObject {
  Q_OBJECT

 private slots:
  // The queue's past before the idle delivery: how many events went through it, and whether it
  // was cleared instead of delivered.
  void emptyDeliveryAllocatesNothing_data() {
    QTest::addColumn<int>("events");
    QTest::addColumn<bool>("cleared");
    QTest::newRow("never used") << 0 << false;
    QTest::newRow("after delivering one") << 1 << false;
    QTest::newRow("after delivering many") << 100 << false;
    QTest::newRow("after a clear") << 3 << true;
  }
  void emptyDeliveryAllocatesNothing() {
    QFETCH(int, events);
    QFETCH(bool, cleared);
    EngineEventQueue queue;
    int delivered = 0;
    for (int i = 0; i < events; ++i) queue.Post([&delivered] { ++delivered; });
    if (cleared)
      queue.Clear();
    else
      queue.Deliver();
    QCOMPARE(delivered, cleared ? 0 : events);

    const int before = gAllocations;
    for (int tick = 0; tick < 10; ++tick) queue.Deliver();
    QCOMPARE(gAllocations - before, 0);
  }
};

QTEST_APPLESS_MAIN(TestEventQueue)
#include "TestEventQueue.moc"
