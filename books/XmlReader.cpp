/*
 * Pulls XML events out of a byte source: each call of Next gives the next start tag, end tag,
 * piece of text or the end of the document. The constructor picks the encoding from the first
 * bytes; after that Fill reads blocks and CheckUtf8 or Decode turns them into checked UTF-8 in one
 * sliding window. In that window pos_ is the next byte to parse, end_ the end of what may be
 * parsed and raw_ the end of what was read. The parsing methods look ahead with Have, by offsets
 * from pos_, and consume with Skip, which keeps line_ true. A syntax fault is thrown as
 * SyntaxError with that line, and Text's view holds only until the window is filled again.
 */
#include "books/XmlReader.h"

#include <algorithm>
#include <cstring>

#include "books/HtmlEntities.h"
#include "text/ByteWords.h"
#include "text/CodePage.h"
#include "text/CodePageTables.h"
#include "text/Decoders.h"
#include "text/Utf8To1251.h"

namespace xml {

namespace {

// The size of one read. The window starts with room for two, and Fill enlarges it when less than
// one is free behind raw_.
constexpr size_t kBlock = 64 * 1024;
// No tag, name or reference of a book comes near this; a longer one is a broken file, and the
// bound keeps the reader's window small whatever it is fed.
constexpr size_t kMaxToken = 1 << 20;
// How much of the start may hold the XML declaration.
constexpr size_t kHeadSize = 1024;

// KOI8-R's upper half: text/'s one table of that code page.
using codepage::tables::kKoi8R;

// 1251's upper half, turned round from text/'s one table of it (0 where 1251 has no character).
const char16_t* Windows1251() {
  // Built once, at the first call. The loop asks To1251 about each character below 0x2200, which
  // covers 1251's highest, U+2122; U+0410, for instance, is byte 0xC0 and so lands in t[0x40].
  static const auto table = [] {
    std::vector<char16_t> t(128, 0);
    for (char32_t c = 0x80; c < 0x2200; ++c) {
      const int b = codepage::To1251(c);
      if (b >= 0x80) t[b - 0x80] = static_cast<char16_t>(c);
    }
    return t;
  }();
  return table.data();
}

void AppendUtf8(std::string& out, char32_t c) {
  char bytes[4];
  out.append(bytes, codepage::EncodeUtf8(c, bytes));
}

// XML's characters: no controls but tab and the line ends, no surrogates, not FFFE or FFFF.
bool IsXmlChar(char32_t c) {
  if (c < 0x20) return c == 0x09 || c == 0x0A || c == 0x0D;
  if (c >= 0xD800 && c <= 0xDFFF) return false;
  return c != 0xFFFE && c != 0xFFFF && c <= 0x10FFFF;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Bytes from 0x80 up all count, so a name in Cyrillic is scanned byte by byte and is never cut
// inside a character.
bool IsNameByte(unsigned char c, bool first) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c >= 0x80) return true;
  return !first && ((c >= '0' && c <= '9') || c == '-' || c == '.');
}

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// How many of eight bytes, from the first, are whole characters of a document's text that need no
// closer look: printable ASCII and the characters of two bytes (C2..DF, then a continuation).
// 7 when the eighth byte leads a pair that the next word ends; 0 when any byte needs a look.
size_t PlainBytes(uint64_t w) {
  using namespace byte_words;
  // Tabs and line ends go the slow way too; CheckUtf8 accepts them there one at a time.
  if (Controls(w)) return 0;
  const uint64_t high = w & kHighBits;
  if (!high) return 8;
  // The shift brings each byte's bit 6 under its bit 7, so a bit stays only where both are set.
  // Bits that cross into the neighbouring byte land low and the mask drops them.
  const uint64_t lead = w & (w << 1) & kHighBits;  // 11xxxxxx
  const uint64_t continuation = high & ~lead;      // 10xxxxxx
  if ((w << 2) & lead) return 0;                   // 111xxxxx: three bytes or more
  // The four shifts bring bits 4 to 1 under bit 7. C2 has bit 1 set and passes; C0 and C1 have
  // none of the four.
  if ((((w << 3) | (w << 4) | (w << 5) | (w << 6)) & lead) != lead) return 0;  // C0, C1: overlong
  // For the bytes D0 90 41 the lead bit is in byte 0 and, moved up by 8, meets the continuation
  // bit in byte 1. A continuation without a lead, in the first byte for instance, makes the two
  // sides differ.
  if (continuation != lead << 8) return 0;  // each lead followed by one continuation, and no other
  return lead >> 63 ? 7 : 8;
}

}  // namespace

