#include "Reference.h"

#include <algorithm>
#include <random>

namespace testsupport {

std::string ReferenceRecords(const std::string& source, size_t n) {
  std::string out, line;
  for (char c : source) {
    line.push_back(c);
    const size_t length = line.size();
    if (length >= 3 && line[length - 2] == '\r' && line[length - 1] == '\n') {
      line.resize(length - 2);
      while (line.size() % n != 0) line.push_back(' ');
      out += line;
      line.clear();
    }
  }
  return out + line;
}

std::string SampleText(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string text;
  text.reserve(size + 100);
  while (text.size() < size) {
    const size_t length = 1 + random() % 90;
    for (size_t i = 0; i < length; ++i) {
      const unsigned pick = random() % 100;
      text.push_back(pick < 45   ? static_cast<char>(0xC0 + random() % 64)
                     : pick < 93 ? static_cast<char>('a' + random() % 26)
                                 : ' ');
    }
    text += "\r\n";
  }
  return text;
}

std::string MixedText(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string block;
  while (block.size() < std::min<size_t>(size, 1 << 20)) {
    const size_t length = random() % 90;
    for (size_t i = 0; i < length; ++i) {
      const unsigned pick = random() % 100;
      block.push_back(pick < 45   ? static_cast<char>(0xC0 + random() % 64)
                      : pick < 90 ? static_cast<char>('a' + random() % 26)
                      : pick < 97 ? ' '
                      : pick < 99 ? '\r'
                                  : '\n');
    }
    block += "\r\n";
  }
  std::string text;
  text.reserve(size);
  while (text.size() + block.size() <= size) text += block;
  text += block.substr(0, size - text.size());
  return text;
}

}  // namespace testsupport
