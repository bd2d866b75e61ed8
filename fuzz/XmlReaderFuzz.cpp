// The XML reader on any bytes: it never crashes and refuses only with SyntaxError; what it accepts
// is well formed as it reports it (ends match their starts, one root, text in UTF-8).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "books/XmlReader.h"
#include "text/Utf8To1251.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// Hands out at most piece_ bytes a call, so a document can reach the reader cut at different
// places. It borrows data_ and returns 0 at the end; a piece_ of 0 would look like the end at
// once.
class Bytes : public records::Source {
 public:
  Bytes(const uint8_t* data, size_t size, size_t piece) : data_(data), size_(size), piece_(piece) {}
  size_t Read(char* buffer, size_t size) override {
    size_t n = std::min({size, piece_, size_ - at_});
    std::copy_n(data_ + at_, n, buffer);
    at_ += n;
    return n;
  }

 private:
  const uint8_t* data_;
  size_t size_, piece_, at_ = 0;
};

bool ValidUtf8(std::string_view s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  for (size_t at = 0; at < s.size();) {
    char32_t c;
    // A result of 0 or less counts as malformed, which also keeps the loop moving forward on every
    // pass.
    const int n = codepage::DecodeUtf8(p + at, s.size() - at, c);
    if (n <= 0) return false;
    at += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const auto dialect = data[0] & 1 ? xml::Dialect::kXhtml : xml::Dialect::kXml;
  // The first byte makes both choices: 5 has its low bit set for kXhtml and gives 1 + 2 * 50 = 101
  // bytes a piece. The range is 1 to 6351.
  const size_t piece = 1 + (data[0] >> 1) * 50;
  Bytes in(data + 1, size - 1, piece);
  try {
    xml::Reader reader(in, dialect);
    std::vector<std::string> open;
    size_t roots = 0;
    for (auto e = reader.Next(); e != xml::Reader::Event::kDone; e = reader.Next()) {
      if (e == xml::Reader::Event::kStart) {
        if (open.empty()) ++roots;
        open.push_back(reader.Name());
        // The depth counts the element just started, so the push comes first; at an end the pop
        // does.
        Check(reader.Depth() == open.size());
        Check(ValidUtf8(reader.Name()));
        for (const xml::Attribute& a : reader.Attributes()) Check(ValidUtf8(a.value));
      } else if (e == xml::Reader::Event::kEnd) {
        Check(!open.empty() && open.back() == reader.Name());
        open.pop_back();
        Check(reader.Depth() == open.size());
      } else {
        Check(!open.empty());
        Check(ValidUtf8(reader.Text()));
      }
    }
    Check(open.empty() && roots == 1);
  } catch (const xml::SyntaxError& e) {
    // Taken as unsigned, so bytes from 0x80 up pass and only those below 0x20 abort.
    for (unsigned char c : std::string(e.what())) Check(c >= 0x20);
  }
  return 0;
}