// Makes a message fit to show: control characters, DEL and bytes that are not UTF-8 become
// question marks. Messages quote names from the document, and those met in SkipElement have not
// been checked as UTF-8.
std::string Printable(std::string_view text) {
  std::string out;
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  for (size_t at = 0; at < text.size();) {
    char32_t c;
    const int length = codepage::DecodeUtf8(p + at, text.size() - at, c);
    if (length <= 0 || c < 0x20 || c == 0x7F) {
      out += '?';
      // A negative length -n moves on by n - 1 bytes but by no less than one: -3 steps over 2
      // bytes, -1 over 1. A cut character (0) or a control steps over 1, so the loop always ends.
      at += length < 0 ? static_cast<size_t>(-length) - (-length > 1 ? 1 : 0) : 1;
      continue;
    }
    out.append(text.data() + at, static_cast<size_t>(length));
    at += static_cast<size_t>(length);
  }
  return out;
}

SyntaxError::SyntaxError(uint64_t line, const std::string& what)
    : std::runtime_error("строка " + std::to_string(line) + ": " + Printable(what)), line_(line) {}

// The window must have its size before Detect, which copies the head into it. Detect can already
// throw, so a bad declaration or a bad byte in the head shows up at construction.
Reader::Reader(records::Source& in, Dialect dialect) : in_(in), dialect_(dialect) {
  buffer_.resize(2 * kBlock);
  Detect();
}

// The part after the first colon, or the whole name when it has none: "l:href" gives "href". The
// view points into name_, which the next tag overwrites.
std::string_view Reader::LocalName() const {
  const size_t colon = name_.find(':');
  return colon == std::string::npos ? std::string_view(name_) : std::string_view(name_).substr(colon + 1);
}

// Prefixes are ignored, so "l:href" and "xlink:href" are both found as "href"; with both present
// the first one written wins. The pointer is good until the attributes are cleared, at the next
// tag.
const std::string* Reader::Find(std::string_view localName) const {
  for (const Attribute& a : attributes_) {
    const size_t colon = a.name.find(':');
    std::string_view local = colon == std::string::npos ? std::string_view(a.name)
                                                        : std::string_view(a.name).substr(colon + 1);
    if (local == localName) return &a.value;
  }
  return nullptr;
}

// line_ is the line of pos_, not of the offset a caller has looked ahead to. Callers that want a
// later place reported skip to it first or add the line ends between.
void Reader::Fail(const std::string& what) const { throw SyntaxError(line_, what); }

