// A DLL that is no KnownDLL, loaded from System32 alone: a static import, or a plain
// LoadLibrary, would look beside the program first, where whoever filled a Downloads folder could
// have put one. What is loaded stays loaded for the life of the process.
#pragma once

#include <windows.h>

namespace win {

// nullptr when this Windows lacks the DLL.
HMODULE LoadSystemLibrary(const wchar_t* dll);

// A function of such a DLL, or nullptr when the DLL or the function is missing.
template <typename Function>
Function SystemLibraryFunction(const wchar_t* dll, const char* name) {
  HMODULE module = LoadSystemLibrary(dll);
  return module ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
}

}  // namespace win
