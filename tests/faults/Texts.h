// Texts for the fault tests and what the converter must make of them, worked out here from the
// rule itself (each line without its CR LF, padded with spaces to the next multiple of N) rather
// than taken from the engine.
#pragma once

#include <cstddef>
#include <random>
#include <string>

namespace faults {

// Lines of 1 to 90 bytes, Windows-1251 Cyrillic and Latin letters and blanks, each ending in
// CR LF; about size bytes in all (never an empty line, whose treatment is not at stake here).
inline std::string SampleText(size_t size, unsigned seed = 2026) {
  std::mt19937 random(seed);
  std::string text;
  text.reserve(size + 100);
  while (text.size() < size) {
    size_t length = 1 + random() % 90;
    for (size_t i = 0; i < length; ++i) {
      unsigned pick = random() % 100;
      text.push_back(pick < 45   ? static_cast<char>(0xC0 + random() % 64)
                     : pick < 93 ? static_cast<char>('a' + random() % 26)
                                 : ' ');
    }
    text += "\r\n";
  }
  return text;
}

// The records of a text made by SampleText (only CR LF ends its lines).
inline std::string Padded(const std::string& text, size_t n) {
  std::string out;
  out.reserve(text.size() + text.size() / 2);
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    size_t length = end - start;
    out.append(text, start, length);
    out.append((n - length % n) % n, ' ');
  }
  return out;
}

}  // namespace faults
