// Build tool: makes the payload program, the extraction program followed by the archive.
//   payload_pack OUTPUT EXTRACTOR NAME FILE [NAME FILE ...]
// Each FILE is packed under NAME, in the order given.
#include "archive/Zip.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace {

std::string ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error(std::string("cannot open ") + path);
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw std::runtime_error(std::string("cannot read ") + path);
  return data;
}

void MakePayload(int argc, char** argv) {
  std::string image = ReadFile(argv[2]);
  std::vector<zip::File> files;
  for (int i = 3; i + 1 < argc; i += 2) {
    if (!zip::IsPlainName(argv[i]))
      throw std::runtime_error(std::string("not a plain file name: ") + argv[i]);
    files.push_back({argv[i], ReadFile(argv[i + 1])});
  }
  // Signing pads a file to a multiple of 8 bytes before it appends its signature; ended there by
  // the archive's comment, the file still ends with the archive once the signature is cut off.
  image += zip::Pack(files, image.size(), 8);

  // What the extraction program will find, checked while a fault is still a build error.
  std::vector<zip::File> back;
  std::string error = zip::Unpack(image, back);
  if (!error.empty() || back.size() != files.size())
    throw std::runtime_error("the archive does not read back: " + error);

  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out.write(image.data(), static_cast<std::streamsize>(image.size()));
  out.close();
  if (!out) throw std::runtime_error(std::string("cannot write ") + argv[1]);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5 || argc % 2 == 0) {
    std::fprintf(stderr, "usage: payload_pack OUTPUT EXTRACTOR NAME FILE [NAME FILE ...]\n");
    return 2;
  }
  try {
    MakePayload(argc, argv);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "payload_pack: %s\n", e.what());
    std::remove(argv[1]);
    return 1;
  }
}