// Chooses the encoding and puts the head, without its byte order mark, into the window as the
// first checked text. A byte order mark outranks the declaration, which is then not looked at.
void Reader::Detect() {
  std::string head;
  head.resize(kHeadSize);
  size_t got = 0;
  while (got < kHeadSize) {
    // A read may give less than was asked, so only 0 counts as the end.
    const size_t n = in_.Read(&head[got], kHeadSize - got);
    if (n == 0) break;
    got += n;
  }
  head.resize(got);
  // A file of exactly kHeadSize bytes is not known to be whole here; the next Fill reads 0 and
  // finds its end.
  const bool whole = got < kHeadSize;
  auto starts = [&](std::string_view s) { return head.compare(0, s.size(), s) == 0; };
  size_t skip = 0;
  if (starts("\xEF\xBB\xBF")) {
    skip = 3;
  } else if (starts("\xFE\xFF")) {
    encoding_ = Encoding::kUtf16Be, skip = 2;
  } else if (starts("\xFF\xFE")) {
    // Without a mark, UTF-16 is still recognised by the zero bytes around "<?". Those literals
    // need their length given, since a zero would otherwise end them.
    encoding_ = Encoding::kUtf16Le, skip = 2;
  } else if (starts(std::string_view("\0<\0?", 4))) {
    encoding_ = Encoding::kUtf16Be;
  } else if (starts(std::string_view("<\0?\0", 4))) {
    encoding_ = Encoding::kUtf16Le;
  } else {
    // The declaration's encoding, when it names one: <?xml version="1.0" encoding="...">.
    size_t at = 0;
    while (at < head.size() && IsBlank(head[at])) ++at;
    // The declaration counts only when its "?>" lies within the head; otherwise encoding_ stays as
    // it was.
    const size_t close = head.find("?>", at);
    if (head.compare(at, 5, "<?xml") == 0 && close != std::string::npos) {
      const std::string declaration = head.substr(at, close - at);
      const size_t key = declaration.find("encoding");
      if (key != std::string::npos) {
        size_t v = key + 8;
        while (v < declaration.size() && IsBlank(declaration[v])) ++v;
        if (v < declaration.size() && declaration[v] == '=') ++v;
        while (v < declaration.size() && IsBlank(declaration[v])) ++v;
        const char quote = v < declaration.size() ? declaration[v] : 0;
        const size_t end = quote == '"' || quote == '\'' ? declaration.find(quote, v + 1) : std::string::npos;
        if (end == std::string::npos) Fail("объявление XML без закрывающей кавычки у кодировки");
        // For encoding="KOI8-R" this is KOI8-R, and the lowered copy koi8-r is what gets compared;
        // the spelling as written is kept for the message.
        const std::string written = declaration.substr(v + 1, end - v - 1);
        const std::string name = Lower(written);
        if (name == "utf-8" || name == "utf8") {
          encoding_ = Encoding::kUtf8;
        } else if (name == "windows-1251" || name == "cp1251" || name == "x-cp1251" || name == "win-1251") {
          encoding_ = Encoding::kWindows1251;
        } else if (name == "koi8-r" || name == "koi8r") {
          encoding_ = Encoding::kKoi8R;
        } else if (name == "iso-8859-1" || name == "latin1" || name == "iso8859-1" || name == "us-ascii" ||
                   name == "ascii") {
          encoding_ = Encoding::kLatin1;
        } else if (name == "utf-16") {
          Fail("документ в UTF-16 без метки порядка байтов");
        } else {
          std::string shown;
          for (char c : written) shown += static_cast<unsigned char>(c) < 0x20 ? '?' : c;
          Fail("неизвестная кодировка «" + shown + "»");
        }
      }
    }
  }
  // UTF-8 is read straight into buffer_; the other encodings need a block of their own to be
  // decoded from.
  if (encoding_ != Encoding::kUtf8) rawBlock_.resize(kBlock);
  const bool last = whole;
  inputEnded_ = whole;
  if (encoding_ == Encoding::kUtf8) {
    std::memcpy(buffer_.data(), head.data() + skip, got - skip);
    raw_ = got - skip;
    CheckUtf8(last);
  } else {
    Decode(head.data() + skip, got - skip, last);
  }
}

// Moves end_ over the bytes between it and raw_ that prove to be well-formed UTF-8 and XML
// characters. `last` says that no bytes will follow, which turns a character cut at the end from
// something to wait for into a fault.
void Reader::CheckUtf8(bool last) {
  const auto* b = reinterpret_cast<const unsigned char*>(buffer_.data());
  size_t i = end_;
  auto fault = [&](size_t at, const std::string& what) {
    // line_ belongs to pos_, so the line ends between it and the bad byte are added before
    // failing.
    line_ += static_cast<uint64_t>(std::count(buffer_.begin() + pos_, buffer_.begin() + at, '\n'));
    Fail(what);
  };
  while (i < raw_) {
    // Printable ASCII and two-byte characters (Cyrillic above all) a word at a time, else one
    // character without a call.
    if (i + 8 <= raw_) {
      if (const size_t plain = PlainBytes(byte_words::Load(b + i))) {
        i += plain;
        continue;
      }
    }
    if (b[i] >= 0x20 && b[i] < 0x80) {
      ++i;
      continue;
    }
    if (i + 1 < raw_ && b[i] >= 0xC2 && b[i] <= 0xDF && (b[i + 1] & 0xC0) == 0x80) {
      i += 2;
      continue;
    }
    if (b[i] == '\n' || b[i] == '\t' || b[i] == '\r') {
      ++i;
      continue;
    }
    const unsigned char c = b[i];
    // Tab, LF and CR were taken above, so what comes here below 0x80 is a control character, and
    // IsXmlChar refuses it.
    if (c < 0x80) {
      if (!IsXmlChar(c)) fault(i, "управляющий символ в тексте");
      ++i;
      continue;
    }
    char32_t code;
    const int length = codepage::DecodeUtf8(b + i, raw_ - i, code);
    if (length > 0) {
      if (!IsXmlChar(code)) fault(i, "символ, которого не бывает в XML");
      i += static_cast<size_t>(length);
      continue;
    }
    // If a block ends with D0, that byte stays between end_ and raw_. Fill reads the next block
    // right behind it, and the check starts again at D0.
    if (length == 0 && !last) break;  // a character cut by the read: the next one completes it
    fault(i, length == 0 ? "файл кончается посреди символа UTF-8" : "байты, которых нет в UTF-8");
  }
  end_ = i;
}

