// The record conversion: every line of a text becomes one record for the player, the line's bytes
// without the CR LF that ended it, padded with spaces to the next multiple of N bytes; or, with
// word wrap, cut at spaces into rows of N bytes. Plain C++: the window and the command-line
// converter feed it blocks and give it a sink.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/BlockMemory.h"

namespace hyphenation {
struct BreakCache;
}

namespace records {

// The batches that a sink writing behind may hold unwritten while the writer fills one more.
// More than one, so that a writing thread kept off the processor for a moment (under load, by a
// window's repaint or another program) holds up neither thread: the other goes on meanwhile, and
// the one behind catches up by writing the batches in a row.
constexpr size_t kBatchesBehind = 3;

// Where the records go. Write stores everything it is given or throws.
//
// A sink may write behind (Behind() true): on a thread of its own, while the writer fills its
// next batch. Hand then gives it a full batch and returns once no more than kBatchesBehind
// batches handed are left to write, this one included; the bytes handed stay untouched until
// kBatchesBehind more Hands, or a Wait, have returned. Wait returns once everything handed is
// written. Both throw what a write threw, and so does every later call.
// Write writes after whatever was handed. By default Hand writes at once and Wait has nothing
// to wait for.
class Sink {
 public:
  virtual ~Sink() = default;
  virtual void Write(const char* data, size_t size) = 0;
  virtual bool Behind() const { return false; }
  virtual void Hand(const char* data, size_t size) { Write(data, size); }
  virtual void Wait() {}
};

// Where the text comes from. Read returns 0 only at the end; a failure throws.
class Source {
 public:
  virtual ~Source() = default;
  virtual size_t Read(char* buffer, size_t size) = 0;
};

// A failure of a file that a source or sink reads or writes, worded for the user (it names the
// file). The engine throws none itself; it passes them on from its source and sink.
class FileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// How a line becomes records.
//
// kPadded: the line as it is, padded with spaces to the next multiple of N.
//
// kWrapped: the line cut into rows of the player's screen. While more than N bytes remain, a row
// ends at the last space (0x20) among the next N + 1 bytes that is not the row's first byte, and
// that space is dropped; with no such space the row is the next N bytes (a longer word is cut).
// The rest is the last row; a rest left empty by a dropped space is no row. Every row is padded
// to N bytes, except the tail's last row, written as it is. Only 0x20 breaks a row: a tab, a
// no-break space or a soft hyphen are letters here.
//
// kHyphenated: word wrap that breaks Russian words too. While more than N bytes remain, from a
// row's start s: if byte s + N is a space, the row is the next N bytes and the space is dropped.
// Otherwise the run of non-spaces that holds byte s + N (from after the last space among bytes
// s + 1 .. s + N - 1, or from s) gives the candidates: when it holds a "-" between two Cyrillic
// letters, the places just after such a "-" (the row ends with it); otherwise the hyphenation
// points of its words (engine/Hyphenation, each word's points as a whole, also where it began
// on an earlier row), the row then being the bytes up to the point and a "-". A candidate leaves
// at most N bytes in the row; the largest wins, and the next row begins there. With none, word
// wrap's rule. The run is looked at up to byte s + N + kHyphenRunReach: a "-" farther on makes
// no compound. Rows are padded as in word wrap.
enum class Layout { kPadded, kWrapped, kHyphenated };

// How far past a row's window a hyphenated row looks for the "-" of a compound: what the open
// row may hold besides its N + 1 bytes.
constexpr size_t kHyphenRunReach = 256;

// The engine's block and batch unless a caller knows better.
constexpr size_t kBlockSize = 1 << 20;

// A writer's batches besides the one it fills, for a sink that writes behind.
using SpareBatches = std::array<BlockMemory, kBatchesBehind>;

// The line-end rule and the padding, fed one block after another.
//
// A CR LF ends a line only when at least one byte of the line stands before the CR; a CR LF that
// would open a line stays in it as its first two bytes. Lone CRs and LFs are ordinary bytes.
// Records are built in a batch that goes to the sink in large writes; a long run of one line (64 KiB
// or more) goes to the sink straight from the block it was fed in. Flush() passes on every finished
// record. To a sink that writes behind, full batches are handed and the writer fills another one
// meanwhile; Finish waits for the writes.
//
// Padded, memory stays small whatever the line length or N, since only L mod N matters.
// Wrapped, whatever precedes the open row's last space is written as it comes; the bytes after
// that space wait until the row is settled (another space within the row's N + 1 bytes keeps
// them in it; the line ending keeps them in its last row; otherwise they open the next row,
// after the padding). Where they go decides the output's very next byte, and it is known only
// up to N bytes later, so nothing streaming can hold less: memory is a constant plus the bytes
// of the open row after its last space, fewer than N and never more than the longest word.
//
// N is at least 1: there is no remainder to pad to otherwise. Both front ends refuse a smaller N
// before they get here; the engine refuses it too, with std::invalid_argument, so that no caller
// can reach a division by zero or a padding of negative length.
class RecordWriter {
 public:
  // memory and spares, when given, are batches made ahead for this capacity (a Workspace's); the
  // spares are filled while the others are written behind.
  RecordWriter(int32_t n, Sink& out, size_t batch = kBlockSize, Layout layout = Layout::kPadded,
               BlockMemory memory = nullptr, SpareBatches spares = {});
  RecordWriter(const RecordWriter&) = delete;
  RecordWriter& operator=(const RecordWriter&) = delete;
  ~RecordWriter();

