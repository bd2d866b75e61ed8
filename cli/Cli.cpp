#include "cli/Cli.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "cli/Files.h"
#include "cli/Messages.h"
#include "engine/ReadAhead.h"
#include "engine/Records.h"
#include "text/Conversion.h"
#include "text/Integer.h"
#include "text/Names.h"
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
  bool fromUtf8 = false;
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
    } else if (a == "--from-utf8") {
      o.fromUtf8 = true;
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
  if (o.replaceMissing && !o.fromUtf8) throw Failure(kUsage, messages::kReplaceWithoutUtf8);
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

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using OwnedFile = std::unique_ptr<std::FILE, FileCloser>;

// Everything about the source and the target is settled before the first byte is read: a target
// that is the source (under any name, or standard output sent into it) is refused untouched.
// Returns the characters replaced (--replace-missing).
uint64_t ConvertOne(const Options& o, const std::string& source, const std::string& target) {
  const bool fromStdin = source == "-";
  const std::string sourceName = fromStdin ? messages::kStandardInput : source;
  const std::string targetName = target == "-" ? messages::kStandardOutput : target;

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
  // The records are written on a thread of their own (where one can be had), and the writes
  // overlap the conversion; the engine hands its batches over whole, so that thread copies no
  // byte. A file is read on the converting thread, which then finds each block fresh in its own
  // cache; a reader thread, a third on a machine of two cores, cost more than its overlap won. A
  // pipe or device is read a few blocks ahead on a thread of its own, so that its writer's pauses
  // overlap too.
  records::Sink& output = pending ? pending->Sink() : *direct;
  ReadAhead ahead(Reader(in, sourceName), !inInfo.regular, kBlock, inInfo.regular ? 0 : kReadAheadBlocks);
  conversion::Settings settings{.n = o.n,
                                .layout = o.hyphenate ? records::Layout::kHyphenated
                                          : o.wrap    ? records::Layout::kWrapped
                                                      : records::Layout::kPadded,
                                .fromUtf8 = o.fromUtf8,
                                .loneLf = o.lf,
                                .blockSize = kBlock};
  if (o.fromUtf8)
    settings.recodeFault = [&sourceName](const codepage::Fault& fault) { return messages::RecodeFault(sourceName, fault); };
  if (o.replaceMissing) settings.replaceMissing = [](const codepage::Fault&) { return true; };

  Bar bar(sourceName, inInfo.size,
          inInfo.regular && inInfo.size >= kProgressFrom && IsTerminal(stderr));
  conversion::OnProgress onProgress;
  if (bar.On()) onProgress = [&](uint64_t) { bar.Show(ahead.Count()); };
  const uint64_t replaced = conversion::Run(ahead, inInfo.size, output, settings, onProgress);
  bar.Done();

  if (pending) pending->Commit(o.force);
  return replaced;
}

void Report(const std::string& message) { Print(stderr, messages::kProgramPrefix + message + "\n"); }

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
    std::string target = o.output ? *o.output : source == "-" ? "-" : names::ProposeTargetPath(source);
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
