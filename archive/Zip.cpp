#include "archive/Zip.h"

#include <zlib.h>

#include "archive/ZipFormat.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace zip {

namespace {

using namespace format;
constexpr uint16_t kVersion = 20;  // 2.0: deflate, no ZIP64
constexpr uint16_t kUtf8Names = 0x0800;
// Data descriptor, deflate options and UTF-8 names change nothing for a reader that takes the
// sizes from the central directory; any other flag (encryption above all) is refused.
constexpr uint16_t kKnownFlags = 0x0002 | 0x0004 | 0x0008 | kUtf8Names;
constexpr uint16_t kDosDate = (0 << 9) | (1 << 5) | 1;  // 1980-01-01: the same bytes on every build
constexpr uint32_t kArchiveAttribute = 0x20;

const char kNotFound[] = "Архив не найден";
const char kDamaged[] = "Архив повреждён";
// Two entries that Windows would write to one file, or whose bytes are shared, make an archive
// that unpacks to more than it holds (the same bytes counted again and again), or to something
// other than what a reader of its list sees.
const char kTwice[] = "Архив повреждён: в нём дважды один файл или общие данные у двух файлов";
std::string DataError(const std::string& name) { return "Ошибка CRC в файле " + name; }
std::string NameError(std::string name) {
  for (char& c : name)  // shown in a console: no control characters from a hostile archive
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return "Недопустимое имя файла в архиве: " + name;
}

void Put16(std::string& out, uint16_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>(v >> 8);
}
void Put32(std::string& out, uint32_t v) {
  Put16(out, static_cast<uint16_t>(v & 0xFFFF));
  Put16(out, static_cast<uint16_t>(v >> 16));
}

// Little-endian fields of the image; every caller has checked the range first.
struct Bytes {
  std::string_view s;
  uint16_t Get16(uint64_t pos) const {
    auto b = reinterpret_cast<const unsigned char*>(s.data() + pos);
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
  }
  uint32_t Get32(uint64_t pos) const {
    return Get16(pos) | (static_cast<uint32_t>(Get16(pos + 2)) << 16);
  }
};

uint32_t Crc(std::string_view data) {
  uLong crc = crc32(0, nullptr, 0);
  for (size_t done = 0; done < data.size();) {  // zlib takes at most 4 GiB - 1 per call
    uInt n = static_cast<uInt>(std::min<size_t>(data.size() - done, 1u << 30));
    crc = crc32(crc, reinterpret_cast<const Bytef*>(data.data() + done), n);
    done += n;
  }
  return static_cast<uint32_t>(crc);
}

std::string Deflate(const std::string& data) {
  z_stream z{};
  if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflateInit2 failed");
  std::string out(deflateBound(&z, static_cast<uLong>(data.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  int rc = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  if (rc != Z_STREAM_END) throw std::runtime_error("deflate failed");
  return out;
}

// Inflates exactly `size` bytes from exactly the `packed` bytes. Output grows with what the
// stream really yields, so a damaged size field cannot make it reserve gigabytes.
bool Inflate(std::string_view packed, uint32_t size, std::string& out) {
  z_stream z{};
  if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return false;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
  z.avail_in = static_cast<uInt>(packed.size());
  unsigned char chunk[16384];
  int rc;
  do {
    z.next_out = chunk;
    z.avail_out = sizeof chunk;
    rc = inflate(&z, Z_NO_FLUSH);
    out.append(reinterpret_cast<char*>(chunk), sizeof chunk - z.avail_out);
  } while (rc == Z_OK && out.size() <= size);
  bool whole = rc == Z_STREAM_END && z.avail_in == 0 && out.size() == size;
  inflateEnd(&z);
  return whole;
}

}  // namespace

bool IsPlainName(std::string_view name) {
  if (name.empty() || name.size() > 255) return false;
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7F || std::strchr("<>:\"/\\|?*", c)) return false;
  if (name.back() == '.' || name.back() == ' ') return false;  // also "." and ".."

  // Windows opens a device for these names whatever follows the first dot: "nul.txt", "COM1 .log".
  std::string stem(name.substr(0, name.find('.')));
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  for (char& c : stem)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  for (const char* device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"})
    if (stem == device) return false;
  if (stem.compare(0, 3, "COM") == 0 || stem.compare(0, 3, "LPT") == 0) {
    std::string number = stem.substr(3);
    if (number.size() == 1 && number[0] >= '0' && number[0] <= '9') return false;
    if (number == "¹" || number == "²" || number == "³") return false;
  }
  return true;
}

std::string Pack(const std::vector<File>& files, size_t offset, size_t alignment) {
  if (files.size() > 0xFFFF) throw std::length_error("too many files for a ZIP archive");
  std::string out, central;
  for (const File& file : files) {
    if (file.data.size() > 0xFFFFFFFEu || file.name.size() > 0xFFFF)
      throw std::length_error("too large for a ZIP archive: " + file.name);
    std::string packed = Deflate(file.data);
    uint16_t method = kDeflated;
    if (packed.size() >= file.data.size()) {  // nothing gained: keep the bytes as they are
      packed = file.data;
      method = kStored;
    }
    uint64_t local = offset + out.size();
    if (local + kLocalSize + file.name.size() + packed.size() > 0xFFFFFFFEu)
      throw std::length_error("too large for a ZIP archive: " + file.name);
    uint32_t crc = Crc(file.data);

    auto common = [&](std::string& h) {  // version needed .. name length, shared by both headers
      Put16(h, kVersion);
      Put16(h, kUtf8Names);
      Put16(h, method);
      Put16(h, 0);  // time 00:00
      Put16(h, kDosDate);
      Put32(h, crc);
      Put32(h, static_cast<uint32_t>(packed.size()));
      Put32(h, static_cast<uint32_t>(file.data.size()));
      Put16(h, static_cast<uint16_t>(file.name.size()));
      Put16(h, 0);  // extra field length
    };
    Put32(out, kLocalSignature);
    common(out);
    out += file.name;
    out += packed;

    Put32(central, kCentralSignature);
    Put16(central, kVersion);  // made by MS-DOS (host 0), version 2.0
    common(central);
    Put16(central, 0);  // comment length
    Put16(central, 0);  // disk
    Put16(central, 0);  // internal attributes
    Put32(central, kArchiveAttribute);
    Put32(central, static_cast<uint32_t>(local));
    central += file.name;
  }
  uint64_t centralOffset = offset + out.size();
  if (centralOffset + central.size() > 0xFFFFFFFEu)
    throw std::length_error("too large for a ZIP archive");
  out += central;
  Put32(out, kEndSignature);
  Put16(out, 0);  // this disk
  Put16(out, 0);  // disk of the central directory
  Put16(out, static_cast<uint16_t>(files.size()));
  Put16(out, static_cast<uint16_t>(files.size()));
  Put32(out, static_cast<uint32_t>(central.size()));
  Put32(out, static_cast<uint32_t>(centralOffset));
  const size_t comment = alignment > 1 ? (alignment - (offset + out.size() + 2) % alignment) % alignment : 0;
  Put16(out, static_cast<uint16_t>(comment));
  out.append(comment, ' ');
  return out;
}

namespace {

// Names as Windows compares them in an ordinary folder: ASCII letters without regard to case.
// Letters beyond ASCII are compared as they are, which errs on the side of two files.
std::string FoldedName(std::string name) {
  for (char& c : name)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return name;
}

}  // namespace

std::string Unpack(std::string_view image, std::vector<File>& files) {
  const Bytes b{image};

  // The end record closes the file; only its comment may follow it, and it must end the file
  // exactly, or the signature is a chance match inside the program or the data.
  if (image.size() < kEndSize) return kNotFound;
  uint64_t end = image.size() - kEndSize;
  uint64_t lowest = end > 0xFFFF ? end - 0xFFFF : 0;
  for (;; --end) {
    if (b.Get32(end) == kEndSignature && end + kEndSize + b.Get16(end + 20) == image.size()) break;
    if (end == lowest) return kNotFound;
  }
  uint16_t count = b.Get16(end + 10);
  if (b.Get16(end + 4) != 0 || b.Get16(end + 6) != 0 || b.Get16(end + 8) != count)
    return kDamaged;
  uint64_t centralSize = b.Get32(end + 12), centralOffset = b.Get32(end + 16);
  if (centralOffset + centralSize > end) return kDamaged;
  // Offsets count from the start of the file, or from the start of the archive when a plain
  // archive was simply appended to the program; the difference is what precedes the archive.
  const uint64_t shift = end - centralSize - centralOffset;
  const uint64_t centralStart = shift + centralOffset;

  std::vector<File> found;
  std::vector<std::string> names;                       // folded, one for each entry
  std::vector<std::pair<uint64_t, uint64_t>> extents;  // [start, end) of each entry's local part
  uint64_t pos = centralStart;
  for (uint16_t i = 0; i < count; ++i) {
    if (pos + kCentralSize > end || b.Get32(pos) != kCentralSignature) return kDamaged;
    uint16_t flags = b.Get16(pos + 8), method = b.Get16(pos + 10);
    uint32_t crc = b.Get32(pos + 16), packedSize = b.Get32(pos + 20), size = b.Get32(pos + 24);
    uint16_t nameSize = b.Get16(pos + 28);
    uint64_t next = pos + kCentralSize + nameSize + b.Get16(pos + 30) + b.Get16(pos + 32);
    if (next > end || (flags & ~kKnownFlags) || (method != kStored && method != kDeflated))
      return kDamaged;
    std::string name(image.substr(pos + kCentralSize, nameSize));
    if (!IsPlainName(name)) return NameError(name);

    uint64_t local = shift + b.Get32(pos + 42);
    if (local + kLocalSize > centralStart || b.Get32(local) != kLocalSignature ||
        b.Get16(local + 26) != nameSize || image.substr(local + kLocalSize, nameSize) != name)
      return kDamaged;
    uint64_t data = local + kLocalSize + nameSize + b.Get16(local + 28);
    if (data + packedSize > centralStart) return kDamaged;
    const std::string folded = FoldedName(name);
    for (const std::string& seen : names)
      if (seen == folded) return kTwice;
    for (const auto& extent : extents)
      if (local < extent.second && extent.first < data + packedSize) return kTwice;
    names.push_back(folded);
    extents.emplace_back(local, data + packedSize);

    std::string_view packed = image.substr(data, packedSize);
    File file{name, {}};
    if (method == kStored) {
      if (packedSize != size) return DataError(name);
      file.data = packed;
    } else if (!Inflate(packed, size, file.data)) {
      return DataError(name);
    }
    if (Crc(file.data) != crc) return DataError(name);
    found.push_back(std::move(file));
    pos = next;
  }
  if (pos != end) return kDamaged;  // the directory holds exactly its entries
  files = std::move(found);
  return {};
}

}  // namespace zip
