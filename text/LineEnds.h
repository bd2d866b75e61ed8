// Texts made on Unix end their lines with a lone LF, which the record engine keeps as an ordinary
// byte. This filter turns each lone LF into the CR LF that the engine takes for a line end.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/Records.h"

namespace line_ends {

// Every lone LF (one not preceded by CR) becomes CR LF. An empty line ended by a lone LF becomes
// a line of one space, so it gives a record of N spaces, a blank line on the player, as a user of
// a Unix text expects: a bare CR LF there would not end the line under the engine's rule but stay
// as two bytes at the start of the next record. CR LF line ends, empty CR LF lines included, pass
// unchanged and keep the engine's rule.
class LoneLfSource : public records::Source {
 public:
  explicit LoneLfSource(records::Source& in, size_t block = 1 << 20);
  size_t Read(char* buffer, size_t size) override;

 private:
  void Put(const char* data, size_t size);

  records::Source& in_;
  std::vector<char> in_block_;
  std::vector<char> out_;     // converted bytes not yet delivered
  size_t delivered_ = 0;
  char previous_ = 0;         // last byte read, across blocks
  char lastPut_ = 0;          // last byte delivered to the engine
  uint64_t lineLength_ = 0;   // the engine's open line, as it will count it
};

}  // namespace line_ends
