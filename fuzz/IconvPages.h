// The C library's own tables of the single-byte code pages (iconv), the reference that the
// decoders' targets hold them to.
#pragma once

#include <iconv.h>

#include <cstdlib>
#include <map>

// Byte -> code point of the page that iconv calls name; a byte it does not take is left out.
inline std::map<unsigned char, char32_t> PageOf(const char* name) {
  std::map<unsigned char, char32_t> t;
  iconv_t cd = iconv_open("UTF-32LE", name);
  if (cd == reinterpret_cast<iconv_t>(-1)) std::abort();
  for (int byte = 0; byte <= 0xFF; ++byte) {
    char in = static_cast<char>(byte);
    unsigned char out[4];
    char* inp = &in;
    char* outp = reinterpret_cast<char*>(out);
    size_t inLeft = 1, outLeft = 4;
    if (iconv(cd, &inp, &inLeft, &outp, &outLeft) != static_cast<size_t>(-1) && outLeft == 0)
      t[static_cast<unsigned char>(byte)] = out[0] | out[1] << 8 | out[2] << 16 | static_cast<char32_t>(out[3]) << 24;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  iconv_close(cd);
  return t;
}

// Code point -> 1251 byte for 80..FF.
inline const std::map<char32_t, unsigned char>& Upper1251() {
  static const std::map<char32_t, unsigned char> table = [] {
    std::map<char32_t, unsigned char> t;
    for (const auto& [byte, c] : PageOf("CP1251"))
      if (byte >= 0x80) t[c] = byte;
    return t;
  }();
  return table;
}
