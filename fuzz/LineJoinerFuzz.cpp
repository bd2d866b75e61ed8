// The line joiner against a reference written from its rules with the whole text in memory, one
// line at a time: the text and the wrapping that its head is taken to have are the fuzzer's, the
// text is cut into random pieces and read back in random amounts. And a text that Measure finds
// not hard-wrapped passes byte for byte.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/FuzzInput.h"
#include "fuzz/PiecesSource.h"
#include "text/LineJoiner.h"

namespace {

// 1251's letters, from its chart: Latin, and the Cyrillic of 80..BF and C0..FF.
bool Letter(unsigned char b) {
  static const unsigned char kCyrillic[] = {0x80, 0x81, 0x83, 0x8A, 0x8C, 0x8D, 0x8E, 0x8F, 0x90, 0x9A, 0x9C,
                                            0x9D, 0x9E, 0x9F, 0xA1, 0xA2, 0xA3, 0xA5, 0xA8, 0xAA, 0xAF, 0xB2,
                                            0xB3, 0xB4, 0xB8, 0xBA, 0xBC, 0xBD, 0xBE, 0xBF};
  if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || b >= 0xC0) return true;
  for (unsigned char c : kCyrillic)
    if (b == c) return true;
  return false;
}

bool Blank(char c) { return c == ' ' || c == '\t'; }

std::string Reference(const std::string& text, const paragraphs::Wrapping& w) {
  std::vector<std::string> lines;
  size_t at = 0;
  bool lastEnded = false;
  while (at < text.size()) {
    size_t lf = text.find('\n', at);
    if (lf == std::string::npos) {
      lines.push_back(text.substr(at));
      lastEnded = false;
      break;
    }
    std::string line = text.substr(at, lf - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();  // the CR of CR LF
    lines.push_back(line);
    lastEnded = true;
    at = lf + 1;
  }
  std::string out;
  bool inParagraph = false, previousShort = false, previousHyphen = false;
  size_t empty = 0;
  for (const std::string& line : lines) {
    size_t lead = 0;
    while (lead < line.size() && Blank(line[lead])) ++lead;
    size_t end = line.size();
    while (end > lead && Blank(line[end - 1])) --end;
    if (end == lead) {
      ++empty;
      continue;
    }
    const std::string content = line.substr(lead, end - lead);
    const bool indented = lead >= 2 || line.substr(0, lead).find('\t') != std::string::npos;
    const auto first = static_cast<unsigned char>(content[0]);
    const bool dash = first == '-' || first == 0x96 || first == 0x97;
    const bool starts = !inParagraph || empty > 0 || indented || dash || previousShort;
    if (starts && inParagraph) out += "\r\n";
    if (starts && empty >= 2) out += " \r\n";
    if (!starts && !previousHyphen) out += " ";
    out += content;
    inParagraph = true;
    empty = 0;
    previousShort = w.shortEndsParagraph && end < w.shortBelow;
    previousHyphen = content.size() >= 2 && content.back() == '-' &&
                     Letter(static_cast<unsigned char>(content[content.size() - 2]));
  }
  if (inParagraph && (lastEnded || empty > 0)) out += "\r\n";
  return out;
}

std::string ReadAll(records::Source& from, FuzzInput& in) {
  std::string out;
  char buffer[64];
  while (size_t got = from.Read(buffer, in.Range(1, sizeof buffer))) out.append(buffer, got);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  paragraphs::Wrapping w;
  w.hardWrapped = true;
  w.width = in.Range(1, 80);
  w.shortBelow = in.Range(0, static_cast<uint32_t>(w.width));
  w.shortEndsParagraph = in.Number(1) % 2 == 1;
  const size_t block = in.Range(1, 40);
  PiecesSource source;
  source.choices = &in;
  source.text = in.Text(2048);
  const std::string text = source.text;

  paragraphs::LineJoiner joiner(source, block, w);
  if (ReadAll(joiner, in) != Reference(text, w)) std::abort();

  PiecesSource again;
  again.choices = &in;
  again.text = text;
  paragraphs::LineJoiner measured(again, block);
  const std::string out = ReadAll(measured, in);
  if (!measured.Found().hardWrapped && out != text) std::abort();
  if (measured.Found().hardWrapped && out != Reference(text, measured.Found())) std::abort();
  return 0;
}
