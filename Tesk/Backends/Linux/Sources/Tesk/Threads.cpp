/*
 * Wraps pthread mutexes and threads in types whose handles are opaque bytes. createThread takes a
 * record from a fixed table, fills it and starts threadEntry on it; waitAndDestroy joins the
 * thread. Both hold tableMutex while they work.
 */
#include <Tesk/Log.h>
#include <Tesk/Threads.h>

#include <pthread.h>

#include <cerrno>
#include <new>

namespace Tesk {

static_assert(sizeof(pthread_mutex_t) <= sizeof(Mutex::handle) && alignof(pthread_mutex_t) <= alignof(Mutex),
              "a pthread mutex must fit the opaque handle of Mutex");
static_assert(sizeof(pthread_t) <= sizeof(Thread::thread) && alignof(pthread_t) <= alignof(Thread),
              "a pthread handle must fit the opaque handle of Thread");

namespace {
pthread_mutex_t* native(Mutex* m) { return reinterpret_cast<pthread_mutex_t*>(m->handle.bytes); }
pthread_t* native(Thread* t) { return reinterpret_cast<pthread_t*>(t->thread.bytes); }
}  // namespace

// Placement new starts the pthread object's lifetime inside the opaque bytes. A default mutex is
// not recursive, so a thread must not lock it again while holding it.
void Mutex::create() { pthread_mutex_init(new (handle.bytes) pthread_mutex_t, nullptr); }
void Mutex::destroy() { pthread_mutex_destroy(native(this)); }
void Mutex::lock() { pthread_mutex_lock(native(this)); }
void Mutex::unlock() { pthread_mutex_unlock(native(this)); }

namespace {
Thread threads[MAX_THREADS];
int threadCount = 0;
pthread_mutex_t tableMutex = PTHREAD_MUTEX_INITIALIZER;

void* threadEntry(void* record) {
  Thread* t = (Thread*)record;
  t->function(t->param);
  pthread_exit(nullptr);
  return nullptr;
}
}  // namespace

Thread* createThread(void (*function)(void* param), void* param) {
  pthread_mutex_lock(&tableMutex);
  if (threadCount >= MAX_THREADS) {
    pthread_mutex_unlock(&tableMutex);
    log(Warning, "Could not create thread: all %i thread records are used", MAX_THREADS);
    return nullptr;
  }
  Thread* t = &threads[threadCount++];
  // Both fields are filled in before pthread_create, because the new thread may read them at once.
  t->param = param;
  t->function = function;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  // Asks for 64 KiB of stack, so thread functions must keep large buffers off it.
  pthread_attr_setstacksize(&attr, 65536);
  sched_param sp = {};
  sp.sched_priority = 0;
  pthread_attr_setschedparam(&attr, &sp);
  int result = pthread_create(new (t->thread.bytes) pthread_t, &attr, threadEntry, t);
  pthread_attr_destroy(&attr);
  pthread_mutex_unlock(&tableMutex);
  // pthread_create returns its error code instead of setting errno.
  if (result != 0) {
    log(Warning, "Could not create thread (error %i)", result);
    return nullptr;
  }
  return t;
}

void waitAndDestroy(Thread* thread) {
  // Null is accepted, so the result of a failed createThread can be passed in unchecked.
  if (!thread) return;
  pthread_mutex_lock(&tableMutex);
  // A join that reports an error is retried, as long as the thread exists;
  // joining an unknown or already joined thread cannot succeed, so stop there.
  int result;
  while ((result = pthread_join(*native(thread), nullptr)) != 0 && result != ESRCH && result != EINVAL) {
  }
  pthread_mutex_unlock(&tableMutex);
}

void threadsInit() { pthread_mutex_init(&tableMutex, nullptr); }
void threadsQuit() { pthread_mutex_destroy(&tableMutex); }

}  // namespace Tesk
