// The writer thread takes the writes of the player's files away from the
// frame: one after another in the order given, on a thread of its own; what
// each has to say comes back to the caller's thread only when it collects,
// and the end of the run waits for every write, those a `then` gives too.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "PlayerFiles/WriterThread.h"

TEST(WriterThread, WritesRunInOrderOnItsThreadAndTellTheCallerWhenItCollects) {
  WriterThread writes;
  startWriterThread(writes);
  EXPECT_TRUE(writerThreadRuns(writes));
  const std::thread::id caller = std::this_thread::get_id();
  std::mutex guard;
  std::vector<int> order;          // as the writes ran
  std::vector<int> told;           // as their `then`s ran
  bool allOnTheThread = true, allToldHere = true;
  for (int i = 0; i < 50; ++i)
    queueWrite(
        writes,
        [&, i] {
          std::lock_guard<std::mutex> lock(guard);
          order.push_back(i);
          allOnTheThread = allOnTheThread && std::this_thread::get_id() != caller;
        },
        [&, i] {
          told.push_back(i);
          allToldHere = allToldHere && std::this_thread::get_id() == caller;
          // A `then` may give a write of its own: the end waits for it too.
          if (i == 49) queueWrite(writes, [&] {
              std::lock_guard<std::mutex> lock(guard);
              order.push_back(50);
            });
        });
  // Nothing is told before the caller collects.
  EXPECT_TRUE(told.empty());
  finishWrites(writes);
  std::vector<int> expected;
  for (int i = 0; i <= 50; ++i) expected.push_back(i);
  EXPECT_EQ(order, expected);
  expected.pop_back();
  EXPECT_EQ(told, expected);
  EXPECT_TRUE(allOnTheThread);
  EXPECT_TRUE(allToldHere);

  // Stopped, the writes are done where they are given again.
  stopWriterThread(writes);
  EXPECT_FALSE(writerThreadRuns(writes));
  bool done = false, said = false;
  queueWrite(writes, [&] { done = true; }, [&] { said = true; });
  EXPECT_TRUE(done);
  EXPECT_TRUE(said);
}

TEST(WriterThread, ItsEndWaitsForTheWritesGiven) {
  const std::shared_ptr<int> written = std::make_shared<int>(0);
  {
    WriterThread writes;
    startWriterThread(writes);
    for (int i = 0; i < 20; ++i) queueWrite(writes, [written] { ++*written; });
  }
  EXPECT_EQ(*written, 20);
}
