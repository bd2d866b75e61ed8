/*
 * Reads a file in binary mode, so that CR LF pairs reach the tests untranslated on Windows.
 */
#include "tests/support/FileBytes.h"

#include <fstream>
#include <iterator>

namespace testsupport {

std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "<missing>";
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace testsupport
