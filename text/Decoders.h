// The decoders of a reader's text into the player's Windows-1251 beside the UTF-8 one: UTF-16 and
// the single-byte Cyrillic pages. Each is a streaming source on the same terms as Utf8To1251:
// memory stays at one block whatever the text's size, a soft hyphen is dropped, a character that
// 1251 lacks is a fault unless the caller lets it be replaced, and a fault throws RecodeError with
// the text that word gives it.
#pragma once

#include "engine/Records.h"
#include "text/Encoding.h"
#include "text/Utf8To1251.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace codepage {

// KOI8-R, CP866, MacCyrillic, ISO-8859-5: one byte, one character.
class SingleByteTo1251 : public Recoder {
 public:
  SingleByteTo1251(records::Source& in, Encoding from, Wording word, size_t block = 64 * 1024);
  size_t Read(char* buffer, size_t size) override;
  void AllowReplacement(Question ask) override { missing_.Allow(std::move(ask)); }
  uint64_t Replaced() const override { return missing_.Replaced(); }
  uint64_t Consumed() const override { return offset_; }

 private:
  size_t ReadSome(char* buffer, size_t size);
  size_t Slow(char* buffer, size_t size);

  records::Source& in_;
  MissingCharacters missing_;
  const char16_t* upper_;
  std::array<unsigned char, 256> byte_{};   // the 1251 byte of each byte whose character 1251 has
  std::array<unsigned char, 256> other_{};  // 1 for a byte whose character it lacks or drops
  std::array<uint16_t, 256> turned_{};       // both: byte_ | other_ << 8
  std::vector<char> block_;  // a read that met such a byte, delivered from here
  size_t at_ = 0;
  size_t end_ = 0;
  uint64_t offset_ = 0;  // input bytes before block_[at_], or all delivered when it is empty
  uint64_t line_ = 1;
  bool ended_ = false;
  std::string_view pending_;  // the end of a replacement that did not fit the last read
};

// UTF-16 of either byte order, a byte order mark at the very start dropped.
class Utf16To1251 : public Recoder {
 public:
  Utf16To1251(records::Source& in, bool bigEndian, Wording word, size_t block = 64 * 1024);
  size_t Read(char* buffer, size_t size) override;
  void AllowReplacement(Question ask) override { missing_.Allow(std::move(ask)); }
  uint64_t Replaced() const override { return missing_.Replaced(); }
  uint64_t Consumed() const override { return block_.offset + block_.at; }

 private:
  [[noreturn]] void NotUtf16(size_t bytes);

  records::Source& in_;
  MissingCharacters missing_;
  bool big_;
  InputBlock block_;
  uint64_t line_ = 1;
  bool started_ = false;
  std::string_view pending_;
  char utf8_[4] = {};  // a fault's character in UTF-8, for its wording
};

// The decoder from an encoding into 1251 reading in; nullptr for 1251 itself, whose bytes go as
// they are.
std::unique_ptr<Recoder> MakeRecoder(records::Source& in, Encoding from, Wording word, size_t block = 64 * 1024);

// c in UTF-8, for a fault's wording; returns its length.
size_t EncodeUtf8(char32_t c, char* out);

}  // namespace codepage
