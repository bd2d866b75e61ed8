// A DLL that is no KnownDLL, loaded from System32 alone: a static import of it would be looked
// for beside the program first, where whoever filled a Downloads folder could have put one.
#pragma once

#include <windows.h>

namespace win {

// The module, or nullptr when System32 has none (shcore.dll before Windows 8.1). Once loaded it
// stays for the life of the process.
HMODULE LoadSystemLibrary(const wchar_t* name);

// A function of such a DLL, cast to its type; nullptr when either is missing.
template <typename Function>
Function SystemFunction(const wchar_t* library, const char* name) {
  HMODULE module = LoadSystemLibrary(library);
  return module ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
}

}  // namespace win
