// The detector on any head, whole or cut, and the decoder of whatever encoding the fuzzer names
// against a reference: the C library's own tables (iconv) for the single-byte pages and for 1251,
// UTF-16 decoded from the standard's rules, a soft hyphen and an opening byte order mark dropped,
// and the replacement table's bytes for a character that 1251 lacks. The text is cut into random
// pieces and read back in random amounts.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

#include "fuzz/FuzzInput.h"
#include "fuzz/IconvPages.h"
#include "fuzz/PiecesSource.h"
#include "text/Decoders.h"
#include "text/Detection.h"
#include "text/Replacement.h"

namespace {

using codepage::Encoding;

struct Expected {
  std::string out;
  int64_t errorAt = -1;  // input offset of a fault of UTF-16
};

void Put(char32_t c, Expected& e) {
  if (c == 0xAD) return;
  if (c < 0x80) {
    e.out += static_cast<char>(c);
    return;
  }
  const auto found = Upper1251().find(c);
  if (found != Upper1251().end()) e.out += static_cast<char>(found->second);
  else e.out += codepage::Replacement(c);
}

Expected Reference(const std::string& s, Encoding from) {
  Expected e;
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  if (from == Encoding::kUtf16Le || from == Encoding::kUtf16Be) {
    const bool big = from == Encoding::kUtf16Be;
    auto unit = [&](size_t i) { return static_cast<char32_t>(big ? p[i] << 8 | p[i + 1] : p[i + 1] << 8 | p[i]); };
    for (size_t i = 0; i < s.size();) {
      if (i + 2 > s.size()) return e.errorAt = static_cast<int64_t>(i), e;
      char32_t c = unit(i);
      size_t length = 2;
      if (c >= 0xDC00 && c <= 0xDFFF) return e.errorAt = static_cast<int64_t>(i), e;
      if (c >= 0xD800 && c <= 0xDBFF) {
        if (i + 4 > s.size()) return e.errorAt = static_cast<int64_t>(i), e;
        const char32_t low = unit(i + 2);
        if (low < 0xDC00 || low > 0xDFFF) return e.errorAt = static_cast<int64_t>(i), e;
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        length = 4;
      }
      if (!(i == 0 && c == 0xFEFF)) Put(c, e);
      i += length;
    }
    return e;
  }
  static const std::map<Encoding, std::map<unsigned char, char32_t>> pages = {
      {Encoding::kKoi8R, PageOf("KOI8-R")},
      {Encoding::kCp866, PageOf("IBM866")},
      {Encoding::kMacCyrillic, [] {
         // The decoders' table comes from glibc's character map, which keeps Apple's earlier ¢ at A2;
         // glibc's converter has the later Ґ there.
         auto page = PageOf("MAC-CYRILLIC");
         page[0xA2] = 0x00A2;
         return page;
       }()},
      {Encoding::kIso8859_5, PageOf("ISO-8859-5")},
  };
  const auto& page = pages.at(from);
  for (size_t i = 0; i < s.size(); ++i) Put(page.at(p[i]), e);
  return e;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  static const Encoding kDecoded[] = {Encoding::kUtf16Le, Encoding::kUtf16Be, Encoding::kKoi8R,
                                      Encoding::kCp866, Encoding::kMacCyrillic, Encoding::kIso8859_5};
  const Encoding from = kDecoded[in.Range(0, 5)];
  const size_t block = in.Range(1, 40);
  PiecesSource source;
  source.choices = &in;
  source.text = in.Text(2048);
  const std::string text = source.text;

  const Encoding found = codepage::Detect(text, true);
  codepage::Detect(text.substr(0, text.size() / 2), false);
  if (text.compare(0, 2, "\xFF\xFE") == 0 && found != Encoding::kUtf16Le) std::abort();
  if (text.compare(0, 2, "\xFE\xFF") == 0 && found != Encoding::kUtf16Be) std::abort();
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0 && found != Encoding::kUtf8) std::abort();

  const Expected expected = Reference(text, from);
  auto decoder = codepage::MakeRecoder(source, from, [](const codepage::Fault& f) {
    if (f.kind == codepage::Fault::Kind::kNotIn1251) std::abort();  // replacing, never a fault
    return std::to_string(f.offset);
  }, block);
  decoder->AllowReplacement([](const codepage::Fault&) { return true; });
  std::string out;
  try {
    char buffer[64];
    while (size_t got = decoder->Read(buffer, in.Range(1, sizeof buffer))) out.append(buffer, got);
  } catch (const codepage::RecodeError& e) {
    if (expected.errorAt < 0 || e.what() != std::to_string(expected.errorAt)) std::abort();
    if (expected.out.compare(0, out.size(), out) != 0) std::abort();
    return 0;
  }
  if (expected.errorAt >= 0 || out != expected.out) std::abort();
  return 0;
}
