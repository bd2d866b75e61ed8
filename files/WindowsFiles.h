// The record engine's source and sink over Windows files, and the output that replaces its target
// only once it is complete: one implementation for the window and quorlane-cli.exe. Paths are
// UTF-8. What goes wrong is worded by the calling program's own texts (file_messages::FileTexts);
// reads and writes that fail are worded alike for both (FileMessages).
#pragma once

#include "archive/ZipEntries.h"
#include "engine/Records.h"
#include "text/FileMessages.h"
#include "win32/Handles.h"

#include <cstdint>
#include <string>

namespace files {

// For reading; others may read it too (a backup or sync tool often does), but no one may write it
// while it is open. Throws records::FileError worded by texts.cannotOpen.
win::File OpenSource(const std::string& path, const file_messages::FileTexts& texts);
// Throws records::FileError naming the file when the size cannot be read.
uint64_t FileSize(HANDLE file, const std::string& path);

// A failure in making the output, worded by the program's FileTexts; the step lets quorlane-cli
// choose its exit code.
class OutputError : public records::FileError {
 public:
  enum class Step {
    kCreate,    // before anything was written: the output cannot be made here
    kFlush,     // the written output could not be flushed to the disk (a full disk)
    kReplace,   // the complete output could not take the target's name
    kAppeared,  // the target was to be kept if it existed, and it appeared during the run
  };
  OutputError(Step step, const std::string& text) : records::FileError(text), step(step) {}
  Step step;
};

// The output while it is written: a file of its own beside the target, made under a new unique
// name, that takes the target's name only when the whole output is in it and flushed. Until then
// the target keeps its content byte for byte; dropped without Commit, the file is deleted.
// A target that is a device rather than a disk file has no content to keep and no name to rename
// over: it is written in place. A scanner or indexer that holds the target for a moment is waited
// for (win::RetryWhileBusy).
class PendingTarget {
 public:
  // Refuses, with OutputError kCreate and before anything is written, a target that is the source
  // itself (the same file, under whatever name), one that cannot be written (read-only, held by
  // another program) and one whose folder takes no file.
  PendingTarget(const std::string& targetPath, HANDLE source, const file_messages::FileTexts& texts);
  PendingTarget(const PendingTarget&) = delete;
  PendingTarget& operator=(const PendingTarget&) = delete;
  ~PendingTarget();

  HANDLE Handle() const { return file_.Get(); }
  // The file being written: beside the target, or the target itself when it is a device. Others
  // may delete it while it is open (quorlane-cli.exe's Ctrl+C handler does), never write it.
  const std::wstring& WritingPath() const { return writing_; }

  enum class Existing { kReplace, kKeep };
  // Flushes the output and gives it the target's name, writing the rename through to the disk.
  // With kKeep a target that has appeared meanwhile stays and the output is dropped. Throws
  // OutputError; the target is then unchanged and the output gone.
  void Commit(Existing existing = Existing::kReplace);

 private:
  [[noreturn]] void Fail(OutputError::Step step, file_messages::FileTexts::Text text, unsigned long code);
  void Discard();

  std::string target_;
  const file_messages::FileTexts& texts_;
  std::wstring writing_;
  win::File file_;
  bool inPlace_ = false;
  bool done_ = false;
};

// A failed read is an error naming the file, never the end of the text.
class FileSource : public records::Source {
 public:
  FileSource(HANDLE file, std::string path) : file_(file), path_(std::move(path)) {}
  size_t Read(char* buffer, size_t size) override;

 private:
  HANDLE file_;
  std::string path_;
};

// A file read by offset (a book, whose archive's directory is at its end and whose text is read
// twice): a failed or short read is an error naming the file. The handle stays the caller's.
class FileInput : public zip::Input {
 public:
  FileInput(HANDLE file, std::string path);
  uint64_t Size() const override { return size_; }
  void ReadAt(uint64_t offset, char* buffer, size_t size) override;

 private:
  HANDLE file_;
  std::string path_;
  uint64_t size_ = 0;
};

// A write that stores less than it was given (a full disk) is an error naming the file.
class FileSink : public records::Sink {
 public:
  FileSink(HANDLE file, std::string path) : file_(file), path_(std::move(path)) {}
  void Write(const char* data, size_t size) override;

 private:
  HANDLE file_;
  std::string path_;
};

}  // namespace files
