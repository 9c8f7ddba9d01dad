#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// The player's files written away from the frame: a thread of the game's
// takes the writes it is given (a war's line in wars.tsv, a demo's bytes and
// its finish, the settings, a screenshot) one after another, in the order
// they were given, so that a slow disk never holds a frame up. What a write
// has to tell the player comes back to the main thread, which shows it at
// its next collectWrites, a frame or two after the player acted.
//
// Before startWriterThread (the tools, the tests, the start-up) a write is
// done at once, where it is given, and what it tells is shown at once too.
struct WriterThread {
  // One write: `work` runs on the thread; `then`, when set, on the main
  // thread once `work` is done. What `work` finds is handed to `then`
  // through what both captured.
  struct Job {
    std::function<void()> work;
    std::function<void()> then;
  };

  std::thread thread;
  std::mutex mutex;
  std::condition_variable wake;  // a job is waiting, or the thread is to end
  std::condition_variable done;  // a job is done
  std::deque<Job> waiting;       // given, not yet taken by the thread
  std::vector<std::function<void()>> finished;  // the `then`s of jobs done
  bool working = false;          // the thread is running a job
  bool ending = false;

  WriterThread() = default;
  WriterThread(const WriterThread&) = delete;
  WriterThread& operator=(const WriterThread&) = delete;
  // Waits for the writes given, then ends the thread; their `then`s are not
  // run (what they would show has nowhere to go).
  ~WriterThread();
};

// Starts the thread; from then on writes are done there.
void startWriterThread(WriterThread& writes);
// Whether the thread runs (started, not yet stopped).
bool writerThreadRuns(const WriterThread& writes);
// Gives the thread a write: `work` there, then `then` on the main thread.
// Without the thread, both at once.
void queueWrite(WriterThread& writes, std::function<void()> work, std::function<void()> then = nullptr);
// On the main thread, once a frame: the `then`s of the writes done since.
void collectWrites(WriterThread& writes);
// Waits until every write given so far is done, then runs their `then`s:
// the end of the run, which keeps every file it was given.
void finishWrites(WriterThread& writes);
// finishWrites, then ends the thread; later writes are done at once again.
void stopWriterThread(WriterThread& writes);