// Turns a block of another encoding into UTF-8 at the end of the window. Nothing unchecked stays
// there, so raw_ equals end_ afterwards; an unfinished UTF-16 character waits in rawLeft_ instead.
void Reader::Decode(const char* raw, size_t size, bool last) {
  const auto* b = reinterpret_cast<const unsigned char*>(raw);
  std::string out;  // appended at end_ below
  // One source byte gives at most three bytes of UTF-8.
  out.reserve(size * 3);
  auto fault = [&](const std::string& what) {
    // The text decoded so far is still in `out`, not in the window, so its line ends are counted
    // separately.
    line_ += static_cast<uint64_t>(std::count(buffer_.begin() + pos_, buffer_.begin() + end_, '\n')) +
             static_cast<uint64_t>(std::count(out.begin(), out.end(), '\n'));
    Fail(what);
  };
  if (encoding_ == Encoding::kUtf16Le || encoding_ == Encoding::kUtf16Be) {
    std::string units = rawLeft_ + std::string(raw, size);
    rawLeft_.clear();
    const auto* u = reinterpret_cast<const unsigned char*>(units.data());
    const bool le = encoding_ == Encoding::kUtf16Le;
    auto unit = [&](size_t at) { return le ? char32_t(u[at] | (u[at + 1] << 8)) : char32_t((u[at] << 8) | u[at + 1]); };
    size_t at = 0;
    while (at + 2 <= units.size()) {
      char32_t c = unit(at);
      if (c >= 0xD800 && c <= 0xDBFF) {
        // Leaves `at` on the first half, so the whole pair is carried over to the next block.
        if (at + 4 > units.size()) break;
        const char32_t low = unit(at + 2);
        if (low < 0xDC00 || low > 0xDFFF) fault("половина суррогатной пары UTF-16");
        // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The second unit is stepped
        // over here, the first below with every other character.
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        at += 2;
      } else if (c >= 0xDC00 && c <= 0xDFFF) {
        fault("половина суррогатной пары UTF-16");
      }
      if (!IsXmlChar(c)) fault("символ, которого не бывает в XML");
      AppendUtf8(out, c);
      at += 2;
    }
    rawLeft_ = units.substr(at);
    if (last && !rawLeft_.empty()) fault("файл кончается посреди символа UTF-16");
  } else {
    // No table means Latin-1, where a byte is its own character code: E9 is U+00E9.
    const char16_t* high = encoding_ == Encoding::kKoi8R ? kKoi8R : encoding_ == Encoding::kWindows1251 ? Windows1251() : nullptr;
    for (size_t i = 0; i < size; ++i) {
      const unsigned char c = b[i];
      if (c < 0x80) {
        if (!IsXmlChar(c)) fault("управляющий символ в тексте");
        out += static_cast<char>(c);
        continue;
      }
      const char32_t code = high ? high[c - 0x80] : c;
      if (code == 0) fault("байт " + codepage::HexBytes(std::string_view(raw + i, 1)) + ", которого нет в кодировке windows-1251");
      AppendUtf8(out, code);
    }
  }
  if (buffer_.size() < end_ + out.size()) buffer_.resize(end_ + out.size());
  std::memcpy(buffer_.data() + end_, out.data(), out.size());
  end_ += out.size();
  raw_ = end_;
}

