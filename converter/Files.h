// The record engine's source and sink over Windows files, the output that replaces its target
// only once it is complete, and the texts that name a file that failed. Paths are UTF-8.
#pragma once

#include "Handles.h"
#include "Records.h"

#include <cstdint>
#include <string>

namespace files {

// For reading; others may read it too (a backup or sync tool often does), but no one may write it
// while it is open. Throws records::FileError "Unable to open file \"<path>\"".
win::File OpenSource(const std::string& path);
// Throws records::FileError naming the file when the size cannot be read.
uint64_t FileSize(HANDLE file, const std::string& path);

// The output while it is written: a file of its own beside the target, made under a new unique
// name, that takes the target's name only when the whole output is in it and flushed. Until then
// the target keeps its content byte for byte; dropped without Commit, the file is deleted.
// A target that is a device rather than a disk file has no content to keep and no name to rename
// over: it is written in place.
class PendingTarget {
 public:
  // Refuses, with records::FileError "Unable to create file \"<path>\"" and before anything is
  // written, a target that is the source itself (the same file, under whatever name), one that
  // cannot be written (read-only, held by another program) and one whose folder takes no file.
  PendingTarget(const std::string& targetPath, HANDLE source);
  PendingTarget(const PendingTarget&) = delete;
  PendingTarget& operator=(const PendingTarget&) = delete;
  ~PendingTarget();

  HANDLE Handle() const { return file_.Get(); }
  // The file being written: beside the target, or the target itself when it is a device.
  const std::wstring& WritingPath() const { return writing_; }
  // Flushes the output and gives it the target's name, replacing what was there. Throws
  // records::FileError naming the target; the target is then unchanged and the output gone.
  void Commit();

 private:
  void Discard();

  std::string target_;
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
