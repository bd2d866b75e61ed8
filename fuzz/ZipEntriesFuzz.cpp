// The reader of archives made elsewhere, on raw bytes and on archives packed from the fuzzer's
// files and then damaged: it never crashes, never inflates an entry past the size it declares or
// past the bounds, refuses only with a message, and gives undamaged archives back exactly.
#include <cstdint>
#include <string>
#include <vector>

#include "archive/Zip.h"
#include "archive/ZipEntries.h"
#include "fuzz/FuzzInput.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// Every entry's bytes, or false when the archive was refused.
bool ReadAll(const std::string& image, std::vector<std::string>* out) {
  zip::MemoryInput input(image);
  try {
    for (const zip::Entry& e : zip::ReadDirectory(input)) {
      Check(e.size <= zip::kMaxEntrySize && e.size <= zip::kMaxRatio * (e.packedSize ? e.packedSize : 1));
      zip::EntryReader reader(input, e);
      std::string data;
      char buffer[3000];
      for (size_t n; (n = reader.Read(buffer, sizeof buffer)) > 0;) {
        data.append(buffer, n);
        Check(data.size() <= e.size);
      }
      Check(data.size() == e.size);
      if (out) out->push_back(std::move(data));
    }
  } catch (const zip::ArchiveError& e) {
    for (unsigned char c : std::string(e.what())) Check(c >= 0x20);
    return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  if (in.Range(0, 1) == 0) {
    ReadAll(in.Rest(), nullptr);
    return 0;
  }
  std::vector<zip::File> files(in.Range(0, 4));
  for (zip::File& f : files) {
    f.name = in.Text(16);
    const std::string unit = in.Text(8);
    for (uint32_t r = in.Range(0, 200); r > 0 && !unit.empty(); --r) f.data += unit;
  }
  std::string image = in.Text(40) + zip::Pack(files);
  const uint32_t damage = in.Range(0, 4);
  if (damage == 0) {
    std::vector<std::string> read;
    Check(ReadAll(image, &read));
    Check(read.size() == files.size());
    for (size_t i = 0; i < files.size(); ++i) Check(read[i] == files[i].data);
    return 0;
  }
  for (uint32_t k = damage; k > 0 && !image.empty(); --k)
    image[in.Range(0, static_cast<uint32_t>(image.size() - 1))] = static_cast<char>(in.Number(1));
  ReadAll(image, nullptr);
  return 0;
}
