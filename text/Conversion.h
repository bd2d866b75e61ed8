// One conversion as both converters wire it: the text from its source, recoded from UTF-8 to the
// player's 1251 on request (and lone LF line ends taken as CR LF), through the record engine in
// the layout asked for, to a sink written behind on a thread of its own where one can be had.
// The window and quorlane-cli differ only in what they hand in: their source and target, their
// wording of a byte that cannot be recoded, and how they ask about characters that 1251 lacks.
// Plain C++.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "engine/ReadAhead.h"
#include "engine/Records.h"
#include "engine/WriteBehind.h"
#include "text/Utf8To1251.h"

namespace conversion {

// N when nobody has said otherwise: the window's box at its first start, quorlane-cli without -n.
inline constexpr int32_t kDefaultLength = 26;

// Whether n can be a record length: the records need a remainder to pad to. Both converters ask
// before any file is created or emptied; the engine would refuse it later anyway.
constexpr bool IsRecordLength(int32_t n) { return n >= 1; }

struct Settings {
  int32_t n = kDefaultLength;
  records::Layout layout = records::Layout::kPadded;
  // The source is UTF-8: recoded to 1251 on the way, with recodeFault wording a byte that cannot
  // be. replaceMissing, when given, is asked once at the first character that 1251 lacks whether
  // to replace such characters (by text/Replacement's rules); without it they stop the source.
  bool fromUtf8 = false;
  codepage::Utf8To1251::Wording recodeFault;
  codepage::Utf8To1251::Question replaceMissing;
  bool loneLf = false;  // a lone LF ends a line too (after any recoding)
  size_t blockSize = records::kBlockSize;  // of the reads, the recoding and the batches
};

// What a conversion may be given made ahead, by a thread that had time to spare: the engine's
// memory, and a thread to write the records (given its target here). Without a writer one is
// made here when one can be; without either, the records are written on the converting thread.
struct Prepared {
  records::Workspace* workspace = nullptr;
  handoff::WriteBehind* writer = nullptr;
};

// Called at the engine's progress steps (records::Convert) with the bytes of the source taken so
// far: a recoded source's bytes, not the engine's.
using OnProgress = std::function<void(uint64_t sourceBytes)>;

// Converts the whole text of in (size bytes, for the progress steps) into target; returns the
// characters replaced. Throws what the source, the recoding, the engine or the target threw;
// the writes handed are over by then.
uint64_t Run(records::Source& in, uint64_t size, records::Sink& target, const Settings& settings,
             const OnProgress& onProgress = nullptr, Prepared prepared = {});
// The same, with the blocks of a read-ahead fed to the engine as they were read, with no copy in
// between, when nothing recodes them.
uint64_t Run(handoff::ReadAhead& in, uint64_t size, records::Sink& target, const Settings& settings,
             const OnProgress& onProgress = nullptr, Prepared prepared = {});

}  // namespace conversion
