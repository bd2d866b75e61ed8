// The one UTF-8 decoder of the project, streaming into Windows-1251 for the window and the console
// converter alike, so that a record of N characters is N bytes on the player. It finds what cannot
// be recoded; how that is worded for the user is the caller's, so each program keeps its own
// message (converter/WindowMessages, cli/Messages).
#pragma once

#include "engine/Records.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace codepage {

// How much of a text's beginning tells whether it is UTF-8.
constexpr size_t kHeadSize = 64 * 1024;

// Whether a text is taken for UTF-8: it begins with the byte order mark, or its head is valid
// UTF-8 holding at least one character of two bytes or more. head is the text's first bytes (up
// to kHeadSize); whole says that it is all of the text. A character cut by the end of a head
// that is not the whole text is left out, not counted against it.
bool LooksLikeUtf8(std::string_view head, bool whole);

// One character at p, of at most avail bytes. Returns its length; 0 when avail ends inside a
// character whose bytes so far are valid; -n when its first n bytes cannot begin valid UTF-8.
int DecodeUtf8(const unsigned char* p, size_t avail, char32_t& c);

// What stopped the decoder, and where: the place is the first byte of the character at fault.
struct Fault {
  enum class Kind {
    kNotUtf8,     // bytes that no UTF-8 text holds, or a text that ends inside a character
    kNotIn1251,   // a valid character that the code page has no byte for
    kNotUtf16,    // a surrogate without its pair, or a text that ends inside a code unit
  };
  Kind kind;
  uint64_t offset;  // bytes of the input before the character
  uint64_t line;    // the character's line, counted by LF from 1
  char32_t code;    // kNotIn1251: the character
  // kNotIn1251: the character in UTF-8, whatever the input's encoding. kNotUtf8: its lead byte
  // and the bytes after it, up to and with the first one that is no continuation, no more than
  // the lead byte announces. kNotUtf16: the input's bytes of the code unit or units at fault.
  std::string_view sequence;
  // kNotUtf8: the bytes up to the one that shows the fault (a range that is out already at the
  // second byte stops there). kNotUtf16: as sequence.
  std::string_view evidence;
};

// How a fault's bytes and character are shown: "C3 28", "U+00E9".
std::string HexBytes(std::string_view bytes);
std::string CodePointName(char32_t c);

// A text that cannot be brought to 1251, worded by the program that met it.
class RecodeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

using Wording = std::function<std::string(const Fault&)>;
using Question = std::function<bool(const Fault&)>;

// Never reaches the player from a decoded text: a soft hyphen that a reader's program shows as
// a hyphen wherever it stands, since the player breaks its rows without looking at one.
constexpr char32_t kSoftHyphen = 0x00AD;

// What every decoder does at a character that 1251 lacks: the fault, unless the caller lets such
// characters be replaced, and then the question asked once, at the first of them (true replaces
// it and every later one, false keeps it a fault).
class MissingCharacters {
 public:
  explicit MissingCharacters(Wording word) : word_(std::move(word)) {}
  void Allow(Question ask) { ask_ = std::move(ask); }
  // The bytes that stand for fault's character (they live as long as the program), or throws
  // RecodeError with the fault's wording.
  std::string_view Stand(const Fault& fault);
  [[noreturn]] void Fail(const Fault& fault) const;
  uint64_t Replaced() const { return replaced_; }

 private:
  Wording word_;
  Question ask_;
  enum class Consent { kNotAsked, kGiven, kRefused } consent_ = Consent::kNotAsked;
  uint64_t replaced_ = 0;
};

// A decoder's input: bytes read and not yet taken, kept whole across reads, so that a character
// never needs more than one block.
struct InputBlock {
  std::vector<char> bytes;
  size_t at = 0;        // next unconverted byte
  size_t end = 0;       // end of the bytes read
  uint64_t offset = 0;  // input offset of bytes[0]
  bool ended = false;
  // Keeps the unconverted bytes and reads more after them; false at the end of the input.
  bool Refill(records::Source& in);
};

// A decoder into 1251: what the converters put between the source and the record engine when the
// text is not in the player's code page.
class Recoder : public records::Source {
 public:
  // Set before the first Read: a character that 1251 lacks is then asked about, not a fault.
  virtual void AllowReplacement(Question ask) = 0;
  // Characters replaced so far, the dropped ones included (not a mark at the very start, nor a
  // soft hyphen, which are never the user's question).
  virtual uint64_t Replaced() const = 0;
  // Bytes of the input behind everything delivered so far, for a progress that follows the source.
  virtual uint64_t Consumed() const = 0;
};

// Reads UTF-8 from another source and delivers it in Windows-1251, with a byte order mark at the
// very start dropped (editors on Windows write one), and every soft hyphen. Memory stays at one block whatever the
// text's size. At a fault it throws RecodeError with the text that word gives it.
//
// A character that 1251 lacks is a fault too, unless the caller lets it be replaced (codepage::
// Replacement, MissingCharacters). Bytes that are not UTF-8 stay a fault whatever the answer.
class Utf8To1251 : public Recoder {
 public:
  using Wording = codepage::Wording;
  using Question = codepage::Question;
  // kRuns maps whole runs of ASCII and of Cyrillic's two-byte characters (D0 xx, D1 xx) at once,
  // sixteen bytes at a time where the processor has SSSE3 (x86-64 builds) and else eight, as
  // kWordRuns always does; each leaves every other character to kCharacters, which decodes one at
  // a time. All give the same bytes and faults, which the tests hold them to.
  enum class Path { kRuns, kWordRuns, kCharacters };
  Utf8To1251(records::Source& in, Wording word, size_t block = 64 * 1024, Path path = Path::kRuns);
  size_t Read(char* buffer, size_t size) override;
  // Bytes of the UTF-8 input behind everything delivered so far (a replacement's bytes that did
  // not fit a read count as delivered).
  uint64_t Consumed() const override { return block_.offset + block_.at; }

  void AllowReplacement(Question ask) override { missing_.Allow(std::move(ask)); }
  uint64_t Replaced() const override { return missing_.Replaced(); }

 private:
  [[noreturn]] void NotUtf8(size_t evidence);
  size_t Runs(char* buffer, size_t size);

  records::Source& in_;
  MissingCharacters missing_;
  InputBlock block_;
  uint64_t line_ = 1;
  bool started_ = false;
  bool runs_;
  bool vectors_;  // sixteen bytes at a time
  std::string_view pending_;  // the end of a replacement that did not fit the last read
};

}  // namespace codepage
