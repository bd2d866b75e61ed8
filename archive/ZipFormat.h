// The ZIP format's fixed parts, for the packer and both readers: the records' signatures and
// sizes, and the two methods taken.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zip::format {

constexpr uint32_t kLocalSignature = 0x04034b50;
constexpr uint32_t kCentralSignature = 0x02014b50;
constexpr uint32_t kEndSignature = 0x06054b50;
constexpr size_t kLocalSize = 30, kCentralSize = 46, kEndSize = 22;
constexpr uint16_t kStored = 0, kDeflated = 8;

}  // namespace zip::format
