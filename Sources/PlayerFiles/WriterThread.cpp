/*
 * Runs queued jobs one at a time on a worker thread and hands their follow-ups back to whoever
 * collects them. queueWrite puts a job in `waiting`; writeAll takes it, runs its work with the
 * mutex released and puts its `then` in `finished`, which collectWrites and finishWrites empty and
 * run. The mutex guards the two queues and the flag `working`.
 */
#include "PlayerFiles/WriterThread.h"

#include <utility>

namespace {

void writeAll(WriterThread* writes) {
  std::unique_lock<std::mutex> lock(writes->mutex);
  for (;;) {
    writes->wake.wait(lock, [&] { return writes->ending || !writes->waiting.empty(); });
    if (writes->waiting.empty()) return;  // ending, and nothing is left to write
    WriterThread::Job job = std::move(writes->waiting.front());
    writes->waiting.pop_front();
    // Set before the lock is let go: the queue may now be empty while the job still runs, and
    // finishWrites would otherwise take it for done.
    writes->working = true;
    lock.unlock();
    job.work();
    lock.lock();
    writes->working = false;
    if (job.then) writes->finished.push_back(std::move(job.then));
    writes->done.notify_all();
  }
}

// Takes the `then`s of the jobs done so far, for the caller to run outside
// the lock (a `then` may give a new write).
std::vector<std::function<void()>> takeFinished(WriterThread& writes) {
  std::lock_guard<std::mutex> lock(writes.mutex);
  std::vector<std::function<void()>> finished;
  finished.swap(writes.finished);
  return finished;
}

void endThread(WriterThread& writes) {
  if (!writes.thread.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(writes.mutex);
    writes.ending = true;
  }
  writes.wake.notify_all();
  writes.thread.join();
  // Cleared so that a thread started later does not end as soon as its queue is empty.
  writes.ending = false;
}

}  // namespace

WriterThread::~WriterThread() { endThread(*this); }

void startWriterThread(WriterThread& writes) {
  if (writes.thread.joinable()) return;
  writes.thread = std::thread(writeAll, &writes);
}

bool writerThreadRuns(const WriterThread& writes) { return writes.thread.joinable(); }

void queueWrite(WriterThread& writes, std::function<void()> work, std::function<void()> then) {
  if (!writes.thread.joinable()) {
    work();
    if (then) then();
    return;
  }
  {
    std::lock_guard<std::mutex> lock(writes.mutex);
    writes.waiting.push_back(WriterThread::Job{std::move(work), std::move(then)});
  }
  writes.wake.notify_one();
}

void collectWrites(WriterThread& writes) {
  for (const std::function<void()>& then : takeFinished(writes)) then();
}

void finishWrites(WriterThread& writes) {
  // A `then` may give further writes: wait for those too.
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(writes.mutex);
      writes.done.wait(lock, [&] { return writes.waiting.empty() && !writes.working; });
    }
    std::vector<std::function<void()>> finished = takeFinished(writes);
    // No `then` ran in this round, so none can have queued another write.
    if (finished.empty()) return;
    for (const std::function<void()>& then : finished) then();
  }
}

void stopWriterThread(WriterThread& writes) {
  finishWrites(writes);
  endThread(writes);
}
