/*
 * Starts threads that get their state through a void pointer, and reads the results after
 * waitAndDestroy has joined them.
 */
#include <Tesk/Threads.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>

using namespace Tesk;

namespace {
void setFlag(void* p) { static_cast<std::atomic<int>*>(p)->store(1); }

struct Shared {
  Mutex mutex;
  int inside = 0;
  int maxInside = 0;
  long counter = 0;
};

void worker(void* p) {
  Shared* s = static_cast<Shared*>(p);
  for (int i = 0; i < 2000; ++i) {
    s->mutex.lock();
    int now = ++s->inside;
    if (now > s->maxInside) s->maxInside = now;
    // The count is read here and written back after the possible sleep, so a second thread let in
    // between would lose increments and leave less than 2 * 2000 = 4000.
    long c = s->counter;
    if (i % 500 == 0) usleep(100);  // hold the lock across a sleep now and then
    s->counter = c + 1;
    --s->inside;
    s->mutex.unlock();
  }
}

void nothing(void*) {}
}  // namespace

TEST(Threads, ThreadRunsAndIsJoined) {
  std::atomic<int> flag{0};
  Thread* t = createThread(setFlag, &flag);
  ASSERT_NE(t, nullptr);
  waitAndDestroy(t);
  EXPECT_EQ(flag.load(), 1);
}

TEST(Threads, MutexExcludes) {
  Shared shared;
  shared.mutex.create();
  Thread* a = createThread(worker, &shared);
  Thread* b = createThread(worker, &shared);
  waitAndDestroy(a);
  waitAndDestroy(b);
  shared.mutex.destroy();
  EXPECT_EQ(shared.maxInside, 1);
  EXPECT_EQ(shared.counter, 4000);
}

TEST(Threads, NinthThreadIsRefusedWithoutOverrunningTheTable) {
  // Each thread is joined before the next starts, yet one more is refused afterwards: joining
  // gives no place back, so this needs a process that has created no threads before.
  for (int i = 0; i < MAX_THREADS; ++i) {
    Thread* t = createThread(nothing, nullptr);
    ASSERT_NE(t, nullptr);
    waitAndDestroy(t);
  }
  testing::internal::CaptureStderr();
  EXPECT_EQ(createThread(nothing, nullptr), nullptr);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Could not create thread"), std::string::npos);
}