  void Feed(const char* data, size_t size);
  // Writes the tail (whatever follows the last line end, unpadded) and flushes.
  void Finish();
  // Passes every finished record and the bytes of the open line to the sink (wrapped: all but
  // the open row's bytes from its last space on, which wait for the row to be settled).
  void Flush();

 private:
  // The batch as the loops that write straight into it hold it, in registers: its start, the
  // capacity past which it is flushed, and the write position (up to kernels::kSlack past it).
  struct Span {
    char* base;
    char* limit;
    char* out;
  };
  Span OpenSpan();
  // The flush-and-rebase of those loops: passes on the batch written up to out and opens the
  // next. Out of line: it runs once a batch.
  Span FlushAndRebase(char* out);
  // Where such a loop stops: the batch is left written up to out, and flushed if past its capacity.
  void CloseSpan(char* out);

  // Padded records (PaddedRecords.cpp), the inner loops built once over SSE2 vectors and once
  // over plain words (K).
  void FeedPadded(const char* p, const char* end);
  void FeedPaddedVectors(const char* p, const char* end);
  template <class K>
  void FeedPaddedWith(const char* p, const char* end);
  template <class K>
  char* Pad(char* out, uint64_t length);
  template <class K>
  void EndLine(uint64_t length);
  char* PadLong(char* out, uint64_t pad);
  // Wrapped rows (WrappedRows.cpp), likewise.
  void FeedWrapped(const char* p, const char* end);
  void FeedWrappedVectors(const char* p, const char* end);
  void FinishWrapped();
  void WrapCrVectors();
  template <class K>
  void FeedWrappedWith(const char* p, const char* end);
  template <class K>
  const char* WrapRows(const char* p, const char* end);
  const char* WrapRowsVectors(const char* p, const char* end);
  template <class K, size_t kVectors, bool kChained>
  const char* WrapRowsOf(const char* p, const char* end);
  template <class K>
  void Wrap(const char* p, const char* end, bool lineEnds);
  template <class K>
  void Absorb(const char* p, const char* end);
  template <class K>
  void WrapCr();
  void WriteHeld();
  // Hyphenated rows (HyphenatedRows.cpp): the open line kept from a little before its open row.
  void FeedHyphenated(const char* p, const char* end);
  void TakeHyphenated(const char* p, const char* end, bool lineEnds);
  void SettleHyphenated(bool lineEnds, bool tail);
  void FinishHyphenated();
  // The batch (RecordWriter.cpp).
  void EmitSpaces(uint64_t count);
  void Put(const char* data, size_t size);

