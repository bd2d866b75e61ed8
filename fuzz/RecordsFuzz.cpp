// The record engine against the byte-at-a-time reference of the line and padding rules, of word
// wrap, or of hyphenated word wrap (tests/support), as the input's first byte chooses, on both builds of its inner loops (SSE2
// and words), with the text cut into random blocks, random batch sizes and any N >= 1; and any N
// below 1 refused with std::invalid_argument before a byte is written.
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/Records.h"
#include "fuzz/FuzzInput.h"
#include "tests/support/Reference.h"
#include "tests/support/ReferenceHyphenation.h"
#include "tests/support/Strings.h"

namespace {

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
  // Odd: word wrap, its N small enough that lines of a few dozen bytes take several rows; 2
  // or 6 modulo 8: hyphenated word wrap over Russian letters, hyphens and spaces.
  const uint64_t choice = in.Number(1);
  const bool hyphenate = choice % 8 == 2 || choice % 8 == 6;
  const bool wrap = choice % 2 == 1 || hyphenate;
  const records::Layout layout = hyphenate ? records::Layout::kHyphenated
                                 : wrap    ? records::Layout::kWrapped
                                           : records::Layout::kPadded;
  const int32_t chosen = static_cast<int32_t>(in.Number(4));
  const size_t batch = in.Range(1, 70);
  if (chosen < 1) {  // 0 and every negative N: refused, and nothing reaches the sink
    testsupport::StringSink sink;
    try {
      records::RecordWriter writer(chosen, sink, batch, layout);
    } catch (const std::invalid_argument&) {
      if (sink.writes != 0) std::abort();
      return 0;
    }
    std::abort();
  }
  const int32_t n = 1 + (chosen - 1) % (wrap ? 40 : 1000);  // the padding stays small
  const size_t splits = in.Range(0, 20);
  std::vector<size_t> cuts;
  for (size_t i = 0; i < splits; ++i) cuts.push_back(in.Range(0, 64));
  // Few distinct bytes, so that CRs and LFs (and, wrapped, spaces) are frequent.
  std::string text = in.Text(4096);
  // Hyphenated: the letters of Russian syllables, so that the patterns find points.
  static const std::string kHyphenated = testsupport::Notes1251("аеиоуыяюпрстнвклмдзь-- \r\n.ЁёЕ0a");
  for (char& c : text)
    c = hyphenate ? kHyphenated[static_cast<unsigned char>(c) % kHyphenated.size()]
        : wrap    ? " \r\n a\t b"[static_cast<unsigned char>(c) % 8]
                  : "\r\n\rab \n"[static_cast<unsigned char>(c) % 7];
  const std::string expected =
      hyphenate ? testsupport::ReferenceHyphenatedRecords(text, static_cast<size_t>(n), testsupport::RuHyphen())
      : wrap    ? testsupport::ReferenceWrappedRecords(text, static_cast<size_t>(n))
                : testsupport::ReferenceRecords(text, static_cast<size_t>(n));

  // The writer fed in random blocks, on every build of the engine's inner loops (words, SSE2, and
  // SSE2 with AVX2 bitmaps where the processor has AVX2).
  for (const int build : {0, 1, 2}) {
    records::ForceWordCode(build == 0);
    records::ForceSse2Only(build == 1);
    testsupport::StringSink sink;
    records::RecordWriter writer(n, sink, batch, layout);
    size_t at = 0, cut = 0;
    while (at < text.size()) {
      size_t take = std::min(text.size() - at, cut < cuts.size() ? cuts[cut++] : text.size());
      writer.Feed(text.data() + at, take);
      at += take;
    }
    writer.Finish();
    if (sink.data != expected) std::abort();
  }

  // Convert reading in random pieces, with its progress calls at every step, on any build.
  const uint64_t build = in.Number(1) % 3;
  records::ForceWordCode(build == 0);
  records::ForceSse2Only(build == 1);
  testsupport::StringSink converted;
  PiecesSource source;
  source.text = &text;
  source.choices = &in;
  const uint64_t step = records::Progress(text.size()).Step();
  uint64_t last = 0;
  records::Convert(source, text.size(), n, converted,
                   [&](uint64_t count) {
                     if (count != last + step || count > text.size()) std::abort();
                     last = count;
                   },
                   in.Range(1, 100), layout);
  if (converted.data != expected) std::abort();
  if (text.size() - last >= step) std::abort();  // a step was missed
  records::ForceWordCode(false);
  records::ForceSse2Only(false);
  return 0;
}
