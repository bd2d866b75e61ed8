// The record engine's source and sink over Windows files, and the texts that name a file that
// failed. Paths are UTF-8.
#pragma once

#include "Handles.h"
#include "Records.h"

#include <cstdint>
#include <string>

namespace files {

// For reading, shared with no one. Throws records::FileError "Unable to open file \"<path>\"".
win::File OpenSource(const std::string& path);
// For reading and writing, shared with no one, replacing any file of that name.
// Throws records::FileError "Unable to create file \"<path>\"".
win::File CreateTarget(const std::string& path);
// Throws records::FileError naming the file when the size cannot be read.
uint64_t FileSize(HANDLE file, const std::string& path);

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
