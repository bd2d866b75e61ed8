/*
 * Reads a ZIP archive through an Input by offset, without loading it whole. FindEnd locates the
 * end record, ReadDirectory uses it to load the directory and turn each record into an Entry whose
 * data offset is absolute in the input, and an EntryReader then streams one Entry. The reader
 * relies on the bounds ReadDirectory has checked, so entries should come from there. While
 * streaming, packedRead_ counts the packed bytes taken and delivered_ the bytes handed out, and
 * the last Read compares both the size and the CRC with the directory.
 */
#include "archive/ZipEntries.h"

#include <zlib.h>

#include "archive/ZipFormat.h"

#include <algorithm>
#include <cstring>

namespace zip {

namespace {

using namespace format;
constexpr uint16_t kEncrypted = 0x0001 | 0x0040;
// A directory larger than this is no book's: tens of thousands of entries.
constexpr uint64_t kMaxDirectory = 4u << 20;
constexpr size_t kWindow = 64 * 1024;

// Goes through unsigned char, because a plain char of 0x80 or more may be negative and would spoil
// the upper bits.
uint16_t Get16(const char* p) {
  auto b = reinterpret_cast<const unsigned char*>(p);
  return static_cast<uint16_t>(b[0] | (b[1] << 8));
}
uint32_t Get32(const char* p) { return Get16(p) | (static_cast<uint32_t>(Get16(p + 2)) << 16); }

// Shown to the user as it is: no control characters from a hostile archive.
std::string Shown(std::string name) {
  for (char& c : name)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return "«" + name + "»";
}

[[noreturn]] void DirectoryDamaged() { throw ArchiveError("архив повреждён: его оглавление не сходится с файлом"); }

// The end record closes the file; only its comment may follow it, and it must end the file
// exactly, or the signature is a chance match inside the data. Returns the record's offset and
// its bytes, or false.
bool FindEnd(Input& input, uint64_t& at, std::string& record) {
  const uint64_t size = input.Size();
  if (size < kEndSize) return false;
  // The comment's length is a 16-bit field, so the record starts at most 22 + 65,535 bytes before
  // the end, and one read of that tail is enough.
  const uint64_t tail = std::min<uint64_t>(size, kEndSize + 0xFFFF);
  std::string bytes(tail, '\0');
  input.ReadAt(size - tail, bytes.data(), bytes.size());
  // Searches backwards, so the last record that fits wins. The decrement inside the condition
  // keeps the unsigned index from wrapping: with a tail of 22 bytes, i starts at 1 and only offset
  // 0 is tried.
  for (size_t i = tail - kEndSize + 1; i-- > 0;) {
    const char* p = bytes.data() + i;
    if (Get32(p) == kEndSignature && i + kEndSize + Get16(p + 20) == tail) {
      at = size - tail + i;
      record.assign(p, kEndSize);
      return true;
    }
  }
  return false;
}

}  // namespace

void MemoryInput::ReadAt(uint64_t offset, char* buffer, size_t size) {
  // Subtracts instead of adding, since offset + size could wrap around and pass.
  if (offset > bytes_.size() || size > bytes_.size() - offset)
    throw ArchiveError("архив повреждён: он кончается раньше времени");
  std::memcpy(buffer, bytes_.data() + offset, size);
}

bool LooksLikeZip(Input& input) {
  uint64_t at;
  std::string record;
  return FindEnd(input, at, record);
}

std::vector<Entry> ReadDirectory(Input& input) {
  uint64_t end;
  std::string record;
  if (!FindEnd(input, end, record)) throw ArchiveError("архив повреждён: не найдено его оглавление");
  const char* e = record.data();
  const uint16_t count = Get16(e + 10);
  // Both disk numbers must be zero and the two entry counts equal, so an archive split over
  // several disks is refused.
  if (Get16(e + 4) != 0 || Get16(e + 6) != 0 || Get16(e + 8) != count) DirectoryDamaged();
  const uint64_t directorySize = Get32(e + 12), directoryOffset = Get32(e + 16);
  // Keeps the subtraction for shift from wrapping below zero, and bounds the allocation of the
  // directory. With end 1000, size 100 and offset 800, shift is 100: that many bytes precede the
  // archive.
  if (directoryOffset + directorySize > end || directorySize > kMaxDirectory) DirectoryDamaged();
  // Offsets count from the archive's start, which a program or a download's junk may precede.
  const uint64_t shift = end - directorySize - directoryOffset;
  const uint64_t directoryStart = shift + directoryOffset;
  std::string directory(directorySize, '\0');
  input.ReadAt(directoryStart, directory.data(), directory.size());

  std::vector<Entry> entries;
  entries.reserve(count);
  size_t pos = 0;
  for (uint16_t i = 0; i < count; ++i) {
    if (pos + kCentralSize > directory.size() || Get32(&directory[pos]) != kCentralSignature)
      DirectoryDamaged();
    const char* c = &directory[pos];
    const uint16_t flags = Get16(c + 8), nameSize = Get16(c + 28);
    // The name, extra field and comment follow the fixed part. Their lengths are checked against
    // the directory before the name is copied.
    const size_t next = pos + kCentralSize + nameSize + Get16(c + 30) + Get16(c + 32);
    if (next > directory.size()) DirectoryDamaged();
    Entry entry;
    entry.name.assign(c + kCentralSize, nameSize);
    entry.method = Get16(c + 10);
    entry.crc = Get32(c + 16);
    entry.packedSize = Get32(c + 20);
    entry.size = Get32(c + 24);
    const uint64_t local = shift + Get32(c + 42);
    if (flags & kEncrypted)
      throw ArchiveError("файл " + Shown(entry.name) + " в архиве зашифрован");
    if (entry.method != kStored && entry.method != kDeflated)
      throw ArchiveError("файл " + Shown(entry.name) + " в архиве сжат неизвестным способом");
    // An entry with no packed bytes counts as one byte here, so it may claim at most 1,000. Both
    // sizes come from 32-bit fields, so the product cannot overflow 64 bits.
    if (entry.size > kMaxEntrySize || entry.size > kMaxRatio * std::max<uint64_t>(entry.packedSize, 1) ||
        (entry.method == kStored && entry.size != entry.packedSize))
      throw ArchiveError("архив повреждён: файл " + Shown(entry.name) +
                         " распаковался бы в недопустимо большой");
    char head[kLocalSize];
    if (local + kLocalSize > directoryStart) DirectoryDamaged();
    input.ReadAt(local, head, kLocalSize);
    // Uses the extra field's length from the local header, because it may differ from the
    // directory's copy. The local sizes are not consulted: writers that use data descriptors may
    // leave them zero.
    entry.data = local + kLocalSize + Get16(head + 26) + Get16(head + 28);
    if (Get32(head) != kLocalSignature || Get16(head + 26) != nameSize ||
        entry.data + entry.packedSize > directoryStart)
      throw ArchiveError("архив повреждён: файл " + Shown(entry.name));
    entries.push_back(std::move(entry));
    pos = next;
  }
  if (pos != directory.size()) DirectoryDamaged();
  return entries;
}

// The first match wins if a name occurs twice. The pointer refers into `entries` and lives only as
// long as that vector is left unchanged.
const Entry* Find(const std::vector<Entry>& entries, std::string_view name) {
  for (const Entry& entry : entries)
    if (entry.name == name) return &entry;
  return nullptr;
}

// `open` is set only once inflateInit2 has succeeded, so a stored entry, or a failed start, never
// reaches inflateEnd.
struct EntryReader::Inflater {
  z_stream z{};
  bool open = false;
  ~Inflater() {
    if (open) inflateEnd(&z);
  }
};

EntryReader::EntryReader(Input& input, const Entry& entry)
    : input_(input), entry_(entry), inflater_(std::make_unique<Inflater>()),
      crc_(static_cast<uint32_t>(crc32(0, nullptr, 0))) {
  if (entry_.method == kDeflated) {
    // Negative window bits select raw deflate, without the zlib header and checksum, which is how
    // ZIP stores it.
    if (inflateInit2(&inflater_->z, -MAX_WBITS) != Z_OK) throw std::bad_alloc();
    inflater_->open = true;
  }
  window_.resize(static_cast<size_t>(std::min<uint64_t>(kWindow, std::max<uint64_t>(entry_.packedSize, 1))));
}

// Defined here because unique_ptr needs the complete Inflater to destroy it.
EntryReader::~EntryReader() = default;

void EntryReader::Damaged() const {
  throw ArchiveError("архив повреждён: ошибка CRC в файле " + Shown(entry_.name));
}

// Overwrites the window, so it may be called only when zlib has used up all its input. False means
// that no packed bytes are left to fetch.
bool EntryReader::Refill() {
  const uint64_t left = entry_.packedSize - packedRead_;
  if (left == 0) return false;
  const size_t n = static_cast<size_t>(std::min<uint64_t>(left, window_.size()));
  input_.ReadAt(entry_.data + packedRead_, window_.data(), n);
  packedRead_ += n;
  inflater_->z.next_in = reinterpret_cast<Bytef*>(window_.data());
  inflater_->z.avail_in = static_cast<uInt>(n);
  return true;
}

// Whether the deflate stream ends here, with no byte more to give and none of the packed bytes
// left over.
bool EntryReader::Finished() {
  z_stream& z = inflater_->z;
  char extra;
  // Read can fill the last promised byte before zlib has seen the end-of-stream mark. One byte of
  // room lets zlib go on to that mark, and a byte that lands in it proves the stream longer than
  // promised.
  while (!streamEnded_) {
    z.next_out = reinterpret_cast<Bytef*>(&extra);
    z.avail_out = 1;
    if (z.avail_in == 0 && !Refill()) return false;
    const int rc = inflate(&z, Z_NO_FLUSH);
    if (z.avail_out == 0 || (rc != Z_OK && rc != Z_STREAM_END)) return false;
    streamEnded_ = rc == Z_STREAM_END;
  }
  return z.avail_in == 0 && packedRead_ == entry_.packedSize;
}

size_t EntryReader::Read(char* buffer, size_t size) {
  if (ended_ || size == 0) return 0;
  // Never more than the entry says it holds: a forged size cannot make it inflate on and on.
  size = static_cast<size_t>(std::min<uint64_t>(size, entry_.size - delivered_ + 1));
  size = std::min<size_t>(size, 1u << 30);
  size_t got = 0;
  if (entry_.method == kStored) {
    got = static_cast<size_t>(std::min<uint64_t>(size, entry_.size - delivered_));
    if (got) input_.ReadAt(entry_.data + delivered_, buffer, got);
    // Stored bytes are their own packed bytes, so both counters advance together.
    packedRead_ += got;
  } else {
    z_stream& z = inflater_->z;
    z.next_out = reinterpret_cast<Bytef*>(buffer);
    z.avail_out = static_cast<uInt>(size);
    while (z.avail_out > 0) {
      if (z.avail_in == 0 && !Refill()) break;
      const int rc = inflate(&z, Z_NO_FLUSH);
      if (rc == Z_STREAM_END) {
        streamEnded_ = true;
        break;
      }
      if (rc != Z_OK && rc != Z_BUF_ERROR) Damaged();
      if (rc == Z_BUF_ERROR && z.avail_in == 0 && packedRead_ == entry_.packedSize) Damaged();
    }
    got = size - z.avail_out;
  }
  delivered_ += got;
  // Read asks for one byte beyond the promised size to notice an excess. With size 100 and 96
  // delivered, a large buffer is cut to 5 bytes, and receiving all 5 gives 101, which is refused
  // here.
  if (delivered_ > entry_.size) Damaged();
  crc_ = static_cast<uint32_t>(crc32(crc_, reinterpret_cast<const Bytef*>(buffer), static_cast<uInt>(got)));
  // Getting nothing also counts as the end, so a stream that stops early fails the size check.
  // Only the last piece waits for the CRC: earlier pieces have already gone to the caller, who
  // must discard them if a later call throws.
  if (got == 0 || delivered_ == entry_.size) {
    // The end: everything the directory promised, nothing more, and the right CRC.
    if (entry_.method == kDeflated && !Finished()) Damaged();
    if (delivered_ != entry_.size || crc_ != entry_.crc) Damaged();
    ended_ = true;
  }
  return got;
}

}  // namespace zip
