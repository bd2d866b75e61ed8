// SHA-256 by Windows' own implementation (bcrypt.dll, loaded from System32 when first needed).
#pragma once

#include <windows.h>

#include <array>
#include <optional>
#include <string_view>

namespace win {

using Sha256Digest = std::array<unsigned char, 32>;

// nullopt when Windows offers no SHA-256 here.
std::optional<Sha256Digest> Sha256(std::string_view bytes);
// The digest of a file's whole content, read from its start through the open handle (which needs
// read access; its file pointer moves). nullopt when it cannot be read.
std::optional<Sha256Digest> Sha256OfFile(HANDLE file);

}  // namespace win
