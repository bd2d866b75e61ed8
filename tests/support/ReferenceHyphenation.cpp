#include "tests/support/ReferenceHyphenation.h"

#include "tests/support/ReferenceLines.h"

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace testsupport {

namespace {

// KOI8-R's lowercase letters at 0xC0-0xDF, in its order, and its uppercase ones at 0xE0-0xFF in
// the same order; as 1251 bytes (а 0xE0 .. я 0xFF).
std::string Koi8Order() {
  // ю а б ц д е ф г х и й к л м н о п я р с т у ж в ь ы з ш э щ ч ъ
  const int order[32] = {30, 0, 1, 22, 4, 5, 20, 3, 21, 8, 9, 10, 11, 12, 13, 14,
                         15, 31, 16, 17, 18, 19, 6, 2, 28, 27, 7, 24, 29, 25, 23, 26};
  std::string out;
  for (int i : order) out.push_back(static_cast<char>(0xE0 + i));
  return out;
}

std::string Koi8To1251(const std::string& text) {
  static const std::string order = Koi8Order();
  std::string out;
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0xC0)
      out.push_back(order[(b - 0xC0) % 32]);  // both cases as lowercase: the patterns are lowercase
    else if (b == 0xA3 || b == 0xB3)
      out.push_back('\xE5');  // ё
    else
      out.push_back(c);
  }
  return out;
}

std::string Group(const std::string& text, const std::string& command) {
  const size_t at = text.find(command + "{");
  if (at == std::string::npos) return "";
  const size_t from = at + command.size() + 1;
  return text.substr(from, text.find('}', from) - from);
}

bool IsLetter(unsigned char c) { return c >= 0xC0 || c == 0xA8 || c == 0xB8; }

unsigned char Lower(unsigned char c) {
  if (c == 0xA8 || c == 0xB8) return 0xE5;  // ё read as е
  if (c >= 0xC0 && c <= 0xDF) return static_cast<unsigned char>(c + 0x20);
  return c;
}

}  // namespace

TexPatterns ReadTexPatterns(const std::string& koi8Text) {
  std::string text;
  std::istringstream lines(koi8Text);
  for (std::string line; std::getline(lines, line);) text += line.substr(0, line.find('%')) + "\n";
  text = Koi8To1251(text);
  TexPatterns tex;
  std::istringstream patterns(Group(text, "\\patterns"));
  for (std::string p; patterns >> p;) {
    std::string letters;
    std::vector<int> values{0};
    for (char c : p) {
      if (c >= '0' && c <= '9') {
        values.back() = c - '0';
      } else {
        letters.push_back(c);
        values.push_back(0);
      }
    }
    tex.patterns[letters] = values;
  }
  std::istringstream exceptions(Group(text, "\\hyphenation"));
  for (std::string e; exceptions >> e;) {
    std::string letters;
    std::vector<bool> points{false};
    for (char c : e) {
      if (c == '-') {
        points.back() = true;
      } else {
        letters.push_back(c);
        points.push_back(false);
      }
    }
    points.pop_back();
    tex.exceptions[letters] = points;
  }
  return tex;
}

const TexPatterns& RuHyphen() {
  static const TexPatterns tex = [] {
    std::ifstream file(QUORLANE_RUHYPHEN_TEX, std::ios::binary);
    if (!file) throw std::runtime_error("cannot read " QUORLANE_RUHYPHEN_TEX " (texlive-lang-cyrillic)");
    std::ostringstream text;
    text << file.rdbuf();
    return ReadTexPatterns(text.str());
  }();
  return tex;
}

std::vector<bool> ReferencePoints(const std::string& word, const TexPatterns& tex) {
  std::string lower;
  for (char c : word) lower.push_back(static_cast<char>(Lower(static_cast<unsigned char>(c))));
  std::vector<bool> points(word.size(), false);
  if (auto e = tex.exceptions.find(lower); e != tex.exceptions.end()) {
    for (size_t k = 0; k < points.size() && k < e->second.size(); ++k) points[k] = e->second[k];
    return points;
  }
  const std::string dotted = "." + lower + ".";
  std::vector<int> values(dotted.size() + 1, 0);  // values[q]: the place before dotted[q]
  size_t longest = 0;
  for (const auto& p : tex.patterns) longest = std::max(longest, p.first.size());
  for (size_t i = 0; i < dotted.size(); ++i)
    for (size_t j = i + 1; j <= dotted.size() && j - i <= longest; ++j) {
      auto p = tex.patterns.find(dotted.substr(i, j - i));
      if (p == tex.patterns.end()) continue;
      for (size_t t = 0; t < p->second.size(); ++t) values[i + t] = std::max(values[i + t], p->second[t]);
    }
  // Letter k of the word is dotted[k + 1]; two letters at least stay on each side.
  for (size_t k = 2; k + 2 <= word.size(); ++k) points[k] = values[k + 1] % 2 == 1;
  return points;
}

