// The record engine against a byte-at-a-time reference of the line and padding rules, with the
// text cut into random blocks, random batch sizes and any N (negative N included).
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "FuzzInput.h"
#include "Records.h"

namespace {

struct Expected {
  std::string out;
  bool stopped = false;
};

// A line ends at a LF that follows a CR which has at least one byte of the line before it.
Expected Reference(const std::string& text, int64_t n) {
  Expected e;
  std::string line;
  for (char c : text) {
    if (c == '\n' && line.size() >= 2 && line.back() == '\r') {
      line.pop_back();
      if (n > 0) {
        e.out += line;
        const size_t m = static_cast<size_t>(n);
        e.out.append((m - line.size() % m) % m, ' ');
      } else if (line.size() % static_cast<uint64_t>(-n) == 0) {
        e.out += line;
      } else {
        e.stopped = true;
        return e;
      }
      line.clear();
    } else {
      line += c;
    }
  }
  e.out += line;  // the tail, as it is
  return e;
}

struct StringSink : records::Sink {
  std::string data;
  void Write(const char* p, size_t size) override { data.append(p, size); }
};

// Hands out the text in pieces of the sizes the fuzzer chose (never more than asked for).
struct PiecesSource : records::Source {
  const std::string* text;
  FuzzInput* choices;
  size_t at = 0;
  size_t Read(char* buffer, size_t size) override {
    size_t take = std::min<size_t>({size, text->size() - at, choices->Range(1, 300)});
    text->copy(buffer, take, at);
    at += take;
    return take;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  int32_t n = static_cast<int32_t>(in.Number(4));
  if (n > 0) n = static_cast<int32_t>(1 + (n - 1) % 1000);  // the padding stays small
  const size_t batch = in.Range(1, 70);
  const size_t splits = in.Range(0, 20);
  std::vector<size_t> cuts;
  for (size_t i = 0; i < splits; ++i) cuts.push_back(in.Range(0, 64));
  // Few distinct bytes, so that CRs and LFs are frequent.
  std::string text = in.Text(4096);
  for (char& c : text) c = "\r\n\rab \n"[static_cast<unsigned char>(c) % 7];

  if (n == 0) {
    StringSink sink;
    try {
      records::RecordWriter writer(n, sink, batch);
    } catch (const std::invalid_argument&) {
      return 0;
    }
    std::abort();  // N = 0 must be refused
  }
  const Expected expected = Reference(text, n);

  // The writer fed in random blocks.
  StringSink sink;
  records::RecordWriter writer(n, sink, batch);
  size_t at = 0, cut = 0;
  bool going = true;
  while (going && at < text.size()) {
    size_t take = std::min(text.size() - at, cut < cuts.size() ? cuts[cut++] : text.size());
    going = writer.Feed(text.data() + at, take);
    at += take;
  }
  if (going) writer.Finish();
  if (going == expected.stopped || sink.data != expected.out) std::abort();

  // Convert reading in random pieces, with its progress calls at every step.
  StringSink converted;
  PiecesSource source;
  source.text = &text;
  source.choices = &in;
  const uint64_t step = records::Progress(text.size()).Step();
  uint64_t last = 0;
  auto outcome = records::Convert(source, text.size(), n, converted,
                                  [&](uint64_t count) {
                                    if (count != last + step || count > text.size()) std::abort();
                                    last = count;
                                  },
                                  in.Range(1, 100));
  if ((outcome == records::Outcome::RecordLengthStop) != expected.stopped) std::abort();
  if (converted.data != expected.out) std::abort();
  if (!expected.stopped && text.size() - last >= step) std::abort();  // a step was missed
  return 0;
}
