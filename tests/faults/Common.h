// What the Windows fault tests share: files read and written whole, quorlane-cli started with its
// streams in files, and a process ended the hard way.
#pragma once

#include <windows.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/driver/Driver.h"

namespace faults {

using uidriver::ReadBytes;  // "<missing>" when it cannot be opened
using uidriver::WriteBytes;
bool Exists(const std::wstring& path);
// Short enough for a failure message: the size and a checksum, or "<missing>".
std::string Summary(const std::string& bytes);
// Every file below a folder (the folder's own path left off its names) with its size.
std::map<std::wstring, uint64_t> Listing(const std::wstring& folder);
std::string Show(const std::map<std::wstring, uint64_t>& listing);
// A scratch folder of the test's own under %TEMP%, made empty.
std::wstring ScratchFolder(const std::wstring& name);

// A console program with its standard input empty and its outputs in files beside each other.
struct Console {
  int code = -1;
  std::string out, err;
};
using uidriver::QuoteArgument;
using uidriver::StartConsole;
Console RunConsole(const std::wstring& exe, const std::vector<std::wstring>& arguments, const std::wstring& folder);

// Ends a process at once, as Task Manager's "End task" on a hung program or a shutdown does,
// and waits until it has gone and let go of its files.
void Kill(HANDLE process);

}  // namespace faults
