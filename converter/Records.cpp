#include "Records.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

namespace records {

namespace {
constexpr size_t kSpaces = 64 * 1024;
const char* Spaces() {
  static const std::string spaces(kSpaces, ' ');
  return spaces.data();
}
// Lines are mostly short, so the runs between two CRs are searched and copied here, several bytes
// at a time: the C runtime that MinGW programs call (msvcrt) may do both a byte at a time, which
// under Wine made the window's conversion more than twice as slow as the native one.
const char* FindCr(const char* p, const char* end) {
#ifndef _WIN32
  // glibc's memchr is vectorised and beats the word loop.
  return static_cast<const char*>(std::memchr(p, '\r', static_cast<size_t>(end - p)));
#else
  constexpr uint64_t kOnes = 0x0101010101010101ull, kHighs = kOnes * 0x80, kCrs = kOnes * '\r';
  for (; end - p >= 8; p += 8) {
    uint64_t word;
    std::memcpy(&word, p, 8);
    word ^= kCrs;  // a CR becomes a zero byte
    if ((word - kOnes) & ~word & kHighs) break;
  }
  for (; p < end; ++p)
    if (*p == '\r') return p;
  return nullptr;
#endif
}

void CopyBytes(char* to, const char* from, size_t size) {
  if (size >= 256) {
    std::memcpy(to, from, size);
    return;
  }
  size_t i = 0;
  for (; i + 8 <= size; i += 8) std::memcpy(to + i, from + i, 8);
  for (; i < size; ++i) to[i] = from[i];
}
}  // namespace

RecordWriter::RecordWriter(int32_t n, Sink& out, size_t batch)
    : n_(n), out_(out), batch_(std::max<size_t>(batch, 1)) {
  if (n == 0) throw std::invalid_argument("record length 0: no remainder can be computed");
}

void RecordWriter::Put(const char* data, size_t size) {
  if (used_ + size <= batch_.size()) {
    CopyBytes(batch_.data() + used_, data, size);
    used_ += size;
    return;
  }
  Flush();
  if (size >= batch_.size()) {  // large runs skip the batch
    out_.Write(data, size);
    return;
  }
  CopyBytes(batch_.data(), data, size);
  used_ = size;
}

void RecordWriter::Flush() {
  if (used_ == 0) return;
  size_t used = used_;
  used_ = 0;
  out_.Write(batch_.data(), used);
}

void RecordWriter::Emit(const char* data, size_t size) {
  if (n_ < 0)
    line_.append(data, size);
  else
    Put(data, size);
}

void RecordWriter::EmitSpaces(uint64_t count) {
  if (used_ + count <= batch_.size()) {  // the usual few spaces go straight into the batch
    std::memset(batch_.data() + used_, ' ', static_cast<size_t>(count));
    used_ += static_cast<size_t>(count);
    return;
  }
  while (count > 0) {
    size_t chunk = static_cast<size_t>(std::min<uint64_t>(count, kSpaces));
    Put(Spaces(), chunk);
    count -= chunk;
  }
}

bool RecordWriter::EndLine(uint64_t length) {
  lineLength_ = 0;
  if (n_ > 0) {
    // 32-bit division where it suffices: it is the cost of every line.
    uint64_t r = length <= UINT32_MAX ? static_cast<uint32_t>(length) % static_cast<uint32_t>(n_)
                                      : length % static_cast<uint64_t>(n_);
    if (r != 0) EmitSpaces(static_cast<uint64_t>(n_) - r);
    return true;
  }
  uint64_t n = static_cast<uint64_t>(-n_);
  bool whole = length % n == 0;
  if (whole) Put(line_.data(), line_.size());
  line_.clear();
  return whole;
}

bool RecordWriter::Feed(const char* data, size_t size) {
  if (stopped_) return false;
  const char* p = data;
  const char* end = data + size;
  while (p < end) {
    if (heldCr_) {
      heldCr_ = false;
      if (*p == '\n' && lineLength_ >= 2) {  // a byte precedes the CR: the line is complete
        ++p;
        if (!EndLine(lineLength_ - 1)) {
          stopped_ = true;
          Flush();
          return false;
        }
        continue;
      }
      Emit("\r", 1);  // the CR stays in the line (it is counted already)
    }
    const char* cr = FindCr(p, end);
    const char* run_end = cr ? cr : end;
    Emit(p, static_cast<size_t>(run_end - p));
    lineLength_ += static_cast<uint64_t>(run_end - p);
    p = run_end;
    if (!cr) break;
    if (n_ > 0 && lineLength_ >= 1 && cr + 1 < end && cr[1] == '\n') {
      EndLine(lineLength_);  // the common case, a CR LF within the block after a line's bytes
      p = cr + 2;
      continue;
    }
    heldCr_ = true;
    ++lineLength_;
    ++p;
  }
  return true;
}

void RecordWriter::Finish() {
  if (!stopped_) {
    if (heldCr_) Emit("\r", 1);
    heldCr_ = false;
    if (n_ < 0) {
      Put(line_.data(), line_.size());
      line_.clear();
    }
  }
  Flush();
}

Progress::Progress(uint64_t size) : size_(size), step_(size / 32) {
  if (step_ == 0) step_ = 1;
  while ((size_ >> shift_) > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) ++shift_;
}

int32_t Progress::Position(uint64_t count) const {
  return static_cast<int32_t>(std::min(count, size_) >> shift_);
}

Outcome Convert(Source& in, uint64_t size, int32_t n, Sink& out,
                const std::function<void(uint64_t)>& onProgress, size_t blockSize) {
  RecordWriter writer(n, out, std::max<size_t>(blockSize, 64 * 1024));  // as large as the reads
  const uint64_t step = onProgress ? Progress(size).Step() : std::numeric_limits<uint64_t>::max();
  uint64_t count = 0;
  uint64_t next = step;
  std::vector<char> block(std::max<size_t>(blockSize, 1));
  for (;;) {
    size_t got = in.Read(block.data(), block.size());
    if (got == 0) break;
    size_t offset = 0;
    while (offset < got) {
      size_t take = static_cast<size_t>(std::min<uint64_t>(got - offset, next - count));
      if (!writer.Feed(block.data() + offset, take)) return Outcome::RecordLengthStop;
      offset += take;
      count += take;
      if (count == next) {
        onProgress(count);
        next += step;
      }
    }
  }
  writer.Finish();
  return Outcome::Done;
}

std::string ConvertText(const std::string& text, int32_t n) {
  struct : Source {
    const std::string* text;
    size_t at = 0;
    size_t Read(char* buffer, size_t size) override {
      size_t got = text->copy(buffer, size, at);
      at += got;
      return got;
    }
  } in;
  in.text = &text;
  struct : Sink {
    std::string data;
    void Write(const char* data_, size_t size) override { data.append(data_, size); }
  } out;
  Convert(in, text.size(), n, out);
  return out.data;
}

size_t StreamSource::Read(char* buffer, size_t size) {
  size_t got = std::fread(buffer, 1, size, file_);
  if (got == 0 && std::ferror(file_))
    throw FileError("Ошибка чтения файла \"" + name_ + "\": " + std::strerror(errno));
  return got;
}

void StreamSink::Write(const char* data, size_t size) {
  if (std::fwrite(data, 1, size, file_) != size)
    throw FileError("Ошибка записи в файл \"" + name_ + "\": " + std::strerror(errno));
}

}  // namespace records