// Adds at least one byte that may be parsed, or returns false at the end of the input. It slides
// the unread part to the front and may reallocate, so pointers and views into buffer_ die here;
// offsets from pos_ stay good.
bool Reader::Fill() {
  if (pos_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + pos_, raw_ - pos_);
    end_ -= pos_;
    raw_ -= pos_;
    pos_ = 0;
  }
  const size_t before = end_;
  // One read may bring only part of a character, which leaves end_ where it was; then another is
  // needed.
  while (end_ == before) {
    if (inputEnded_) return false;
    if (encoding_ == Encoding::kUtf8) {
      if (buffer_.size() - raw_ < kBlock) buffer_.resize(raw_ + kBlock);
      const size_t n = in_.Read(&buffer_[raw_], kBlock);
      raw_ += n;
      // The empty read still goes through CheckUtf8 or Decode, with `last` true, so that a
      // character left unfinished is reported.
      inputEnded_ = n == 0;
      if (checking_) {
        CheckUtf8(inputEnded_);
      } else {
        // SkipElement has turned the check off and parses raw bytes.
        end_ = raw_;
      }
    } else {
      const size_t n = in_.Read(rawBlock_.data(), rawBlock_.size());
      inputEnded_ = n == 0;
      Decode(rawBlock_.data(), n, inputEnded_);
    }
  }
  return true;
}

// Makes sure that `count` bytes from pos_ can be looked at; false means the file ends before that.
// It may call Fill, so a pointer taken before it must not be used after it.
bool Reader::Have(size_t count) {
  if (count > kMaxToken) Fail("слишком длинный тег или ссылка");
  while (end_ - pos_ < count)
    if (!Fill()) return false;
  return true;
}

// The bytes must already be in the window. Nothing moves in memory, so a view taken just before
// stays valid.
void Reader::Skip(size_t count) {
  line_ += static_cast<uint64_t>(std::count(buffer_.data() + pos_, buffer_.data() + pos_ + count, '\n'));
  pos_ += count;
}

// Consumes nothing; it returns the offset of the first byte that is no blank, or of the end of the
// file.
size_t Reader::SkipBlanks(size_t at) {
  while (Have(at + 1) && IsBlank(buffer_[pos_ + at])) ++at;
  return at;
}

size_t Reader::ParseName(size_t at, std::string& name) {
  const size_t start = at;
  while (Have(at + 1) && IsNameByte(static_cast<unsigned char>(buffer_[pos_ + at]), at == start)) ++at;
  if (at == start) Fail(Have(at + 1) ? "ожидалось имя" : "файл кончается посреди тега");
  // Copied only after the scan, because Have may have moved the window during it.
  name.assign(buffer_, pos_ + start, at - start);
  return at;
}

// A reference at `at` (its '&'), appended to out as UTF-8; `at` moves past its ';'.
void Reader::Reference(size_t& at, std::string& out) {
  // For "&amp;" at offset 0, `end` stops at 4, the name is the 3 bytes from 1, and `at` becomes 5.
  // The limit of 40 keeps a bare & from sending the scan through the text after it.
  size_t end = at + 1;
  while (Have(end + 1) && buffer_[pos_ + end] != ';' && end - at < 40) ++end;
  if (!Have(end + 1) || buffer_[pos_ + end] != ';') Fail("знак & без ссылки после него");
  const std::string name = buffer_.substr(pos_ + at + 1, end - at - 1);
  char32_t code = 0;
  if (name.size() > 1 && name[0] == '#') {
    const bool hex = name[1] == 'x';
    size_t digits = hex ? 2 : 1;
    if (digits == name.size()) Fail("ссылка на символ без цифр: &" + name + ";");
    for (; digits < name.size(); ++digits) {
      const char d = name[digits];
      int v = d >= '0' && d <= '9' ? d - '0' : hex && d >= 'a' && d <= 'f' ? d - 'a' + 10 : hex && d >= 'A' && d <= 'F' ? d - 'A' + 10 : -1;
      if (v < 0) Fail("неверная ссылка на символ: &" + name + ";");
      code = code * (hex ? 16 : 10) + static_cast<char32_t>(v);
      // Tested after each digit, so the code never grows enough to overflow: at most 0x10FFFF goes
      // into the next multiplication.
      if (code > 0x10FFFF) Fail("неверная ссылка на символ: &" + name + ";");
    }
    // This also refuses &#0;, so a code of 0 below can only mean a name that was not recognised.
    if (!IsXmlChar(code)) Fail("ссылка на символ, которого не бывает в XML: &" + name + ";");
  } else if (name == "amp") {
    code = '&';
  } else if (name == "lt") {
    code = '<';
  } else if (name == "gt") {
    code = '>';
  } else if (name == "quot") {
    code = '"';
  } else if (name == "apos") {
    code = '\'';
  } else if (dialect_ == Dialect::kXhtml) {
    code = HtmlEntity(name);
  }
  if (code == 0) {
    std::string shown;
    for (char c : name) shown += static_cast<unsigned char>(c) < 0x20 ? '?' : c;
    Fail("неизвестная ссылка &" + shown + ";");
  }
  AppendUtf8(out, code);
  at = end + 1;
}

