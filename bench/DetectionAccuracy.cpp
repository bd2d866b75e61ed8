// scripts/measure-detection's runner: reads excerpts from standard input, each a line of its
// length in decimal and then its bytes, and prints for each the encoding that codepage::Detect
// finds in it, one name a line. Every excerpt is taken as the whole text.
#include "text/Detection.h"
#include "text/Encoding.h"

#include <cstdio>
#include <iostream>
#include <string>

int main() {
  std::ios::sync_with_stdio(false);
  std::string line;
  while (std::getline(std::cin, line)) {
    std::string excerpt(std::stoul(line), '\0');
    std::cin.read(excerpt.data(), static_cast<std::streamsize>(excerpt.size()));
    std::cout << codepage::DisplayName(codepage::Detect(excerpt, true)) << '\n';
  }
  return 0;
}
