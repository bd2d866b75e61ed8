// What the command line needs of the file system, one interface for Linux (FilesPosix.cpp) and for
// Windows (FilesWindows.cpp, on the window's own file layer, converter/Files). Paths are UTF-8.
// Sources are held as standard C streams only to be opened and described; every byte of text goes
// through Reader, Writer and PendingOutput, never through the C library's buffers.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "archive/ZipEntries.h"
#include "engine/Records.h"

namespace cli {

// What the system says of an open stream or a path. Volume and index name the file itself,
// whatever path or link reached it: st_dev and st_ino on Linux, the volume serial number and the
// file index on Windows.
struct FileInfo {
  bool exists = false;
  bool regular = false;  // a file that stores data (not a folder, device or pipe)
  bool folder = false;
  bool device = false;   // a device, pipe or socket: written straight into, nothing to replace
  uint64_t size = 0;
  uint64_t volume = 0;
  uint64_t index = 0;
};

// Whether both name one file that stores data (devices and pipes are never "the same file").
inline bool SameFile(const FileInfo& a, const FileInfo& b) {
  return a.regular && b.regular && a.volume == b.volume && a.index == b.index;
}

FileInfo Describe(std::FILE* stream);
FileInfo Describe(const std::string& path);  // follows links; exists = false when absent

// Opens a file for reading in binary; throws Failure(kNoInput) naming it.
std::FILE* OpenInput(const std::string& path);
// Opens an existing device or pipe for writing (nothing stored there can be lost).
std::FILE* OpenDevice(const std::string& path);

// The engine's source and sink on an open stream's handle or descriptor, in the engine's large
// blocks; name is the one shown in error messages. The source reads through a handle of its own,
// which it closes: it may outlive the stream.
std::unique_ptr<records::Source> Reader(std::FILE* stream, const std::string& name);
std::unique_ptr<records::Sink> Writer(std::FILE* stream, const std::string& name);

// A file that stores data, read by offset (a book), through a handle or descriptor of its own.
// On Windows such reads move the file's position, which every handle of the stream shares:
// Rewind puts it back at the start for a Reader.
std::unique_ptr<zip::Input> RandomAccess(std::FILE* stream, const std::string& name);
void Rewind(std::FILE* stream);

void UseBinary(std::FILE* stream);
bool IsTerminal(std::FILE* stream);
// Writes UTF-8 text for a person: a Windows console gets it as UTF-16.
void Print(std::FILE* stream, const std::string& text);

// The output, written under a temporary name in the target's folder and renamed into place only
// once complete, so a failed or interrupted run never replaces a file. Unless committed, the
// temporary file is removed (on Ctrl+C too). On Windows this is the window's files::PendingTarget
// (flushed, renamed with write-through, a target held for a moment by a scanner waited for).
// Failures throw Failure with quorlane-cli's text and exit code; a failed write throws
// records::FileError.
class PendingOutput {
 public:
  // source: the stream the output is made from, so that the target is never the source itself.
  PendingOutput(const std::string& target, std::FILE* source);  // throws Failure(kCannotCreate)
  PendingOutput(const PendingOutput&) = delete;
  PendingOutput& operator=(const PendingOutput&) = delete;
  ~PendingOutput();

  records::Sink& Sink();
  // Flushes and renames; without replace, a target that has appeared meanwhile is left alone.
  void Commit(bool replace);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace cli