// Reads a whole tag by offsets and consumes it only at the end. A fault inside it therefore
// carries the line of its '<', and the tag must fit into kMaxToken.
void Reader::StartTag() {
  if (rootClosed_) Fail("второй корневой элемент");
  size_t at = ParseName(1, name_);
  attributes_.clear();
  for (;;) {
    const size_t blanks = SkipBlanks(at);
    if (!Have(blanks + 1)) Fail("файл кончается посреди тега <" + name_ + ">");
    const char c = buffer_[pos_ + blanks];
    if (c == '>' || c == '/') {
      at = blanks;
      break;
    }
    // Catches a="1"b="2", where the next name follows the quote directly.
    if (blanks == at) Fail("в теге <" + name_ + "> нет пробела перед атрибутом");
    Attribute a;
    at = ParseName(blanks, a.name);
    at = SkipBlanks(at);
    if (!Have(at + 1) || buffer_[pos_ + at] != '=') Fail("у атрибута " + a.name + " нет знака =");
    at = SkipBlanks(at + 1);
    const char quote = Have(at + 1) ? buffer_[pos_ + at] : 0;
    if (quote != '"' && quote != '\'') Fail("значение атрибута " + a.name + " не в кавычках");
    ++at;
    for (;;) {
      if (!Have(at + 1)) Fail("файл кончается посреди атрибута " + a.name);
      const char v = buffer_[pos_ + at];
      if (v == quote) break;
      if (v == '<') Fail("знак < в значении атрибута " + a.name);
      if (v == '&') {
        Reference(at, a.value);
        continue;
      }
      // A line end or tab written in a value becomes a blank, but one given by a reference such as
      // &#10; has gone through Reference and is kept.
      a.value += IsBlank(v) ? ' ' : v;
      ++at;
    }
    ++at;
    for (const Attribute& seen : attributes_)
      if (seen.name == a.name) Fail("атрибут " + a.name + " дважды в теге <" + name_ + ">");
    attributes_.push_back(std::move(a));
  }
  const bool empty = buffer_[pos_ + at] == '/';
  if (empty && (!Have(at + 2) || buffer_[pos_ + at + 1] != '>')) Fail("знак / посреди тега <" + name_ + ">");
  Skip(at + (empty ? 2 : 1));
  rootSeen_ = true;
  // An empty element is pushed as well, so it looks open during its start event; pendingEnd_ makes
  // whoever reads on pop it.
  open_.push_back(name_);
  pendingEnd_ = empty;
}

void Reader::EndTag() {
  size_t at = ParseName(2, name_);
  at = SkipBlanks(at);
  if (!Have(at + 1) || buffer_[pos_ + at] != '>') Fail("незакрытый тег </" + name_ + ">");
  // The full names are compared, prefix included.
  if (open_.empty() || open_.back() != name_)
    Fail(open_.empty() ? "лишний закрывающий тег </" + name_ + ">"
                       : "закрывающий тег </" + name_ + "> там, где ждали </" + open_.back() + ">");
  Skip(at + 1);
  open_.pop_back();
  // After this only blanks, comments and processing instructions pass; a new tag or text fails.
  rootClosed_ = open_.empty();
}

