#include "installer/Version.h"

#include <algorithm>

namespace version {

std::string Version::Text() const {
  return std::to_string(parts[0]) + "." + std::to_string(parts[1]) + "." + std::to_string(parts[2]) + "." +
         std::to_string(parts[3]);
}

std::optional<Version> Parse(const std::string& text) {
  size_t begin = 0, end = text.size();
  while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
  while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
  Version version;
  size_t part = 0, at = begin;
  for (;;) {
    if (part == version.parts.size() || at == end || text[at] < '0' || text[at] > '9') return std::nullopt;
    uint64_t value = 0;
    for (; at < end && text[at] >= '0' && text[at] <= '9'; ++at) {
      value = value * 10 + static_cast<uint64_t>(text[at] - '0');
      if (value > UINT32_MAX) return std::nullopt;
    }
    version.parts[part++] = static_cast<uint32_t>(value);
    if (at == end) return version;
    if (text[at] != '.') return std::nullopt;
    ++at;
  }
}

std::optional<Version> FromVersionResource(std::string_view resource) {
  // VS_VERSIONINFO puts the fixed part, 32-bit aligned, after its header and key; it starts with
  // its signature, then the structure's version, then the file version's high and low words.
  constexpr uint32_t kSignature = 0xFEEF04BD;
  auto get = [&](size_t at) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(resource[at + i]);
    return value;
  };
  for (size_t at = 0; at + 16 <= resource.size(); at += 4) {
    if (get(at) != kSignature) continue;
    const uint32_t high = get(at + 8), low = get(at + 12);
    return Version{{high >> 16, high & 0xFFFF, low >> 16, low & 0xFFFF}};
  }
  return std::nullopt;
}

std::optional<Version> Installed(const std::string& displayVersion, const std::string& converterVersion) {
  const std::optional<Version> entry = Parse(displayVersion), converter = Parse(converterVersion);
  if (entry && converter) return std::max(*entry, *converter);
  return entry ? entry : converter;
}

bool WouldDowngrade(const Version& installer, const std::string& displayVersion, const std::string& converterVersion) {
  const std::optional<Version> installed = Installed(displayVersion, converterVersion);
  return installed && *installed > installer;
}

}  // namespace version
