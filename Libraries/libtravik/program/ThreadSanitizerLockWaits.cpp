// The collector stops the world with signals. The thread sanitizer holds a signal back while its thread
// waits for a mutex or a reader-writer lock, so a registered thread waiting for a lock that the collecting
// thread holds (the collector's own, or one held by a thread already stopped) never acknowledges, and the
// collection aborts after some seconds with "Signals delivery fails constantly". These builds wait for
// those locks by trying them between short sleeps instead: the sanitizer delivers held-back signals at
// each of those calls, and still sees every successful try as the acquisition it is.
//
// They must be the program's own, linked into every executable and into no shared library: only the
// executable comes before the sanitizer in symbol look-up. Defined in a shared library they come after it,
// so the sanitizer's own wait runs first, holding signals back, and finds these as the next definition:
// each acquisition is then seen twice and each release once, and after 64 reader locks the sanitizer's
// lock tracking stops the program.
#if defined(__SANITIZE_THREAD__)
#include <errno.h>
#include <pthread.h>
#include <time.h>

namespace {

template <typename Try, typename Lock>
int WaitByTrying(Try tryLock, Lock* lock) {
  for (;;) {
    const int result = tryLock(lock);
    if (result != EBUSY) return result;
    timespec pause{0, 20000};
    nanosleep(&pause, nullptr);
  }
}

}  // namespace

extern "C" int pthread_mutex_lock(pthread_mutex_t* mutex) { return WaitByTrying(&pthread_mutex_trylock, mutex); }
extern "C" int pthread_rwlock_rdlock(pthread_rwlock_t* lock) { return WaitByTrying(&pthread_rwlock_tryrdlock, lock); }
extern "C" int pthread_rwlock_wrlock(pthread_rwlock_t* lock) { return WaitByTrying(&pthread_rwlock_trywrlock, lock); }
#endif
