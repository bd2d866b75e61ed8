// The one UTF-8 to 1251 decoder, worded as quorlane-cli words it, against a reference: a strict
// UTF-8 decoder written from the standard's rules and the C library's own 1251 table (iconv), with
// the input cut into random pieces and read back in random amounts. As the input's first byte
// chooses, characters that 1251 lacks are replaced. The reference reads no replacement table: what
// stands for such a character is what the decoder makes of it alone, held to the rules that need
// no table (1251 bytes only, no longer than the longest compatibility decomposition, a full-width
// ASCII form its ASCII character) and, for a character worked out by hand
// (tests/support/ReplacementCases.h), to that answer; the text around it must come out the same
// through reads of any size, the character counted and the question asked once.
#include <iconv.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

#include "cli/Messages.h"
#include "fuzz/FuzzInput.h"
#include "tests/support/ReplacementCases.h"
#include "text/Utf8To1251.h"

namespace {

// Code point -> 1251 byte for 0x80..0xFF, from the C library.
const std::map<char32_t, unsigned char>& Table() {
  static const std::map<char32_t, unsigned char> table = [] {
    std::map<char32_t, unsigned char> t;
    iconv_t cd = iconv_open("UTF-32LE", "CP1251");
    if (cd == reinterpret_cast<iconv_t>(-1)) std::abort();
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
      char in = static_cast<char>(byte);
      unsigned char out[4];
      char* inp = &in;
      char* outp = reinterpret_cast<char*>(out);
      size_t inLeft = 1, outLeft = 4;
      if (iconv(cd, &inp, &inLeft, &outp, &outLeft) != static_cast<size_t>(-1) && outLeft == 0)
        t[out[0] | out[1] << 8 | out[2] << 16 | static_cast<char32_t>(out[3]) << 24] =
            static_cast<unsigned char>(byte);
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    iconv_close(cd);
    return t;
  }();
  return table;
}

// The longest compatibility decomposition in Unicode is 18 characters (U+FDFA), each one byte at most.
constexpr size_t kLongestReplacement = 18;

struct OneSource : records::Source {
  std::string text;
  size_t at = 0;
  size_t Read(char* buffer, size_t size) override {
    size_t take = std::min(size, text.size() - at);
    text.copy(buffer, take, at);
    at += take;
    return take;
  }
};

// What the decoder puts in place of c, a character that 1251 lacks, written alone after one
// letter (so that U+FEFF is not taken for the mark that may open a text); aborts where the answer
// breaks a rule that needs no table.
std::string ReplacementAlone(const std::string& utf8, char32_t c) {
  OneSource one;
  one.text = "a" + utf8;
  codepage::Utf8To1251 decoder(one, [](const codepage::Fault&) { return std::string("fault"); });
  decoder.AllowReplacement([](const codepage::Fault&) { return true; });
  std::string out;
  char buffer[64];
  while (size_t got = decoder.Read(buffer, sizeof buffer)) out.append(buffer, got);
  if (decoder.Replaced() != 1 || out.empty() || out[0] != 'a') std::abort();
  out.erase(0, 1);
  if (out.size() > kLongestReplacement) std::abort();
  static const std::string assigned = [] {  // the bytes above 7F that stand for a character
    std::string bytes;
    for (const auto& [code, byte] : Table()) bytes += static_cast<char>(byte);
    return bytes;
  }();
  for (char byte : out) {
    if (static_cast<unsigned char>(byte) < 0x20) std::abort();  // no decomposition holds a control character
    if (static_cast<unsigned char>(byte) >= 0x80 && assigned.find(byte) == std::string::npos) std::abort();
  }
  if (c >= 0xFF01 && c <= 0xFF5E && out != std::string(1, static_cast<char>(c - 0xFEE0))) std::abort();
  for (const testsupport::HandWorkedReplacement& hand : testsupport::kHandWorkedReplacements)
    if (hand.code == c && out != hand.cp1251) std::abort();
  return out;
}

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
    if (i == 0 && c == 0xFEFF) {  // a byte order mark opening the text is dropped
      i += length;
      continue;
    }
    if (c < 0x80) {
      e.out += static_cast<char>(c);
    } else {
      auto found = Table().find(c);
      if (found != Table().end()) {
        e.out += static_cast<char>(found->second);
      } else if (replace) {
        e.out += ReplacementAlone(s.substr(i, length), c);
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

struct PiecesSource : records::Source {
  std::string text;
  FuzzInput* choices;
  size_t at = 0;
  size_t Read(char* buffer, size_t size) override {
    size_t take = std::min<size_t>({size, text.size() - at, choices->Range(1, 40)});
    text.copy(buffer, take, at);
    at += take;
    return take;
  }
};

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