// Consumes everything up to and with `terminator`, a window at a time.
void Reader::SkipPast(std::string_view terminator, const char* inside) {
  for (;;) {
    const std::string_view window(buffer_.data() + pos_, end_ - pos_);
    const size_t found = window.find(terminator);
    if (found != std::string_view::npos) {
      Skip(found + terminator.size());
      return;
    }
    // Keeps back one byte less than the terminator's length, since its start may be the window's
    // end: with "-->" and 100 bytes, 98 go and a final "--" can still meet its ">".
    if (window.size() >= terminator.size()) Skip(window.size() - terminator.size() + 1);
    if (!Fill()) {
      Skip(end_ - pos_);  // the fault is where the file ends
      Fail(std::string("файл кончается внутри ") + inside);
    }
  }
}

// <!DOCTYPE ...>, with an internal subset in brackets and quoted strings that may hold '>'.
void Reader::SkipDoctype() {
  // Read a character at a time. A '>' ends the declaration only outside quotes and brackets, so
  // the one that closes an <!ENTITY ...> in the subset does not.
  if (rootSeen_) Fail("объявление DOCTYPE после корневого элемента");
  int depth = 0;
  char quote = 0;
  Skip(2);
  for (;;) {
    if (!Have(1)) Fail("файл кончается внутри объявления DOCTYPE");
    const char c = buffer_[pos_];
    Skip(1);
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '[') {
      ++depth;
    } else if (c == ']') {
      --depth;
    } else if (c == '>' && depth <= 0) {
      return;
    }
  }
}

// The text of a CDATA section, a window at a time; false when it has ended with nothing more.
bool Reader::CdataText() {
  for (;;) {
    const std::string_view window(buffer_.data() + pos_, end_ - pos_);
    const size_t found = window.find("]]>");
    if (found != std::string_view::npos) {
      // Cleared before returning, so that after an empty remainder Next goes on with the markup
      // behind the section.
      inCdata_ = false;
      text_ = window.substr(0, found);
      Skip(found);
      // The three bytes hold no line end, so line_ needs no counting.
      pos_ += 3;  // the terminator: text_ stays valid, since nothing is read meanwhile
      return !text_.empty();
    }
    // The last two bytes may be the "]]" of a terminator cut by the read, so they wait. With 10
    // bytes n is 8, and it drops to 7 if byte 8 continues a character. A long section thus comes
    // as several text events.
    size_t n = window.size() > 2 ? window.size() - 2 : 0;
    while (n > 0 && (static_cast<unsigned char>(window[n]) & 0xC0) == 0x80) --n;  // whole characters
    if (n > 0) {
      text_ = window.substr(0, n);
      Skip(n);
      return true;
    }
    if (!Fill()) {
      Skip(end_ - pos_);
      Fail("файл кончается внутри раздела CDATA");
    }
  }
}

void Reader::OutsideRoot() {
  Fail(rootSeen_ ? "текст после корневого элемента" : "текст до корневого элемента");
}

// Called after a start event, it passes over the rest of that element by its tags alone, and the
// following Next returns its end. Tags must still match; text and references are not looked at.
// For an empty element there is nothing to pass, and pendingEnd_ already supplies the end.
void Reader::SkipElement() {
  if (pendingEnd_ || open_.empty()) return;
  const size_t depth = open_.size();
  if (encoding_ == Encoding::kUtf8) {
    checking_ = false;
    // Opens the bytes not yet checked too, even a cut character, since only markup is searched
    // for. Other encodings are still decoded and checked by Fill.
    end_ = raw_;
  }
  while (open_.size() >= depth) {
    // Taken anew on every turn, because the calls below may move the window.
    const char* start = buffer_.data() + pos_;
    const char* lt = static_cast<const char*>(std::memchr(start, '<', end_ - pos_));
    if (!lt) {
      Skip(end_ - pos_);
      if (!Fill()) Fail("файл кончается раньше, чем закрыт тег <" + open_.back() + ">");
      continue;
    }
    Skip(static_cast<size_t>(lt - start));
    if (!Have(2)) Fail("файл кончается посреди тега");
    const char next = buffer_[pos_ + 1];
    if (next == '/') {
      EndTag();
    } else if (next == '?') {
      Skip(2);
      SkipPast("?>", "инструкции обработки");
    } else if (next == '!') {
      // Comments and CDATA sections are passed as wholes: a "</p>" inside one is not a tag and
      // would upset open_.
      if (Have(4) && buffer_.compare(pos_, 4, "<!--") == 0) {
        Skip(4);
        SkipPast("-->", "комментария");
      } else if (Have(9) && buffer_.compare(pos_, 9, "<![CDATA[") == 0) {
        Skip(9);
        SkipPast("]]>", "раздела CDATA");
      } else {
        Fail("непонятная разметка после <!");
      }
    } else {
      StartTag();
      // An empty child is closed on the spot, so open_ falls below `depth` only at the end tag of
      // the skipped element itself.
      if (pendingEnd_) {
        pendingEnd_ = false;
        open_.pop_back();
      }
    }
  }
  attributes_.clear();
  skippedEnd_ = true;
  if (!checking_) {  // from here on every byte is checked again
    checking_ = true;
    // What lies behind the element was let in unchecked, so end_ goes back to pos_ and CheckUtf8
    // covers it before any of it is given out.
    end_ = pos_;
    CheckUtf8(inputEnded_);
  }
}

