// std::shared_mutex that gives its lock back when it goes. MinGW's libstdc++ never destroys the
// pthread lock behind std::shared_mutex (it is statically initialised), and winpthreads makes the
// lock's mutexes and semaphores on first use: every std::shared_mutex that was ever locked keeps
// two semaphore handles for the life of the process. Elsewhere the destroy costs nothing.
#pragma once

#include <shared_mutex>

#if defined(_WIN32)
#include <pthread.h>
#endif

namespace tessel {

class SharedMutex : public std::shared_mutex {
 public:
  SharedMutex() = default;
  ~SharedMutex() {
#if defined(_WIN32) && defined(PTHREAD_RWLOCK_INITIALIZER)
    pthread_rwlock_destroy(static_cast<pthread_rwlock_t*>(native_handle()));
#endif
  }
  SharedMutex(const SharedMutex&) = delete;
  SharedMutex& operator=(const SharedMutex&) = delete;
};

}  // namespace tessel
