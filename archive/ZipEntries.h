// Archives made elsewhere (a zipped book, an EPUB): the directory read and checked, then one entry
// at a time inflated as a stream, so that only a window of it is ever in memory. The payload's own
// archive is read whole by Zip.h's Unpack; this reader takes what other programs write (folders in
// names, data descriptors) and holds every entry to a sane bound, so that a small archive cannot
// make the reader spend gigabytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zip {

// No entry inflates past this, nor past kMaxRatio times its packed size: deflate itself cannot
// gain much more than 1,000 times, so anything beyond is a forged size or a bomb.
constexpr uint64_t kMaxEntrySize = uint64_t{1} << 30;
constexpr uint64_t kMaxRatio = 1000;

// The archive's bytes by offset: a file, or bytes in memory.
class Input {
 public:
  virtual ~Input() = default;
  virtual uint64_t Size() const = 0;
  // Exactly `size` bytes from `offset` (inside Size()), or throws.
  virtual void ReadAt(uint64_t offset, char* buffer, size_t size) = 0;
};

class MemoryInput : public Input {
 public:
  explicit MemoryInput(std::string_view bytes) : bytes_(bytes) {}
  uint64_t Size() const override { return bytes_.size(); }
  void ReadAt(uint64_t offset, char* buffer, size_t size) override;

 private:
  std::string_view bytes_;
};

// A damaged archive or entry, worded for the user (Russian); it names the entry at fault.
class ArchiveError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Entry {
  std::string name;  // as stored: folders joined by '/'
  uint16_t method = 0;
  uint32_t crc = 0;
  uint64_t packedSize = 0;
  uint64_t size = 0;
  uint64_t data = 0;  // where its packed bytes start
};

// Whether `input` ends with a ZIP archive's end record (a cheap test of what a file is).
bool LooksLikeZip(Input& input);

// The directory, each entry checked against the file: inside it, not encrypted, stored or
// deflated, within the bounds above. Throws ArchiveError.
std::vector<Entry> ReadDirectory(Input& input);

// The entry of that exact name, or null.
const Entry* Find(const std::vector<Entry>& entries, std::string_view name);

// One entry's bytes, inflated as they are read. Its size and CRC are checked when its end is
// reached; a mismatch, or bytes that are no deflate stream, throw ArchiveError naming the entry.
class EntryReader {
 public:
  EntryReader(Input& input, const Entry& entry);
  EntryReader(const EntryReader&) = delete;
  EntryReader& operator=(const EntryReader&) = delete;
  ~EntryReader();
  // Up to `size` bytes; 0 only at the entry's checked end.
  size_t Read(char* buffer, size_t size);

 private:
  [[noreturn]] void Damaged() const;
  bool Refill();
  bool Finished();

  Input& input_;
  Entry entry_;
  struct Inflater;
  std::unique_ptr<Inflater> inflater_;
  std::vector<char> window_;  // packed bytes read ahead
  uint64_t packedRead_ = 0;
  uint64_t delivered_ = 0;
  uint32_t crc_;
  bool streamEnded_ = false;
  bool ended_ = false;
};

}  // namespace zip
