#pragma once

namespace Tesk {

// Room for a platform object that this portable header keeps opaque: the
// backend builds its own type in the bytes and checks at compile time that it
// fits and is aligned.
template <int Size>
struct alignas(8) OpaqueHandle {
  unsigned char bytes[Size];
};

class Mutex {
 public:
  // Initialises the mutex with default attributes; call before the first lock.
  void create();
  void destroy();
  void lock();
  void unlock();

  OpaqueHandle<64> handle;  // the platform's mutex
};

struct Thread {
  void* param;
  void (*function)(void* param);
  OpaqueHandle<16> thread;  // the platform's thread handle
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
