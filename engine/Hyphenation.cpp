// Liang's algorithm: every pattern found in the word (with "." at its edges) gives the values
// between its letters; the largest value wins at each place, and an odd one allows a break there.
// The patterns are held in a trie made once, at the first word: a node's children are found by a
// bit mask of the letters it has and the count of those below a letter, so that the whole trie
// takes a few tens of kilobytes and a step is a few operations.
#include "engine/Hyphenation.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace hyphenation {

namespace {

// Letter codes: 0 the word's edge ("."), 1-32 а-я.
constexpr unsigned kEdge = 0;
unsigned Code(unsigned char c) {
  if (c == 0xA8 || c == 0xB8) c = 0xE5;  // ё as е
  if (c >= 0xC0 && c < 0xE0) c = static_cast<unsigned char>(c + 0x20);
  return c == '.' ? kEdge : c - 0xDF;
}

struct Exception {
  std::string codes;
  std::vector<bool> breaks;  // breaks[i]: before letter i
};

struct Trie {
  struct Node {
    uint64_t children = 0;   // bit c: a child for code c
    uint32_t firstChild = 0;
    uint32_t values = 0;     // where its pattern's values start in `values`, 0: no pattern ends here
  };
  std::vector<Node> nodes;
  std::vector<uint8_t> values;  // per pattern: its letter count, then one value per place (count + 1)
  std::vector<Exception> exceptions;

  int Child(uint32_t node, unsigned code) const {
    const Node& n = nodes[node];
    const uint64_t bit = uint64_t{1} << code;
    if (!(n.children & bit)) return -1;
    return static_cast<int>(n.firstChild + static_cast<uint32_t>(__builtin_popcountll(n.children & (bit - 1))));
  }
};

// A pattern's letters as codes and its values, one per place between (and around) them.
struct Pattern {
  std::string codes;
  std::vector<uint8_t> values;
};

std::vector<Pattern> ReadPatterns(const char* text) {
  std::vector<Pattern> out;
  Pattern p{{}, {0}};
  for (const char* c = text; *c; ++c) {
    const auto b = static_cast<unsigned char>(*c);
    if (b == ' ') {
      out.push_back(std::move(p));
      p = Pattern{{}, {0}};
    } else if (b >= '0' && b <= '9') {
      p.values.back() = static_cast<uint8_t>(b - '0');
    } else {
      p.codes.push_back(static_cast<char>(Code(b)));
      p.values.push_back(0);
    }
  }
  return out;
}

std::vector<Exception> ReadExceptions(const char* text) {
  std::vector<Exception> out;
  Exception e{{}, {false}};
  for (const char* c = text; *c; ++c) {
    if (*c == ' ') {
      out.push_back(std::move(e));
      e = Exception{{}, {false}};
    } else if (*c == '-') {
      e.breaks.back() = true;
    } else {
      e.codes.push_back(static_cast<char>(Code(static_cast<unsigned char>(*c))));
      e.breaks.push_back(false);
    }
  }
  return out;
}

// The trie built breadth first, so that each node's children lie side by side: node q of the
// queue is node q of the trie.
Trie Build() {
  std::vector<Pattern> patterns = ReadPatterns(kPatterns);
  std::sort(patterns.begin(), patterns.end(), [](const Pattern& a, const Pattern& b) { return a.codes < b.codes; });
  Trie trie;
  trie.values.push_back(0);  // offset 0 stands for none
  struct Pending {
    size_t from, to, depth;  // the patterns [from, to) share this node's prefix of `depth` codes
  };
  std::vector<Pending> queue{{0, patterns.size(), 0}};
  trie.nodes.emplace_back();
  for (size_t q = 0; q < queue.size(); ++q) {
    const Pending at = queue[q];
    Trie::Node node;
    size_t i = at.from;
    if (i < at.to && patterns[i].codes.size() == at.depth) {  // a pattern ends here
      node.values = static_cast<uint32_t>(trie.values.size());
      trie.values.push_back(static_cast<uint8_t>(at.depth));
      trie.values.insert(trie.values.end(), patterns[i].values.begin(), patterns[i].values.end());
      ++i;
    }
    node.firstChild = static_cast<uint32_t>(trie.nodes.size());
    while (i < at.to) {
      const char code = patterns[i].codes[at.depth];
      size_t j = i;
      while (j < at.to && patterns[j].codes[at.depth] == code) ++j;
      node.children |= uint64_t{1} << static_cast<unsigned>(code);
      queue.push_back({i, j, at.depth + 1});
      trie.nodes.emplace_back();
      i = j;
    }
    trie.nodes[q] = node;
  }
  trie.exceptions = ReadExceptions(kExceptions);
  return trie;
}

const Trie& Patterns() {
  static const Trie trie = Build();
  return trie;
}

}  // namespace

void Breaks(const unsigned char* letters, size_t count, bool starts, bool ends, unsigned char* breaks) {
  std::memset(breaks, 0, count);
  if (count < (starts && ends ? 4u : 2u)) return;
  const Trie& trie = Patterns();
  // The word's codes with its edges: values[k] is the place before codes[k].
  unsigned char codesOnStack[64];
  uint8_t valuesOnStack[65];
  std::vector<unsigned char> codesOnHeap;
  std::vector<uint8_t> valuesOnHeap;
  const size_t length = count + starts + ends;
  unsigned char* codes = codesOnStack;
  uint8_t* values = valuesOnStack;
  if (length > sizeof codesOnStack) {
    codesOnHeap.resize(length);
    valuesOnHeap.resize(length + 1);
    codes = codesOnHeap.data();
    values = valuesOnHeap.data();
  }
  size_t k = 0;
  if (starts) codes[k++] = kEdge;
  for (size_t i = 0; i < count; ++i) codes[k++] = static_cast<unsigned char>(Code(letters[i]));
  if (ends) codes[k++] = kEdge;
  std::memset(values, 0, length + 1);
  for (size_t from = 0; from < length; ++from) {
    uint32_t node = 0;
    for (size_t at = from; at < length; ++at) {
      const int child = trie.Child(node, codes[at]);
      if (child < 0) break;
      node = static_cast<uint32_t>(child);
      if (const uint32_t v = trie.nodes[node].values) {
        const uint8_t letterCount = trie.values[v];
        const uint8_t* own = &trie.values[v + 1];
        for (size_t j = 0; j <= letterCount; ++j) values[from + j] = std::max(values[from + j], own[j]);
      }
    }
  }
  // The place before letter i is values[i + starts].
  const size_t first = starts ? 2 : 1, end = ends ? count - 1 : count;
  for (size_t i = first; i < end; ++i) breaks[i] = values[i + starts] % 2 == 1;
  if (starts && ends && count <= kLongestException) {  // an exception's own breaks instead
    const std::string word(codes + 1, codes + 1 + count);
    for (const Exception& e : trie.exceptions)
      if (e.codes == word) {
        for (size_t i = 1; i < count; ++i) breaks[i] = e.breaks[i];
        break;
      }
  }
}

}  // namespace hyphenation