namespace {

bool LetterAt(const std::string& line, size_t i) { return i < line.size() && IsLetter(static_cast<unsigned char>(line[i])); }

// The rows of one line, as the rule says them.
std::string HyphenateLine(const std::string& line, size_t n, bool ended, const TexPatterns& tex, size_t reach) {
  std::string out;
  std::map<size_t, std::vector<bool>> pointsAt;  // a word's points by its start, worked out once
  auto pad = [&](std::string row) {
    row.resize(n, ' ');
    out += row;
  };
  size_t s = 0;
  while (line.size() - s > n) {
    if (line[s + n] == ' ') {
      pad(line.substr(s, n));
      s += n + 1;
      continue;
    }
    // The run of non-spaces holding byte s + N.
    size_t runStart = s;
    for (size_t i = s + 1; i <= s + n - 1; ++i)
      if (line[i] == ' ') runStart = i + 1;
    size_t runEnd = s + n;
    while (runEnd < line.size() && line[runEnd] != ' ') ++runEnd;
    bool compound = false;
    for (size_t h = runStart; h < runEnd; ++h)
      if (line[h] == '-' && h > runStart && h + 1 < runEnd && LetterAt(line, h - 1) && LetterAt(line, h + 1) &&
          h + 1 <= s + n + reach)
        compound = true;
    size_t best = 0;      // the largest candidate, 0: none
    bool hyphen = false;  // the row gets a "-" of its own
    if (compound) {
      for (size_t h = runStart; h < runEnd; ++h)
        if (line[h] == '-' && h > runStart && LetterAt(line, h - 1) && LetterAt(line, h + 1) && h + 1 - s <= n)
          best = h + 1;
    } else {
      // Every word (a run of letters) of the run, whole, also where it began before s.
      for (size_t i = runStart; i < runEnd; ++i) {
        if (!LetterAt(line, i) || (i > runStart && LetterAt(line, i - 1))) continue;
        size_t start = i;
        while (start > 0 && LetterAt(line, start - 1)) --start;
        size_t end = i;
        while (LetterAt(line, end)) ++end;
        auto known = pointsAt.find(start);
        if (known == pointsAt.end())
          known = pointsAt.emplace(start, ReferencePoints(line.substr(start, end - start), tex)).first;
        const std::vector<bool>& points = known->second;
        for (size_t k = 1; k < points.size(); ++k) {
          const size_t at = start + k;
          if (points[k] && at > s && at - s + 1 <= n && at > best) {
            best = at;
            hyphen = true;
          }
        }
      }
    }
    if (best != 0) {
      pad(line.substr(s, best - s) + (hyphen ? "-" : ""));
      s = best;
      continue;
    }
    // Word wrap: the last space among the next N + 1 bytes that is not the row's first.
    size_t space = 0;
    for (size_t i = s + 1; i <= s + n; ++i)
      if (line[i] == ' ') space = i;
    if (space != 0) {
      pad(line.substr(s, space - s));
      s = space + 1;
    } else {
      pad(line.substr(s, n));
      s += n;
    }
  }
  std::string rest = line.substr(s);
  if (ended && !rest.empty()) rest.resize(n, ' ');
  return out + rest;
}

}  // namespace

std::string ReferenceHyphenatedRecords(const std::string& source, size_t n, const TexPatterns& tex, size_t reach) {
  std::string out;
  ForEachLine(source, [&](const std::string& line, bool ended) { out += HyphenateLine(line, n, ended, tex, reach); });
  return out;
}

std::string RussianText(size_t size, unsigned seed) {
  // Words in UTF-8 for the reader; turned into 1251 below.
  static const char* const kWords[] = {
      "переносить", "высокопревосходительство", "программирование", "дом", "переопределение",
      "кто-нибудь", "экс-чемпионат", "мира", "там", "если", "ёлка", "всё", "объявление", "подъезд",
      "сельскохозяйственный", "достопримечательность", "и", "в", "не", "на", "он", "она", "что",
      "когда", "человек", "государство", "северо-восточный", "интернационализация", "ВЫСОКО",
      "Москва", "Ёжик", "тьма", "айсберг", "взаимоотношения", "преподавательница", "мысль",
      "сказал", "выйти", "разъединение", "электростанция", "ССР", "гибдд", "Зд0ровье", "abc",
      "well-known", "2027", "рок-н-ролл", "из-за", "по-русски", "диван-кровать", "чёрно-белый"};
  static const char* const kMarks[] = {" ", " ", " ", " ", " ", ", ", ". ", "  ", " - ", "-", "\t", ""};
  std::mt19937 random(seed);
  std::string text;
  while (text.size() < size) {
    const size_t words = random() % 30;
    for (size_t w = 0; w < words; ++w) {
      text += kWords[random() % (sizeof kWords / sizeof kWords[0])];
      text += kMarks[random() % (sizeof kMarks / sizeof kMarks[0])];
    }
    text += "\r\n";
  }
  return Notes1251(text);
}

std::string Notes1251(const std::string& utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size(); ++i) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    if (b < 0x80) {
      if (b != '|') out.push_back(utf8[i]);
      continue;
    }
    const unsigned code = (b & 0x1Fu) << 6 | (static_cast<unsigned char>(utf8[++i]) & 0x3Fu);
    if (code == 0xB7) out.push_back(' ');
    else if (code == 0x401) out.push_back('\xA8');
    else if (code == 0x451) out.push_back('\xB8');
    else if (code >= 0x410 && code <= 0x44F) out.push_back(static_cast<char>(code - 0x410 + 0xC0));
    else throw std::invalid_argument("Notes1251: a character it does not know");
  }
  return out;
}

}  // namespace testsupport
