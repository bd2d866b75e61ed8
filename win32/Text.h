// UTF-8 inside the programs, UTF-16 at the Win32 call: the only place where text changes form.
#pragma once

#include <string>
#include <string_view>

namespace win {

std::wstring Wide(std::string_view utf8);
std::string Utf8(std::wstring_view wide);

// The text of a Win32 error code, as the system words it, without the trailing line break.
std::string ErrorText(unsigned long code);

}  // namespace win
