#include "installer/payload/Certificates.h"

#include <cstdint>

namespace pe {

namespace {

uint32_t Get(std::string_view image, uint64_t at, int bytes) {
  uint32_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(image[at + i]);
  return value;
}

}  // namespace

std::string_view WithoutCertificateTable(std::string_view image) {
  constexpr uint64_t kCoffSize = 20, kSecurityEntry = 4;
  if (image.size() < 0x40 || image.substr(0, 2) != "MZ") return image;
  const uint64_t header = Get(image, 0x3C, 4);
  if (header + 4 + kCoffSize + 2 > image.size() || image.substr(header, 4) != std::string_view("PE\0\0", 4))
    return image;
  const uint64_t optional = header + 4 + kCoffSize, optionalSize = Get(image, header + 4 + 16, 2);
  // Where the count of data directories and the directories themselves stand, by the header's kind.
  uint64_t countAt = 0;
  switch (Get(image, optional, 2)) {
    case 0x10B: countAt = 92; break;   // PE32
    case 0x20B: countAt = 108; break;  // PE32+
    default: return image;
  }
  const uint64_t entry = optional + countAt + 4 + kSecurityEntry * 8;
  if (entry + 8 > optional + optionalSize || entry + 8 > image.size() ||
      Get(image, optional + countAt, 4) <= kSecurityEntry)
    return image;
  // The directory's "address" of this one entry is a file offset, not an address in memory.
  const uint64_t table = Get(image, entry, 4), size = Get(image, entry + 4, 4);
  if (table == 0 || size == 0 || table < entry + 8 || table + size != image.size()) return image;
  return image.substr(0, table);
}

}  // namespace pe
