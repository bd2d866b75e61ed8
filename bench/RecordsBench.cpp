// Times the record engine on a file, natively, as the yardstick for the window's speed and for the
// cost of word wrap.
// Usage: records_bench [--wrap | --hyphenate] [--words] N SOURCE TARGET  -> prints the seconds taken
// (--words: the word build of the engine's loops, as on a processor without SSE2)
#include "engine/Records.h"
#include "text/Integer.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

// The C library's streams, with their own buffers as the yardstick's plain way of reading and
// writing a file.
class StreamSource : public records::Source {
 public:
  explicit StreamSource(std::FILE* file) : file_(file) {}
  size_t Read(char* buffer, size_t size) override {
    const size_t got = std::fread(buffer, 1, size, file_);
    if (got == 0 && std::ferror(file_)) throw std::runtime_error("cannot read the source");
    return got;
  }

 private:
  std::FILE* file_;
};

class StreamSink : public records::Sink {
 public:
  explicit StreamSink(std::FILE* file) : file_(file) {}
  void Write(const char* data, size_t size) override {
    if (std::fwrite(data, 1, size, file_) != size) throw std::runtime_error("cannot write the target");
  }

 private:
  std::FILE* file_;
};

}  // namespace

int main(int argc, char** argv) {
  const char* const program = argv[0];
  bool wrap = false, hyphenate = false, unknown = false;
  for (; argc > 1 && std::string(argv[1]).rfind("--", 0) == 0; --argc, ++argv) {
    const std::string option = argv[1];
    if (option == "--wrap")
      wrap = true;
    else if (option == "--hyphenate")
      hyphenate = true;
    else if (option == "--words")
      records::ForceWordCode(true);
    else
      unknown = true;
  }
  if (unknown || argc != 4) {
    std::fprintf(stderr, "usage: %s [--wrap | --hyphenate] [--words] N SOURCE TARGET\n", program);
    return 2;
  }
  try {
    const int32_t n = numbers::ReadInteger(argv[1]);
    const auto start = std::chrono::steady_clock::now();
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(argv[2], "rb"), std::fclose);
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::fopen(argv[3], "wb"), std::fclose);
    if (!in || !out) throw std::runtime_error("cannot open the source or the target");
    std::fseek(in.get(), 0, SEEK_END);
    const long size = std::ftell(in.get());
    std::fseek(in.get(), 0, SEEK_SET);
    StreamSource source(in.get());
    StreamSink sink(out.get());
    records::Convert(source, static_cast<uint64_t>(size), n, sink, [](uint64_t) {}, records::kBlockSize,
                     hyphenate ? records::Layout::kHyphenated
                     : wrap    ? records::Layout::kWrapped
                               : records::Layout::kPadded);
    if (std::fclose(out.release()) != 0) throw std::runtime_error("cannot close the target");
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::printf("%.3f\n", took.count());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
