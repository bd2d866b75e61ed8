// What the save dialog's witness (SaveDialogWitness.cpp, a DLL hooked into Quorlane.exe) and the
// test that sets it share: a named piece of memory that the test makes before it sets the hook.
#pragma once

#include <windows.h>

namespace save_dialog_witness {

inline constexpr wchar_t kMappingName[] = L"QuorlaneSaveDialogWitness";
inline constexpr char kHookName[] = "SaveDialogWitnessHook";

struct Shared {
  wchar_t folder[1024];     // set by the test: the folder to look into
  volatile LONG destroyed;  // 1 once the save dialog has been seen destroyed
  wchar_t entries[8192];    // what the folder held then: '|', then each name followed by '|'
};

}  // namespace save_dialog_witness
