// A lock and its condition for handing blocks from one thread to another, many times a second.
//
// On Windows they are the system's slim lock and condition variable, which wait without a kernel
// object: the C++ runtime's mutex and condition of this toolchain wait on a semaphore, a trip
// to the kernel at every hand-over (under Wine, to its server), which cost more than the
// overlap won. Elsewhere they are the standard library's own.
#pragma once

#include <mutex>

#ifndef _WIN32
#include <condition_variable>
#endif

namespace handoff {

// Takes turns as std::mutex does; held by std::lock_guard or std::unique_lock.
class Lock {
 public:
  Lock() = default;
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;
  void lock();
  void unlock();

 private:
  friend class Condition;
#ifdef _WIN32
  void* systemLock_ = nullptr;  // an SRWLOCK: one pointer, free while zero
#else
  std::mutex mutex_;
#endif
};

class Condition {
 public:
  Condition() = default;
  Condition(const Condition&) = delete;
  Condition& operator=(const Condition&) = delete;
  // Lets the lock go until woken, as often as it takes for done() to hold; done runs under the lock.
  template <class Done>
  void Wait(std::unique_lock<Lock>& hold, Done done) {
    while (!done()) WaitOnce(hold);
  }
  void NotifyOne();

 private:
  void WaitOnce(std::unique_lock<Lock>& hold);
#ifdef _WIN32
  void* systemVariable_ = nullptr;  // a CONDITION_VARIABLE: one pointer, zero when new
#else
  std::condition_variable condition_;
#endif
};

}  // namespace handoff
