#include "cli/Cli.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "books/Book.h"
#include "cli/Files.h"
#include "cli/Messages.h"
#include "engine/ReadAhead.h"
#include "engine/Records.h"
#include "text/Conversion.h"
#include "text/Detection.h"
#include "text/Encoding.h"
#include "text/Integer.h"
#include "text/Names.h"
#include "text/TextHead.h"
#include "text/Utf8To1251.h"

namespace cli {

using handoff::ReadAhead;

namespace {

constexpr uint64_t kProgressFrom = 64ull << 20;  // smaller files are done before a bar would help
// Reads and record batches: large enough that a system call is rare, small enough that a batch
// made on one core is still in the shared cache when the other writes it.
constexpr size_t kBlock = 1 << 20;
constexpr size_t kReadAheadBlocks = 3;  // of a pipe or device

struct Options {
  int32_t n = conversion::kDefaultLength;
  std::optional<std::string> output;
  bool force = false;
  // What --from names: nothing, the bytes as they are (with a warning where the head looks like
  // another encoding); auto, what the head looks like; utf-16, its side from the head (little end
  // first where the head does not say).
  enum class From { kAsTheyAre, kNamed, kAuto, kUtf16 } from = From::kAsTheyAre;
  codepage::Encoding named = codepage::Encoding::kWindows1251;
  bool joinLines = false;
  bool lf = false;
  bool wrap = false;
  bool hyphenate = false;  // implies wrap
  bool replaceMissing = false;
  std::vector<std::string> sources;
};

// N as the window's box reads it (numbers::ReadInteger), and at least 1.
int32_t ParseLength(const std::string& text) {
  int32_t n = 0;
  try {
    n = numbers::ReadInteger(text);
  } catch (const numbers::InvalidInteger&) {
    throw Failure(kUsage, messages::BadLength(text));
  }
  if (!conversion::IsRecordLength(n)) throw Failure(kUsage, messages::BadLength(text));
  return n;
}

Options Parse(const std::vector<std::string>& args, bool* done) {
  Options o;
  bool optionsEnd = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (optionsEnd || a.size() < 2 || a[0] != '-') {
      o.sources.push_back(a);
      continue;
    }
    auto value = [&](const char* option) {
      if (a.size() > 2 && a[1] != '-') return a.substr(2);  // -n40
      if (i + 1 == args.size()) throw Failure(kUsage, messages::NeedsValue(option));
      return args[++i];
    };
    if (a == "--") {
      optionsEnd = true;
    } else if (a == "--help") {
      Print(stdout, messages::kHelp);
      *done = true;
      return o;
    } else if (a == "--version") {
      Print(stdout, messages::kVersion);
      *done = true;
      return o;
    } else if (a == "--force") {
      o.force = true;
    } else if (a == "--from-utf8" || a == "--from") {
      if (o.from != Options::From::kAsTheyAre) throw Failure(kUsage, messages::kFromTwice);
      const std::string name = a == "--from" ? value("--from") : "utf-8";
      switch (codepage::ParseName(name, o.named)) {
        case codepage::Named::kEncoding: o.from = Options::From::kNamed; break;
        case codepage::Named::kAuto: o.from = Options::From::kAuto; break;
        case codepage::Named::kUtf16: o.from = Options::From::kUtf16; break;
        case codepage::Named::kUnknown: throw Failure(kUsage, messages::UnknownEncoding(name));
      }
    } else if (a == "--join-lines") {
      o.joinLines = true;
    } else if (a == "--lf") {
      o.lf = true;
    } else if (a == "--wrap") {
      o.wrap = true;
    } else if (a == "--hyphenate") {
      o.hyphenate = o.wrap = true;
    } else if (a == "--replace-missing") {
      o.replaceMissing = true;
    } else if (a.compare(0, 2, "-n") == 0) {
      o.n = ParseLength(value("-n"));
    } else if (a.compare(0, 2, "-o") == 0) {
      if (o.output) throw Failure(kUsage, messages::kOutputTwice);
      o.output = value("-o");
      if (o.output->empty()) throw Failure(kUsage, messages::kNoOutputName);
    } else {
      throw Failure(kUsage, messages::UnknownOption(a));
    }
  }
  if (o.sources.empty()) throw Failure(kUsage, messages::kNoSource);
  if (o.output && o.sources.size() > 1) throw Failure(kUsage, messages::kOutputWithManySources);
  int standardInputs = 0;
  for (const std::string& s : o.sources) standardInputs += s == "-";
  if (standardInputs > 1) throw Failure(kUsage, messages::kStandardInputTwice);
  return o;
}

// A one-line bar on standard error, redrawn at the engine's progress steps.
class Bar {
 public:
  Bar(std::string name, uint64_t size, bool on) : name_(std::move(name)), size_(size), on_(on) {}
  ~Bar() {
    if (drawn_) Print(stderr, "\n");  // the line is left whole for a message that may follow
  }
  bool On() const { return on_; }
  void Show(uint64_t count) {
    const int width = 40;
    uint64_t done = size_ ? std::min(count, size_) * width / size_ : width;
    std::string bar(static_cast<size_t>(done), '#');
    bar.resize(width, '.');
    uint64_t percent = size_ ? std::min(count, size_) * 100 / size_ : 100;
    Print(stderr, "\r" + name_ + " [" + bar + "] " + std::to_string(percent) + "%");
    drawn_ = true;
  }
  void Done() {
    if (drawn_) Show(size_);
  }

