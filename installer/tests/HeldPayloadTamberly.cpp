// The program entry of an installer that stops between writing its payload file and starting it,
// until its test has tried what another user's program could try on the file, and lets it go on.
#include "installer/ModalWait.h"
#include "installer/RunTamberly.h"
#include "installer/tests/TestEvents.h"

#include "win32/Handles.h"

#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  return RunTamberly([] {
    win::Kernel written(CreateEventW(nullptr, TRUE, FALSE, test_events::kPayloadWritten));
    win::Kernel go(CreateEventW(nullptr, TRUE, FALSE, test_events::kStartPayload));
    SetEvent(written.Get());
    // The pages keep answering while the test works on the file; the test fails on its own
    // bound should it never come back.
    install::WaitAnswering(go.Get(), INFINITE);
  });
}
