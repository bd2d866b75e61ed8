// The one UTF-8 to 1251 decoder, worded as quorlane-cli words it, against a reference: a strict
// UTF-8 decoder written from the standard's rules and the C library's own 1251 table (iconv), with
// the input cut into random pieces and read back in random amounts. As the input's first byte
// chooses, characters that 1251 lacks are replaced: what stands for each is the replacement
// table's (tested by hand elsewhere); here, that the decoder delivers it whole through reads of
// any size, counts it, and asks once.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

#include "cli/Messages.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/IconvPages.h"
#include "fuzz/PiecesSource.h"
#include "text/Replacement.h"
#include "text/Utf8To1251.h"

namespace {

struct Expected {
  std::string out;
  int64_t errorAt = -1;  // input offset of the first character that fails, if any
  uint64_t replaced = 0;
};

Expected Reference(const std::string& s, bool replace) {
  Expected e;
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  size_t i = 0;
  while (i < s.size()) {
    unsigned char b = p[i];
    char32_t c;
    size_t length;
    if (b < 0x80) c = b, length = 1;
    else if (b >= 0xC2 && b <= 0xDF) c = b & 0x1F, length = 2;
    else if (b >= 0xE0 && b <= 0xEF) c = b & 0x0F, length = 3;
    else if (b >= 0xF0 && b <= 0xF4) c = b & 0x07, length = 4;
    else break;
    if (i + length > s.size()) break;
    bool ok = true;
    for (size_t k = 1; k < length; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) ok = false;
      c = c << 6 | (p[i + k] & 0x3F);
    }
    if (!ok || (length == 3 && c < 0x800) || (length == 4 && (c < 0x10000 || c > 0x10FFFF)) ||
        (c >= 0xD800 && c <= 0xDFFF))
      break;
    if ((i == 0 && c == 0xFEFF) || c == 0xAD) {  // a byte order mark opening the text, a soft hyphen
      i += length;
      continue;
    }
    if (c < 0x80) {
      e.out += static_cast<char>(c);
    } else {
      auto found = Upper1251().find(c);
      if (found != Upper1251().end()) {
        e.out += static_cast<char>(found->second);
      } else if (replace) {
        e.out += codepage::Replacement(c);
        ++e.replaced;
      } else {
        break;
      }
    }
    i += length;
  }
  if (i < s.size()) e.errorAt = static_cast<int64_t>(i);
  return e;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  const bool replace = in.Number(1) % 2 == 1;
  const size_t block = in.Range(1, 40);
  PiecesSource source;
  source.choices = &in;
  source.text = in.Text(2048);
  const Expected expected = Reference(source.text, replace);

  codepage::Utf8To1251 decoder(
      source, [](const codepage::Fault& fault) { return cli::messages::RecodeFault("f.txt", fault); }, block);
  int asked = 0;
  if (replace)
    decoder.AllowReplacement([&](const codepage::Fault& fault) {
      if (fault.kind != codepage::Fault::Kind::kNotIn1251) std::abort();
      ++asked;
      return true;
    });
  std::string out;
  try {
    char buffer[64];
    while (size_t got = decoder.Read(buffer, in.Range(1, sizeof buffer))) out.append(buffer, got);
  } catch (const codepage::RecodeError& e) {
    if (expected.errorAt < 0) std::abort();
    // The message names the file and the offset of the character that failed.
    std::string offset = "смещение " + std::to_string(expected.errorAt) + ":";
    std::string what = e.what();
    if (what.find("\"f.txt\"") == std::string::npos || what.find(offset) == std::string::npos) std::abort();
    // What was delivered before it is the reference's output so far.
    if (expected.out.compare(0, out.size(), out) != 0) std::abort();
    if (asked > 1) std::abort();
    return 0;
  }
  if (expected.errorAt >= 0 || out != expected.out) std::abort();
  if (decoder.Replaced() != expected.replaced || asked != (expected.replaced > 0 ? 1 : 0)) std::abort();
  return 0;
}
