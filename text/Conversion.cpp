#include "text/Conversion.h"

#include <optional>

#include "text/LineEnds.h"

namespace conversion {

namespace {

uint64_t Wire(records::Source& in, handoff::ReadAhead* blocks, uint64_t size, records::Sink& target,
              const Settings& settings, const OnProgress& onProgress, Prepared prepared) {
  // The records are written on a thread of their own while the next are made, or on this one when
  // no thread can be had. The engine waits for its writes whichever way it ends.
  std::optional<handoff::WriteBehind> ownWriter;
  handoff::WriteBehind* writer = prepared.writer ? prepared.writer : handoff::TryWriteBehind(ownWriter);
  if (writer) writer->WriteInto(target);
  records::Sink& out = writer ? static_cast<records::Sink&>(*writer) : target;

  records::Source* text = &in;
  std::optional<codepage::Utf8To1251> recoded;
  std::optional<line_ends::LoneLfSource> loneLf;
  if (settings.fromUtf8) {
    text = &recoded.emplace(*text, settings.recodeFault, settings.blockSize);
    if (settings.replaceMissing) recoded->AllowReplacement(settings.replaceMissing);
  }
  if (settings.loneLf) text = &loneLf.emplace(*text);

  // Recoded, the engine counts the bytes that it gets, fewer than the source's: the progress
  // follows the source.
  std::function<void(uint64_t)> engineProgress;
  if (onProgress)
    engineProgress = [&](uint64_t count) { onProgress(recoded ? recoded->Consumed() : count); };
  if (blocks && text == &in) {
    records::ProgressWriter writer(settings.n, out, size, engineProgress, settings.blockSize, settings.layout);
    for (handoff::ReadAhead::Block b = blocks->Next(); b.size != 0; b = blocks->Next()) writer.Feed(b.data, b.size);
    writer.Finish();
  } else {
    records::Convert(*text, size, settings.n, out, engineProgress, settings.blockSize, settings.layout,
                     prepared.workspace);
  }
  return recoded ? recoded->Replaced() : 0;
}

}  // namespace

uint64_t Run(records::Source& in, uint64_t size, records::Sink& target, const Settings& settings,
             const OnProgress& onProgress, Prepared prepared) {
  return Wire(in, nullptr, size, target, settings, onProgress, prepared);
}

uint64_t Run(handoff::ReadAhead& in, uint64_t size, records::Sink& target, const Settings& settings,
             const OnProgress& onProgress, Prepared prepared) {
  return Wire(in, &in, size, target, settings, onProgress, prepared);
}

}  // namespace conversion
