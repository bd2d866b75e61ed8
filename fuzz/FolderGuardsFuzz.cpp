// The installer's guards over a program folder: the SDDL reader and the rights rule, the path
// rule, the list of written files. Each against what its rule says of itself.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/FuzzInput.h"
#include "installer/FolderPlace.h"
#include "installer/FolderRights.h"
#include "installer/WrittenFiles.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// The program folder is judged more strictly than a folder above it, and a root above it no more
// strictly than any other folder above: what passes the stricter rule passes the other.
void Rights(const std::string& sddl, const std::string& account) {
  const auto descriptor = folder_rights::ParseSddl(sddl);
  if (!descriptor) return;
  const auto trusted = folder_rights::TrustedAccounts(account);
  const bool program = folder_rights::JudgeProgramFolder(*descriptor, trusted).Safe();
  const bool above = folder_rights::JudgeFolderAbove(*descriptor, trusted, false).Safe();
  const bool root = folder_rights::JudgeFolderAbove(*descriptor, trusted, true).Safe();
  Check(!program || above);
  Check(!above || root);
}

// An accepted path is one Windows reads as written: backslashes only, none doubled or trailing,
// no component that Windows would change; and it is accepted again as it is.
void Place(const std::string& typed, size_t longest) {
  const folder_place::Places places{"C:\\Windows", {"C:\\Program Files"}, longest};
  const folder_place::Check check = folder_place::CheckProgramFolder(typed, places);
  if (!check.Ok()) return;
  const std::string& folder = check.folder;
  Check(folder.find('/') == std::string::npos);
  Check(folder.find("\\\\") == std::string::npos);
  Check(folder.size() > 3 && folder.back() != '\\');
  Check(folder_place::Utf16Length(folder) + 1 + longest <= folder_place::kLongestFilePath);
  const folder_place::Check again = folder_place::CheckProgramFolder(folder, places);
  Check(again.Ok() && again.folder == folder);
}

// A list that reads back reads back the same once written again.
void Files(const std::vector<std::string>& entries) {
  const auto files = written_files::Parse(entries);
  if (!files) return;
  const auto again = written_files::Parse(written_files::Entries(*files));
  Check(again && again->size() == files->size());
  for (size_t i = 0; i < files->size(); ++i)
    Check((*again)[i].name == (*files)[i].name && (*again)[i].sha256 == (*files)[i].sha256);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  const std::string account = in.Range(0, 1) ? "S-1-5-21-1-2-3-1001" : "";
  const size_t longest = in.Range(0, 40);
  std::vector<std::string> entries;
  for (uint32_t n = in.Range(0, 3); n > 0; --n) entries.push_back(in.Text(90));
  const std::string rest = in.Text(size);
  Rights(rest, account);
  Place(rest, longest);
  Files(entries);
  return 0;
}
