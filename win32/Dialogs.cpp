#include "Dialogs.h"

#include "Text.h"

#include <commdlg.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace win {

namespace {
// Room for the longest path the system takes (32767 characters), whatever MAX_PATH says.
constexpr size_t kFileNameRoom = 32768;

std::wstring FilterList(const std::string& filter) {
  std::wstring list = Wide(filter);
  for (wchar_t& c : list)
    if (c == L'|') c = L'\0';
  list.append(2, L'\0');
  return list;
}
}  // namespace

bool FileDialog::Execute(HWND owner) {
  std::vector<wchar_t> file(kFileNameRoom, L'\0');
  std::wstring proposed = Wide(FileName);
  proposed.copy(file.data(), std::min(proposed.size(), file.size() - 1));
  std::wstring filter = FilterList(Filter);
  std::wstring title = Wide(Title);
  std::wstring folder = Wide(InitialDir);

  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = Filter.empty() ? nullptr : filter.c_str();
  ofn.nFilterIndex = static_cast<DWORD>(FilterIndex > 0 ? FilterIndex : 1);
  ofn.lpstrFile = file.data();
  ofn.nMaxFile = static_cast<DWORD>(file.size());
  ofn.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
  ofn.lpstrTitle = title.empty() ? nullptr : title.c_str();
  // The read-only box means nothing to these programs; the current folder is left alone so that
  // a folder once chosen is not held open.
  ofn.Flags = OFN_EXPLORER | OFN_ENABLESIZING | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | Options;

  BOOL accepted = kind_ == Kind::Open ? GetOpenFileNameW(&ofn) : GetSaveFileNameW(&ofn);
  if (!accepted) {
    DWORD error = CommDlgExtendedError();
    if (error != 0)
      throw std::runtime_error("Не удалось открыть окно выбора файла (код " + std::to_string(error) + ")");
    return false;
  }
  FileName = Utf8(file.data());
  return true;
}

namespace {

BOOL CALLBACK CollectEnabled(HWND window, LPARAM list) {
  if (IsWindowVisible(window) && IsWindowEnabled(window))
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
  return TRUE;
}

}  // namespace

int ShowMessage(HWND owner, std::string_view text, std::string_view caption, UINT flags) {
  // Modal to the whole program, not to its owner alone: every other window of ours waits too,
  // so that no second action can start behind the box.
  std::vector<HWND> disabled;
  EnumThreadWindows(GetCurrentThreadId(), CollectEnabled, reinterpret_cast<LPARAM>(&disabled));
  disabled.erase(std::remove(disabled.begin(), disabled.end(), owner), disabled.end());
  for (HWND window : disabled) EnableWindow(window, FALSE);
  int answer = MessageBoxW(owner, Wide(text).c_str(), Wide(caption).c_str(), flags);
  for (HWND window : disabled) EnableWindow(window, TRUE);
  if (answer <= 0) {  // 0, or -1 under Wine
    // No box without a desktop to show it on: a launcher that gave us a standard error still
    // learns why, in UTF-8.
    HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    if (error && error != INVALID_HANDLE_VALUE) {
      const std::string line = std::string(text) + "\n";
      DWORD written = 0;
      WriteFile(error, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    }
  }
  return answer;
}

}  // namespace win
