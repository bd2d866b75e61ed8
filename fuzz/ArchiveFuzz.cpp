// The payload's archive reader, on whole self-extracting programs and bare archives: it never
// crashes, every refusal is a message, and what it accepts holds only names that stay in the
// folder. Two kinds of input: raw bytes, and an archive of files the fuzzer chose, packed after
// a program of its choosing and then damaged at a few places (which reaches deep into the reader).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/FuzzInput.h"
#include "archive/Zip.h"
#include "installer/payload/Certificates.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// Two names that Windows takes for one file (letters of ASCII without regard to case).
bool NamedTwice(const std::vector<zip::File>& files) {
  auto folded = [](std::string name) {
    for (char& c : name)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return name;
  };
  for (size_t i = 0; i < files.size(); ++i)
    for (size_t j = i + 1; j < files.size(); ++j)
      if (folded(files[i].name) == folded(files[j].name)) return true;
  return false;
}

// Nothing that could name another folder, a drive, a stream or a device.
bool StaysInFolder(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (unsigned char c : name)
    if (c == '/' || c == '\\' || c == ':' || c < 0x20) return false;
  return true;
}

void Read(std::string_view image, const std::vector<zip::File>* packed) {
  std::vector<zip::File> files;
  std::string error = zip::Unpack(image, files);
  if (!error.empty()) {
    Check(files.empty());  // a refusal fills in nothing
    for (unsigned char c : error) Check(c >= 0x20);  // shown on a console as it is
    return;
  }
  for (const zip::File& f : files) Check(StaysInFolder(f.name) && zip::IsPlainName(f.name));
  Check(!NamedTwice(files));  // one file written twice, or an archive larger unpacked than it looks
  if (packed) {  // undamaged: exactly what was packed
    Check(files.size() == packed->size());
    for (size_t i = 0; i < files.size(); ++i)
      Check(files[i].name == (*packed)[i].name && files[i].data == (*packed)[i].data);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  if (in.Range(0, 1) == 0) {
    // What the payload reads of a signed file is a part of it from its start.
    const std::string raw = in.Rest();
    const std::string_view unsigned_ = pe::WithoutCertificateTable(raw);
    Check(unsigned_.data() == raw.data() && unsigned_.size() <= raw.size());
    Read(raw, nullptr);
    if (unsigned_.size() != raw.size()) Read(unsigned_, nullptr);
    return 0;
  }
  const std::string program = in.Text(200);
  std::vector<zip::File> files(in.Range(0, 4));
  for (zip::File& f : files) {
    f.name = in.Text(12);
    // Repeated bytes, so that deflate has something to gain.
    const std::string unit = in.Text(8);
    for (uint32_t r = in.Range(0, 50); r > 0 && !unit.empty(); --r) f.data += unit;
  }
  const bool damage = in.Range(0, 1) == 1;
  std::string archive = zip::Pack(files, in.Range(0, 1) ? program.size() : 0);
  std::string image = program + archive;
  if (!damage) {
    bool allPlain = true;
    for (const zip::File& f : files) allPlain = allPlain && zip::IsPlainName(f.name);
    std::vector<zip::File> unpacked;
    const bool accepted = zip::Unpack(image, unpacked).empty();
    if (allPlain && NamedTwice(files)) Check(!accepted);
    Read(image, allPlain && !NamedTwice(files) ? &files : nullptr);
    return 0;
  }
  for (uint32_t k = in.Range(1, 4); k > 0 && !image.empty(); --k) {
    size_t at = in.Range(0, static_cast<uint32_t>(image.size() - 1));
    image[at] = static_cast<char>(in.Number(1));
  }
  Read(image, nullptr);
  return 0;
}
