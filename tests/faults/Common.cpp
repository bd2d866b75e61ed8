/*
 * Gives the fault tests comparable pictures of files and folders, and runs a console program to
 * its end. Listing walks a folder through ListInto into a sorted map, so the states before and
 * after a run can be compared with ==. RunConsole sends the program's outputs to two temporary
 * files, calls Kill if it hangs, then reads the files and deletes them.
 */
#include "tests/faults/Common.h"

#include "win32/Handles.h"
#include "win32/Text.h"
#include "tests/driver/Scratch.h"

#include <cstdio>

namespace faults {

namespace {
const wchar_t kCaption[] = L"    Тексты для плейера";
const wchar_t kOpenTitle[] = L"Выберите текстовый файл для преобразования";
const wchar_t kSaveTitle[] = L"Задайте имя для преобразованного файла ";
constexpr int kYes = 6;

// The prefix carries the path walked so far, and a trailing backslash marks a folder: b.txt inside
// a gives "a\" with 0 and "a\b.txt" with its size.
void ListInto(const std::wstring& folder, const std::wstring& prefix, std::map<std::wstring, uint64_t>& into) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
  // A folder that cannot be searched adds nothing and so looks like an empty one.
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    std::wstring name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      into[prefix + name + L"\\"] = 0;
      ListInto(folder + L"\\" + name, prefix + name + L"\\", into);
    } else {
      // Widened before the shift, which would otherwise lose the high half: high 1 and low 5 make
      // 4294967301.
      into[prefix + name] = (uint64_t{found.nFileSizeHigh} << 32) | found.nFileSizeLow;
    }
  } while (FindNextFileW(search, &found));
  FindClose(search);
}
}  // namespace

std::string Summary(const std::string& bytes) {
  if (bytes == "<missing>") return bytes;
  uint32_t hash = 2166136261u;  // FNV-1a
  // As plain char, bytes from 0x80 up could be sign-extended and change the hash.
  for (unsigned char c : bytes) hash = (hash ^ c) * 16777619u;
  char text[64];
  std::snprintf(text, sizeof text, "%zu bytes, FNV-1a %08x", bytes.size(), static_cast<unsigned>(hash));
  return text;
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::map<std::wstring, uint64_t> Listing(const std::wstring& folder) {
  std::map<std::wstring, uint64_t> listing;
  // ListInto adds its own backslash, so "X:\" is cut to "X:" and searched as "X:\*".
  std::wstring from = folder;
  while (!from.empty() && from.back() == L'\\') from.pop_back();
  ListInto(from, L"", listing);
  return listing;
}

std::string Show(const std::map<std::wstring, uint64_t>& listing) {
  std::string text;
  for (const auto& [name, size] : listing) text += "  " + win::Utf8(name) + " (" + std::to_string(size) + ")\n";
  return text.empty() ? "  (nothing)\n" : text;
}

std::wstring ScratchFolder(const std::wstring& name) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  std::wstring folder = std::wstring(temp) + name + L" " + win::Wide(scratch::RunTag());
  uidriver::RemoveTree(win::Utf8(folder));
  CreateDirectoryW(folder.c_str(), nullptr);
  return folder;
}

Console RunConsole(const std::wstring& exe, const std::vector<std::wstring>& arguments, const std::wstring& folder) {
  Console result;
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::wstring base = std::wstring(temp) + L"faults-console-" + win::Wide(scratch::RunTag());
  const std::wstring outFile = base + L".out", errFile = base + L".err";
  win::Kernel process(StartConsole(exe, arguments, folder, L"NUL", outFile, errFile));
  // A program that did not start leaves code at -1 and both outputs empty.
  if (!process) return result;
  if (WaitForSingleObject(process.Get(), 120000) != WAIT_OBJECT_0) {
    Kill(process.Get());
    result.err = "<did not end within 120 s>";
  } else {
    DWORD code = 0;
    GetExitCodeProcess(process.Get(), &code);
    result.code = static_cast<int>(code);
  }
  result.out = ReadBytes(outFile);
  // Appended, so that the note about a timeout stays in front of what the program wrote itself.
  result.err += ReadBytes(errFile);
  DeleteFileW(outFile.c_str());
  DeleteFileW(errFile.c_str());
  return result;
}

void Kill(HANDLE process) {
  TerminateProcess(process, 137);
  // TerminateProcess returns before the process is gone; its files are let go only when it has
  // ended, so this waits up to 30 seconds.
  WaitForSingleObject(process, 30000);
}

}  // namespace faults
