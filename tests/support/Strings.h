// Texts held in memory as the record engine's source and sink, for every test that feeds a
// converter or one of its stages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/Records.h"

namespace testsupport {

// Hands out a text in reads of at most maxRead bytes, as a pipe or a file read in small blocks
// does; 0 at its end.
class StringSource : public records::Source {
 public:
  explicit StringSource(std::string text, size_t maxRead = SIZE_MAX);
  size_t Read(char* buffer, size_t size) override;

 private:
  std::string text_;
  size_t maxRead_;
  size_t at_ = 0;
};

// Keeps every byte it is given, and counts the writes.
class StringSink : public records::Sink {
 public:
  void Write(const char* data, size_t size) override;
  std::string data;
  int writes = 0;
};

// Counts instead of keeping, for outputs too large to hold: the bytes, and the spaces among them.
class CountingSink : public records::Sink {
 public:
  void Write(const char* data, size_t size) override;
  uint64_t bytes = 0;
  uint64_t spaces = 0;
};

// Everything a source delivers, read in reads of readSize bytes.
std::string ReadAll(records::Source& in, size_t readSize);

// A code point in UTF-8, written out from the standard's bit layout, so that a test can name the
// characters it feeds a decoder.
std::string Utf8Of(char32_t c);

}  // namespace testsupport