  uint32_t n_;
  bool vector_;              // the SSE2 build of the loops, chosen when the writer is made
  bool avx2_;                // with word wrap's bitmaps made by AVX2, chosen likewise
  uint64_t reciprocal_;      // takes L mod N without a division
  Sink& out_;
  BlockMemory batch_;     // capacity_ bytes and some slack for whole-word stores past it
  SpareBatches handed_;   // a sink that writes behind: the batches it may be writing, a ring
  size_t oldestHanded_ = 0;  // the ring's batch handed longest ago, the next to fill
  size_t capacity_;
  size_t used_ = 0;
  uint64_t lineLength_ = 0;  // bytes of the open line, a held CR included
  bool heldCr_ = false;      // the open line's last byte is a CR not yet written
  // Wrapped only.
  bool wrap_;
  bool lineOpen_ = false;    // the open line has a byte (dropped spaces and finished rows count)
  uint64_t rowSeen_ = 0;     // bytes of the open row taken so far, held ones included (at most N)
  std::string held_;         // the open row from its last space on (the space first), unwritten
  const char* blockEnd_ = nullptr;  // the end of the block being fed, as far as a row may read
  // Hyphenated only.
  bool hyphenate_;
  std::string line_;          // the open line from a few bytes before its open row on
  size_t rowAt_ = 0;          // the open row's start in line_
  uint64_t lineDropped_ = 0;  // bytes of the open line before line_
  std::vector<unsigned char> breaks_;  // a word's breaks, kept for its memory
  std::unique_ptr<hyphenation::BreakCache> breakCache_;  // made at the first word
};

// The engine's inner loops come in two builds with the same output byte for byte: one over SSE2
// vectors and one over plain 64-bit words. A writer takes the SSE2 one where the processor has
// SSE2 (asked once per run), unless the word build is forced: by ForceWordCode, or for a whole
// program by the environment variable QUORLANE_WORD_CODE=1 (a hook for tests).
void ForceWordCode(bool force);
// Whether a writer made now takes the SSE2 build.
bool VectorCodeInUse();
// In x86-64 builds the SSE2 build marks the spaces and CRs of word wrap's stretches 32 bytes at a
// time with AVX2 where the processor has it (asked once per run), unless ForceSse2Only holds it to
// SSE2 (a hook for tests). Whether a writer made now does.
void ForceSse2Only(bool force);
bool Avx2CodeInUse();

// The progress bar's arithmetic. The bar moves at every multiple of the step, size div 32
// (every byte below 32 bytes, whose step would be 0). Max and positions are scaled down by a
// power of two where the size does not fit the bar's 32-bit range.
class Progress {
 public:
  explicit Progress(uint64_t size);
  uint64_t Step() const { return step_; }
  int32_t Max() const { return static_cast<int32_t>(size_ >> shift_); }
  int32_t Position(uint64_t count) const;

 private:
  uint64_t size_;
  uint64_t step_;
  int shift_ = 0;
};

// A RecordWriter that counts the bytes it is fed and calls onProgress with the count at every
// multiple of Progress(size).Step(), wherever the blocks happen to be cut: for callers that have
// their blocks already and need no reading done for them.
class ProgressWriter {
 public:
  ProgressWriter(int32_t n, Sink& out, uint64_t size, std::function<void(uint64_t count)> onProgress,
                 size_t batch, Layout layout = Layout::kPadded, BlockMemory memory = nullptr,
                 SpareBatches spares = {});
  void Feed(const char* data, size_t size);
  void Finish() { writer_.Finish(); }

 private:
  RecordWriter writer_;
  std::function<void(uint64_t)> onProgress_;
  uint64_t step_;
  uint64_t count_ = 0;
  uint64_t next_;
};

// The memory that one Convert works in, made ahead by a thread that has time to spare before its
// conversion (the window's worker while the user names the output), every page touched: the first
// touch of fresh memory is a fault per page, which on a virtual machine costs more than the work
// done on that page. Convert takes the memory out; an empty Workspace gives it nothing.
struct Workspace {
  size_t blockSize = 0;  // that of the Convert it is made for
  BlockMemory block;     // what a read fills
  BlockMemory batch;     // the writer's batch
  SpareBatches spares;   // its others, filled while the rest are written behind
};
// Throws std::bad_alloc when there is no memory.
Workspace PrepareWorkspace(size_t blockSize = kBlockSize);

// Reads the whole source in large blocks and converts it. When onProgress is given it is called
// with the byte count at every multiple of Progress(size).Step(). A workspace made for this
// blockSize is worked in; otherwise the memory is made here.
void Convert(Source& in, uint64_t size, int32_t n, Sink& out,
             const std::function<void(uint64_t count)>& onProgress = nullptr, size_t blockSize = kBlockSize,
             Layout layout = Layout::kPadded, Workspace* workspace = nullptr);

}  // namespace records
