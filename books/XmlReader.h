// A streaming XML reader for books: elements, attributes and text in document order, pulled one
// event at a time, with only a window of the document in memory. It checks what makes a document
// well formed (one root, tags closed in order, attributes once, known references, characters of
// its encoding) and stops at the first fault with its line, so that an unfinished download or a
// spoilt file is refused rather than half converted. It reads no DTD: entities a document declares
// for itself are unknown to it, which also leaves no way to make it expand text without bound.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Records.h"

namespace xml {

// Text fit for a message: control characters and bytes that are no UTF-8 made "?", since a
// message may quote a broken document.
std::string Printable(std::string_view text);

// A document that is not well formed; what() names the line ("строка 12: ...").
class SyntaxError : public std::runtime_error {
 public:
  SyntaxError(uint64_t line, const std::string& what);
  uint64_t Line() const { return line_; }

 private:
  uint64_t line_;
};

// kXhtml also knows HTML 4's named character references (&nbsp; &mdash; ...).
enum class Dialect { kXml, kXhtml };

struct Attribute {
  std::string name;  // as written, with its prefix
  std::string value;  // references resolved, blanks of every kind made spaces
};

// The encodings a document may be in: named by its XML declaration (UTF-8 by default), or shown
// by a byte order mark or by UTF-16's first bytes.
enum class Encoding { kUtf8, kUtf16Le, kUtf16Be, kWindows1251, kKoi8R, kLatin1 };

class Reader {
 public:
  enum class Event { kStart, kEnd, kText, kDone };

  // The encoding is found from the first bytes. Throws SyntaxError for one it does not know.
  explicit Reader(records::Source& in, Dialect dialect = Dialect::kXml);

  // The next event. An empty element gives kStart and then kEnd. Text comes in pieces, UTF-8,
  // references resolved; consecutive kText events are one text. kDone once the root has closed
  // and nothing but comments and blanks follow.
  Event Next();

  // After kStart: passes over the element's content to its end, which the next Next() gives as
  // kEnd. Only its markup is read (tags closed in order, attributes well made); its text is not
  // (references unresolved, bytes not all checked), which leaves that to a reader that takes the
  // text: for what gives nothing (a book's pictures), or what another pass reads whole.
  void SkipElement();

  // kStart and kEnd: the element's name as written, and without its prefix.
  const std::string& Name() const { return name_; }
  std::string_view LocalName() const;
  // kStart: its attributes; the value of the one of that local name (any prefix), or null.
  const std::vector<Attribute>& Attributes() const { return attributes_; }
  const std::string* Find(std::string_view localName) const;
  // kText: valid until the next call.
  std::string_view Text() const { return text_; }
  // The line of what was read last, counted by LF from 1.
  uint64_t Line() const { return line_; }
  // Elements open, the current one included after kStart.
  size_t Depth() const { return open_.size(); }
  Encoding DocumentEncoding() const { return encoding_; }

 private:
  bool Fill();
  bool Have(size_t count);
  void Skip(size_t count);
  [[noreturn]] void Fail(const std::string& what) const;
  void Detect();
  void Decode(const char* raw, size_t size, bool last);
  void CheckUtf8(bool last);
  size_t ParseName(size_t at, std::string& name);
  size_t SkipBlanks(size_t at);
  void Reference(size_t& at, std::string& out);
  void StartTag();
  void EndTag();
  void SkipPast(std::string_view terminator, const char* inside);
  void SkipDoctype();
  bool CdataText();
  void OutsideRoot();

  records::Source& in_;
  Dialect dialect_;
  Encoding encoding_ = Encoding::kUtf8;
  // The document as UTF-8: [pos_, end_) read and not yet taken; for a UTF-8 document
  // [end_, checked_) is read but not yet checked (a character cut by a read).
  std::string buffer_;
  size_t pos_ = 0, end_ = 0, raw_ = 0;
  std::vector<char> rawBlock_;  // a document in another encoding, before it is decoded
  std::string rawLeft_;         // a UTF-16 unit cut by a read
  bool inputEnded_ = false;
  uint64_t line_ = 1;

  std::vector<std::string> open_;
  bool rootSeen_ = false, rootClosed_ = false;
  bool pendingEnd_ = false;
  bool inCdata_ = false;
  bool checking_ = true;    // a UTF-8 document's bytes checked as they are read
  bool skippedEnd_ = false; // SkipElement has taken the end tag that Next gives
  std::string name_;
  std::vector<Attribute> attributes_;
  std::string_view text_;
  std::string referenceText_;
};

}  // namespace xml
