// Times the record engine on a file, natively, as the yardstick for the window's speed.
// Usage: records_bench N SOURCE TARGET  -> prints the seconds taken
#include "Integer.h"
#include "Records.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <memory>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s N SOURCE TARGET\n", argv[0]);
    return 2;
  }
  try {
    const int32_t n = numbers::ReadInteger(argv[1]);
    const auto start = std::chrono::steady_clock::now();
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(argv[2], "rb"), std::fclose);
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::fopen(argv[3], "wb"), std::fclose);
    if (!in || !out) throw records::FileError("cannot open the source or the target");
    std::fseek(in.get(), 0, SEEK_END);
    const long size = std::ftell(in.get());
    std::fseek(in.get(), 0, SEEK_SET);
    records::StreamSource source(in.get(), argv[2]);
    records::StreamSink sink(out.get(), argv[3]);
    records::Convert(source, static_cast<uint64_t>(size), n, sink, [](uint64_t) {});
    if (std::fclose(out.release()) != 0) throw records::FileError("cannot close the target");
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::printf("%.3f\n", took.count());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
