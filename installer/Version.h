// Versions as Tamberly compares them: the installer's own, the uninstall entry's DisplayVersion
// and the installed converter's version resource. Plain C++.
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace version {

struct Version {
  std::array<uint32_t, 4> parts{};  // major, minor, patch, build
  auto operator<=>(const Version&) const = default;
  std::string Text() const;         // "1.2.3.4"
};

// One to four decimal numbers separated by dots ("2", "1.10", "1.2.3.4"), blanks around them
// allowed, the missing parts 0. Anything else (a suffix, an empty part, a sign, a number past
// 32 bits) is no version this installer can rank: nullopt.
std::optional<Version> Parse(const std::string& text);

// The version that is installed: the newer of the two that can be read, nullopt when neither can.
std::optional<Version> Installed(const std::string& displayVersion, const std::string& converterVersion);

// The file version of a program's version resource (its VS_FIXEDFILEINFO), as the resource's bytes
// hold it; nullopt when they hold none.
std::optional<Version> FromVersionResource(std::string_view resource);

// Whether installing `installer` would replace a newer version than itself.
bool WouldDowngrade(const Version& installer, const std::string& displayVersion, const std::string& converterVersion);

}  // namespace version
