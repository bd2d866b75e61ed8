#include "engine/HandOffLock.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace handoff {

#ifdef _WIN32
static_assert(sizeof(SRWLOCK) == sizeof(void*) && sizeof(CONDITION_VARIABLE) == sizeof(void*),
              "the system's lock and condition variable are one pointer each, zero when new");

namespace {
SRWLOCK* AsLock(void*& place) { return reinterpret_cast<SRWLOCK*>(&place); }
CONDITION_VARIABLE* AsVariable(void*& place) { return reinterpret_cast<CONDITION_VARIABLE*>(&place); }
}  // namespace

void Lock::lock() { AcquireSRWLockExclusive(AsLock(systemLock_)); }
void Lock::unlock() { ReleaseSRWLockExclusive(AsLock(systemLock_)); }

// Without a time limit the wait ends only when woken (or spuriously, which Wait's loop absorbs).
void Condition::WaitOnce(std::unique_lock<Lock>& hold) {
  SleepConditionVariableSRW(AsVariable(systemVariable_), AsLock(hold.mutex()->systemLock_), INFINITE, 0);
}
void Condition::NotifyOne() { WakeConditionVariable(AsVariable(systemVariable_)); }
#else
void Lock::lock() { mutex_.lock(); }
void Lock::unlock() { mutex_.unlock(); }

void Condition::WaitOnce(std::unique_lock<Lock>& hold) {
  // The caller's hold on the same mutex, lent to the standard condition for the wait.
  std::unique_lock<std::mutex> inner(hold.mutex()->mutex_, std::adopt_lock);
  condition_.wait(inner);
  inner.release();
}
void Condition::NotifyOne() { condition_.notify_one(); }
#endif

}  // namespace handoff