// Ends still owed come first, then an open CDATA section, then whatever stands at pos_.
// Neighbouring texts are not joined: a&amp;b arrives as three text events, so callers must collect
// them.
Reader::Event Reader::Next() {
  if (skippedEnd_) {
    skippedEnd_ = false;
    return Event::kEnd;
  }
  if (pendingEnd_) {
    pendingEnd_ = false;
    open_.pop_back();
    rootClosed_ = open_.empty();
    attributes_.clear();
    return Event::kEnd;
  }
  for (;;) {
    if (inCdata_) {
      if (CdataText()) return Event::kText;
      continue;
    }
    // The input is used up; it is a complete document only if a root was opened and closed.
    if (!Have(1)) {
      if (!rootSeen_) Fail("в файле нет ни одного элемента");
      if (!rootClosed_) Fail("файл кончается раньше, чем закрыт тег <" + open_.back() + ">");
      return Event::kDone;
    }
    const char c = buffer_[pos_];
    if (c == '<') {
      if (!Have(2)) Fail("файл кончается посреди тега");
      const char next = buffer_[pos_ + 1];
      if (next == '/') {
        EndTag();
        attributes_.clear();
        return Event::kEnd;
      }
      if (next == '?') {
        Skip(2);
        SkipPast("?>", "инструкции обработки");
        continue;
      }
      if (next == '!') {
        if (Have(4) && buffer_.compare(pos_, 4, "<!--") == 0) {
          Skip(4);
          SkipPast("-->", "комментария");
        } else if (Have(9) && buffer_.compare(pos_, 9, "<![CDATA[") == 0) {
          if (open_.empty()) OutsideRoot();
          Skip(9);
          inCdata_ = true;
        } else if (Have(9) && buffer_.compare(pos_, 9, "<!DOCTYPE") == 0) {
          SkipDoctype();
        } else {
          Fail("непонятная разметка после <!");
        }
        continue;
      }
      StartTag();
      return Event::kStart;
    }
    if (c == '&') {
      if (open_.empty()) OutsideRoot();
      referenceText_.clear();
      size_t at = 0;
      Reference(at, referenceText_);
      Skip(at);
      // The decoded character stands nowhere in the window, so the view points to a member that
      // lives until the next reference.
      text_ = referenceText_;
      return Event::kText;
    }
    // A run of text up to the next markup or reference, or to the end of what is read.
    const char* start = buffer_.data() + pos_;
    const char* stop = buffer_.data() + end_;
    const char* lt = static_cast<const char*>(std::memchr(start, '<', stop - start));
    if (lt) stop = lt;
    // Searched only up to the '<' found, so text beyond the tag is not scanned. The byte at pos_
    // is neither of the two, so the run is never empty.
    const char* amp = static_cast<const char*>(std::memchr(start, '&', stop - start));
    if (amp) stop = amp;
    const size_t n = static_cast<size_t>(stop - start);
    if (open_.empty()) {
      for (size_t i = 0; i < n; ++i)
        if (!IsBlank(start[i])) {
          // Moves to the offending character first, so that the message names its line.
          Skip(i);
          OutsideRoot();
        }
      Skip(n);
      continue;
    }
    text_ = std::string_view(start, n);
    Skip(n);
    return Event::kText;
  }
}

}  // namespace xml