 private:
  std::string name_;
  uint64_t size_;
  bool on_;
  bool drawn_ = false;
};

// A text whose head was read to see whether it is a book: the head, then the rest.
class HeadThenRest : public records::Source {
 public:
  HeadThenRest(std::string head, std::unique_ptr<records::Source> rest) : head_(std::move(head)), rest_(std::move(rest)) {}
  size_t Read(char* buffer, size_t size) override {
    if (at_ == head_.size()) return rest_->Read(buffer, size);
    const size_t n = std::min(size, head_.size() - at_);
    std::copy_n(head_.data() + at_, n, buffer);
    at_ += n;
    return n;
  }

 private:
  std::string head_;
  size_t at_ = 0;
  std::unique_ptr<records::Source> rest_;
};

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using OwnedFile = std::unique_ptr<std::FILE, FileCloser>;

void Report(const std::string& message) { Print(stderr, messages::kProgramPrefix + message + "\n"); }

// The encoding the source is decoded from, as --from says, from the head where it leaves that to
// it. Without --from, a head that looks like another encoding than 1251 is told of.
codepage::Encoding SourceEncoding(const Options& o, const codepage::TextHead& head, const std::string& sourceName) {
  using codepage::Encoding;
  switch (o.from) {
    case Options::From::kNamed: return o.named;
    case Options::From::kAuto: return codepage::Detect(head.Head(), head.Whole());
    case Options::From::kUtf16:
      // The detector reads the byte order mark first; without one, big-endian only where the text
      // leaves no doubt.
      return codepage::Detect(head.Head(), head.Whole()) == Encoding::kUtf16Be ? Encoding::kUtf16Be : Encoding::kUtf16Le;
    case Options::From::kAsTheyAre: break;
  }
  const Encoding found = codepage::Detect(head.Head(), head.Whole());
  if (found != Encoding::kWindows1251) Report(messages::LooksLike(sourceName, found));
  return Encoding::kWindows1251;
}

// Everything about the source and the target is settled before the first byte is read: a target
// that is the source (under any name, or standard output sent into it) is refused untouched.
// Returns the characters replaced (--replace-missing).
// A book's bytes by offset, and what kind of book it is (books::Kind::kText for a text): a file by
// its own handle; standard input, when it begins like a book, held whole, since a book is read
// twice and an archive from its end. A text from standard input is read on from its head.
struct Book {
  books::Kind kind = books::Kind::kText;
  std::unique_ptr<zip::Input> input;
  std::string held;  // standard input's bytes
};

// Throws books::BookError for a damaged book.
Book Recognise(std::FILE* in, const FileInfo& info, const std::string& sourceName,
               std::unique_ptr<records::Source>& text) {
  Book book;
  if (info.regular) {
    book.input = RandomAccess(in, sourceName);
    book.kind = books::Recognise(*book.input);
    if (book.kind == books::Kind::kText) Rewind(in);  // the text is read from its start
    return book;
  }
  // A pipe's head, only as far as it tells what the text is: a text goes on at once.
  std::string head;
  books::Sniff sniff = books::Sniff::kUndecided;
  char piece[4096];
  while (sniff == books::Sniff::kUndecided && head.size() < sizeof piece) {
    const size_t n = text->Read(piece, sizeof piece - head.size());
    head.append(piece, n);
    sniff = books::SniffHead(head, n == 0);
  }
  const bool bookLike = sniff == books::Sniff::kBook;
  if (!bookLike) {
    text = std::make_unique<HeadThenRest>(std::move(head), std::move(text));
    return book;
  }
  book.held = std::move(head);
  char block[1 << 16];
  for (size_t n; (n = text->Read(block, sizeof block)) > 0;) book.held.append(block, n);
  book.input = std::make_unique<zip::MemoryInput>(book.held);
  book.kind = books::Recognise(*book.input);
  return book;
}

uint64_t ConvertOne(const Options& o, const std::string& source, std::string target) {
  const bool fromStdin = source == "-";
  const std::string sourceName = fromStdin ? messages::kStandardInput : source;

  OwnedFile ownedIn;
  std::FILE* in = stdin;
  if (fromStdin) {
    UseBinary(stdin);
  } else {
    const FileInfo named = Describe(source);
    if (named.folder) throw Failure(kNoInput, messages::IsFolder(source));
    // Before the source is opened: on Windows standard output's handle, open for writing, would
    // keep it from being opened for reading, and the user would be told the wrong thing.
    if (target == "-" && SameFile(named, Describe(stdout)))
      throw Failure(kCannotCreate, messages::OutputIsSource(sourceName));
    ownedIn.reset(in = OpenInput(source));
  }
  const FileInfo inInfo = Describe(in);
  if (inInfo.folder) throw Failure(kNoInput, messages::IsFolder(sourceName));

  OwnedFile device;
  std::unique_ptr<records::Sink> direct;  // standard output or a device, written as it comes
  std::unique_ptr<PendingOutput> pending;
  auto makeTarget = [&] {
    const std::string targetName = target == "-" ? messages::kStandardOutput : target;
    if (target == "-") {
      UseBinary(stdout);
      if (SameFile(inInfo, Describe(stdout))) throw Failure(kCannotCreate, messages::OutputIsSource(sourceName));
      direct = Writer(stdout, targetName);
    } else {
      FileInfo t = Describe(target);
      if (t.folder) throw Failure(kCannotCreate, messages::IsFolder(target));
      if (SameFile(inInfo, t)) throw Failure(kCannotCreate, messages::TargetIsSource(target, sourceName));
      if (t.device) {
        device.reset(OpenDevice(target));
        direct = Writer(device.get(), targetName);
      } else {
        if (t.exists && !o.force) throw Failure(kCannotCreate, messages::TargetExists(target));
        pending = std::make_unique<PendingOutput>(target, in);
      }
    }
  };
  // A target given is settled before a byte of a pipe is awaited; a proposed one follows from
  // what the source is, which a book's content tells.
  const bool targetGiven = !target.empty();
  if (targetGiven) makeTarget();
  std::unique_ptr<records::Source> text = Reader(in, sourceName);
  Book book;
  try {
    book = Recognise(in, inInfo, sourceName, text);
  } catch (const books::BookError& e) {
    throw Failure(kBadText, messages::BadBook(sourceName, e.what()));
  }
  const bool isBook = book.kind != books::Kind::kText;
  if (!targetGiven) {
    target = isBook ? names::ProposeBookTargetPath(source) : names::ProposeTargetPath(source);
    makeTarget();
  }

  // The records are written on a thread of their own (where one can be had), and the writes
  // overlap the conversion; the engine hands its batches over whole, so that thread copies no
  // byte. A file is read on the converting thread, which then finds each block fresh in its own
  // cache; a reader thread, a third on a machine of two cores, cost more than its overlap won. A
  // pipe or device is read a few blocks ahead on a thread of its own, so that its writer's pauses
  // overlap too.
  records::Sink& output = pending ? pending->Sink() : *direct;
  conversion::Settings settings{.n = o.n,
                                .layout = o.hyphenate ? records::Layout::kHyphenated
                                          : o.wrap    ? records::Layout::kWrapped
                                                      : records::Layout::kPadded,
                                .blockSize = kBlock};
  if (o.replaceMissing) settings.replaceMissing = [](const codepage::Fault&) { return true; };

  if (isBook) {  // its paragraphs, UTF-8, through the same recoding and engine as a text's
    settings.from = codepage::Encoding::kUtf8;
    settings.recodeFault = [&sourceName](const codepage::Fault& fault) {
      return messages::BookRecodeFault(sourceName, fault);
    };
    uint64_t replaced = 0;
    try {
      books::BookText paragraphs(*book.input, book.kind);
      replaced = conversion::Run(paragraphs, 0, output, settings);
    } catch (const books::BookError& e) {
      throw Failure(kBadText, messages::BadBook(sourceName, e.what()));
    }
    if (pending) pending->Commit(o.force);
    return replaced;
  }

  // The head is read once, for the encoding, and handed out again in front of the rest. Only auto
  // and utf-16 wait for a pipe's whole head; the warning takes what the pipe's first read gives.
  codepage::Encoding from = o.named;
  if (o.from != Options::From::kNamed) {
    auto head = std::make_unique<codepage::TextHead>(std::move(text), codepage::kHeadSize,
                                                     inInfo.regular || o.from != Options::From::kAsTheyAre);
    from = SourceEncoding(o, *head, sourceName);
    text = std::move(head);
  }
  settings.from = from;
  settings.joinLines = o.joinLines;
  settings.loneLf = o.lf;
  if (from != codepage::Encoding::kWindows1251)
    settings.recodeFault = [&sourceName](const codepage::Fault& fault) { return messages::RecodeFault(sourceName, fault); };

  ReadAhead ahead(std::move(text), !inInfo.regular, kBlock, inInfo.regular ? 0 : kReadAheadBlocks);

  Bar bar(sourceName, inInfo.size,
          inInfo.regular && inInfo.size >= kProgressFrom && IsTerminal(stderr));
  conversion::OnProgress onProgress;
  if (bar.On()) onProgress = [&](uint64_t) { bar.Show(ahead.Count()); };
  const uint64_t replaced = conversion::Run(ahead, inInfo.size, output, settings, onProgress);
  bar.Done();

  if (pending) pending->Commit(o.force);
  return replaced;
}

}  // namespace

int Run(const std::vector<std::string>& args) {
  Options o;
  try {
    bool done = false;
    o = Parse(args, &done);
    if (done) return kOk;
  } catch (const Failure& f) {
    Report(f.what());
    Print(stderr, messages::kHelpHint);
    return f.code;
  }

  int status = kOk;
  for (const std::string& source : o.sources) {
    // Empty: proposed beside the source once it is known whether it is a book.
    std::string target = o.output ? *o.output : source == "-" ? "-" : "";
    int code = kOk;
    try {
      // Told once the output is in place and the bar's line is closed.
      if (const uint64_t replaced = ConvertOne(o, source, target))
        Report(messages::Replaced(source == "-" ? messages::kStandardInput : source, replaced));
    } catch (const Failure& f) {
      Report(f.what());
      code = f.code;
    } catch (const codepage::RecodeError& e) {
      Report(e.what());
      code = kBadText;
    } catch (const records::FileError& e) {
      Report(e.what());
      code = kIoError;
    } catch (const std::exception& e) {
      Report(e.what());
      code = kIoError;
    }
    if (status == kOk) status = code;  // the first failure's code, whatever follows
  }
  return status;
}

}  // namespace cli
