#include "Handover.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace handover {

#ifdef _WIN32
static_assert(sizeof(SRWLOCK) == sizeof(void*) && sizeof(CONDITION_VARIABLE) == sizeof(void*),
              "the system's lock and condition variable are one pointer each, zero when new");

namespace {
SRWLOCK* Slim(void*& slim) { return reinterpret_cast<SRWLOCK*>(&slim); }
CONDITION_VARIABLE* Variable(void*& slim) { return reinterpret_cast<CONDITION_VARIABLE*>(&slim); }
}  // namespace

void Lock::lock() { AcquireSRWLockExclusive(Slim(slim_)); }
void Lock::unlock() { ReleaseSRWLockExclusive(Slim(slim_)); }

// Without a time limit the wait ends only when woken (or spuriously, which Wait's loop absorbs).
void Condition::WaitOnce(std::unique_lock<Lock>& hold) {
  SleepConditionVariableSRW(Variable(slim_), Slim(hold.mutex()->slim_), INFINITE, 0);
}
void Condition::NotifyOne() { WakeConditionVariable(Variable(slim_)); }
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

}  // namespace handover
