// What the pages do while an install or remove procedure runs: they take no input, show the wait
// cursor and still paint and answer, so that the system never takes them for hung. The
// procedures themselves wait through WaitAnswering and Pause, which keep the pages answering
// whether a ModalWait is up or not.
#pragma once

#include <windows.h>

#include <vector>

namespace install {

// For its lifetime every window of this thread is disabled and shows the wait cursor. A click
// that reached a page all the same (posted to it, or dispatched by a message box's loop) finds
// InProgress() true and must start nothing. Input left in the queue at the end is thrown away,
// and the keyboard focus goes back where it was.
class ModalWait {
 public:
  ModalWait();
  ~ModalWait();
  ModalWait(const ModalWait&) = delete;
  ModalWait& operator=(const ModalWait&) = delete;
  static bool InProgress();
  // Disables again what a message box enabled when it closed.
  static void HoldWindows();

 private:
  std::vector<HWND> disabled_;
  HWND focus_ = nullptr;
  HWND active_ = nullptr;
};

// Waits for an object, at most timeoutMs, while painting and answering messages: input is
// thrown away, everything else is dispatched. True when the object was signalled.
bool WaitAnswering(HANDLE object, unsigned long timeoutMs);
// The same for a plain pause.
void Pause(unsigned long ms);

}  // namespace install
