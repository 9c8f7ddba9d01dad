#pragma once

#include <pthread.h>

namespace Tesk {

class Mutex {
 public:
  void create();
  void destroy();
  void lock();
  void unlock();

 private:
  pthread_mutex_t mutex;
};

struct Thread {
  void* param;
  void (*function)(void* param);
  pthread_t thread;
};

const int MAX_THREADS = 8;

// Starts function(param) on a new thread with a 64 KiB stack. Records are
// never reused: once the table of MAX_THREADS is used up, nothing is started
// and null is returned.
Thread* createThread(void (*function)(void* param), void* param);
// Joins the thread.
void waitAndDestroy(Thread* thread);
void threadsInit();
void threadsQuit();

}  // namespace Tesk
