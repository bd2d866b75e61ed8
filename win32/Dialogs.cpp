#include "win32/Dialogs.h"

#include "text/Paths.h"
#include "win32/FileSystem.h"
#include "win32/Handles.h"
#include "win32/Text.h"

#include <commdlg.h>
#include <shobjidl.h>

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <utility>
#include <vector>

namespace win {

namespace {
// Room for the longest path the system takes (32767 characters), whatever MAX_PATH says.
constexpr size_t kFileNameRoom = kLongestPath;

std::wstring FilterList(const std::string& filter) {
  std::wstring list = Wide(filter);
  for (wchar_t& c : list)
    if (c == L'|') c = L'\0';
  list.append(2, L'\0');
  return list;
}

[[noreturn]] void ThrowCannotOpen(const FileDialogTexts& texts, const std::string& code) {
  throw std::runtime_error(texts.cannotOpen(code));
}

// In hexadecimal, as the system's documentation lists its codes.
std::string HresultText(HRESULT result) {
  static const char kDigits[] = "0123456789ABCDEF";
  const auto code = static_cast<unsigned long>(result);
  std::string text = "0x";
  for (int shift = 28; shift >= 0; shift -= 4) text += kDigits[(code >> shift) & 0xF];
  return text;
}

// The filter's labels and patterns, one after another.
std::vector<std::wstring> FilterParts(const std::string& filter) {
  std::vector<std::wstring> parts;
  if (filter.empty()) return parts;
  const std::wstring list = Wide(filter);
  for (size_t at = 0;;) {
    const size_t bar = list.find(L'|', at);
    parts.push_back(list.substr(at, bar == std::wstring::npos ? std::wstring::npos : bar - at));
    if (bar == std::wstring::npos) break;
    at = bar + 1;
  }
  return parts;
}

// Where the name begins in a proposed file name that may have a folder in front of it.
size_t NameStart(const std::wstring& path) {
  const size_t separator = path.find_last_of(L"\\/");
  return separator == std::wstring::npos ? 0 : separator + 1;
}

std::wstring TakeTaskMemory(PWSTR text) {
  const CoTaskMem<PWSTR> owned(text);
  return text ? text : L"";
}

// The chosen file's full path, or empty when the dialog has none to give.
std::wstring ResultPath(IFileDialog* dialog) {
  Com<IShellItem> item;
  if (FAILED(dialog->GetResult(item.Put()))) return {};
  PWSTR path = nullptr;
  if (FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, &path))) return {};
  return TakeTaskMemory(path);
}

// The chosen path with the name as the user typed it. Wine's dialog gives a name the first
// extension of the file type shown, unless it has that one already ("записи.dat" becomes
// "записи.dat.txt"); Windows' adds one only when a default extension is set, which this dialog
// never does. The name is the user's, and the file is the one that the user named.
std::wstring AsTyped(IFileDialog* dialog, const std::wstring& chosen) {
  PWSTR typed = nullptr;
  if (FAILED(dialog->GetFileName(&typed))) return chosen;
  std::wstring name = TakeTaskMemory(typed);
  name.erase(0, NameStart(name));
  const size_t chosenNameAt = NameStart(chosen);
  if (name.empty() || chosen.size() - chosenNameAt <= name.size() ||
      chosen.compare(chosenNameAt, name.size(), name) != 0)
    return chosen;
  const std::wstring added = chosen.substr(chosenNameAt + name.size());
  if (added.size() < 2 || added[0] != L'.' || added.find_first_of(L". \\/", 1) != std::wstring::npos) return chosen;
  return chosen.substr(0, chosen.size() - added.size());
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The save dialog's events, of which only the user's final OK matters. It lives on the stack of
// ExecuteSave, which takes it back from the dialog and lets the dialog go before it ends: its
// counts keep COM's rules and free nothing.
class AcceptanceSink final : public IFileDialogEvents {
 public:
  AcceptanceSink(const FileDialog::Accepted& accepted, bool overwritePrompt, const std::string& title,
                 const FileDialogTexts& texts)
      : accepted_(accepted), overwritePrompt_(overwritePrompt), title_(Wide(title)), texts_(texts) {}
  AcceptanceSink(const AcceptanceSink&) = delete;
  AcceptanceSink& operator=(const AcceptanceSink&) = delete;

  bool Told() const { return told_; }
  const std::string& Path() const { return path_; }
  const std::exception_ptr& Error() const { return error_; }

  // Nothing thrown here may cross the dialog's code: it is kept for the caller.
  void Tell(const std::string& path) noexcept {
    told_ = true;
    try {
      path_ = path;
      if (accepted_) accepted_(path_);
    } catch (...) {
      error_ = std::current_exception();
    }
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    if (IsEqualIID(iid, __uuidof(IUnknown)) || IsEqualIID(iid, __uuidof(IFileDialogEvents))) {
      *object = static_cast<IFileDialogEvents*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override { return --references_; }

  // Called once the choice is final, any question whether to replace the file answered yes. S_OK
  // whatever accepted did: the dialog closes, and an error is reported after it has gone.
  HRESULT STDMETHODCALLTYPE OnFileOk(IFileDialog* dialog) override {
    const std::wstring result = ResultPath(dialog);
    if (result.empty()) return S_OK;  // told once the dialog has gone
    const std::wstring path = AsTyped(dialog, result);
    // The dialog asked about the name that it made up, if about any: the one typed is asked for here.
    if (path != result && overwritePrompt_ && Exists(path) && !AgreedToReplace(dialog, path)) return S_FALSE;
    Tell(Utf8(path));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnFolderChanging(IFileDialog*, IShellItem*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnFolderChange(IFileDialog*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnSelectionChange(IFileDialog*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnShareViolation(IFileDialog*, IShellItem*,
                                             FDE_SHAREVIOLATION_RESPONSE* response) override {
    if (response) *response = FDESVR_DEFAULT;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnTypeChange(IFileDialog*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnOverwrite(IFileDialog*, IShellItem*, FDE_OVERWRITE_RESPONSE* response) override {
    if (response) *response = FDEOR_DEFAULT;  // the dialog's own question
    return S_OK;
  }

 private:
  bool AgreedToReplace(IFileDialog* dialog, const std::wstring& path) const {
    HWND window = nullptr;
    Com<IOleWindow> ole;
    if (SUCCEEDED(dialog->QueryInterface(__uuidof(IOleWindow), ole.PutVoid()))) ole->GetWindow(&window);
    const std::wstring question = Wide(texts_.replaceFile(Utf8(path.substr(NameStart(path)))));
    return MessageBoxW(window, question.c_str(), title_.c_str(), MB_YESNO | MB_ICONEXCLAMATION) == IDYES;
  }

  const FileDialog::Accepted& accepted_;
  const bool overwritePrompt_;
  const std::wstring title_;
  const FileDialogTexts& texts_;
  ULONG references_ = 1;
  bool told_ = false;
  std::string path_;
  std::exception_ptr error_;
};

}  // namespace

bool FileDialog::Execute(HWND owner, const Accepted& accepted) {
  if (kind_ == Kind::Save) return ExecuteSave(owner, accepted);
  if (!ExecuteOpen(owner)) return false;
  if (accepted) accepted(FileName);
  return true;
}

bool FileDialog::ExecuteSave(HWND owner, const Accepted& accepted) {
  // Declared first, so that the dialog, which holds it while advised, goes before it.
  AcceptanceSink sink(accepted, OverwritePrompt, Title, texts_);
  Com<IFileSaveDialog> dialog;
  HRESULT result = CoCreateInstance(__uuidof(FileSaveDialog), nullptr, CLSCTX_INPROC_SERVER, __uuidof(IFileSaveDialog),
                                    dialog.PutVoid());
  if (FAILED(result)) ThrowCannotOpen(texts_, HresultText(result));

  // The options set whole rather than added to the dialog's own, which check more than this
  // program's dialog ever did (a read-only file, a missing folder): those choices reach the program,
  // which refuses them in its own words. The current folder is left alone so that a folder once
  // chosen is not held open.
  FILEOPENDIALOGOPTIONS options = FOS_FORCEFILESYSTEM | FOS_NOCHANGEDIR;
  if (OverwritePrompt) options |= FOS_OVERWRITEPROMPT;
  dialog->SetOptions(options);
  if (!Title.empty()) dialog->SetTitle(Wide(Title).c_str());
  const std::vector<std::wstring> parts = FilterParts(Filter);
  std::vector<COMDLG_FILTERSPEC> types;
  for (size_t i = 0; i + 1 < parts.size(); i += 2) types.push_back({parts[i].c_str(), parts[i + 1].c_str()});
  if (!types.empty()) {
    dialog->SetFileTypes(static_cast<UINT>(types.size()), types.data());
    dialog->SetFileTypeIndex(static_cast<UINT>(FilterIndex > 0 ? FilterIndex : 1));
  }
  const std::wstring proposed = Wide(FileName);
  const size_t nameAt = NameStart(proposed);
  std::wstring folder = nameAt > 0 ? proposed.substr(0, nameAt) : Wide(InitialDir);
  folder = paths::TrimTrailingSeparators(std::move(folder));
  if (!folder.empty()) {
    // A folder that is gone opens the dialog where the system chooses. The initial folder is only
    // a default: where the user saved last comes first, as Windows keeps it for each program (the
    // program's own folder is no place for a user's files); a folder in the proposed name is meant.
    Com<IShellItem> item;
    if (SUCCEEDED(SHCreateItemFromParsingName(folder.c_str(), nullptr, __uuidof(IShellItem), item.PutVoid()))) {
      if (nameAt > 0)
        dialog->SetFolder(item.Get());
      else
        dialog->SetDefaultFolder(item.Get());
    }
  }
  dialog->SetFileName(proposed.c_str() + nameAt);

  DWORD cookie = 0;
  const bool advised = SUCCEEDED(dialog->Advise(&sink, &cookie));
  result = dialog->Show(owner);
  if (advised) dialog->Unadvise(cookie);
  if (!sink.Told()) {
    if (result == HRESULT_FROM_WIN32(ERROR_CANCELLED)) return false;
    if (FAILED(result)) ThrowCannotOpen(texts_, HresultText(result));
    // Accepted without a word to the sink: the choice is told now that the dialog has gone.
    const std::wstring path = ResultPath(dialog.Get());
    if (path.empty()) ThrowCannotOpen(texts_, HresultText(E_UNEXPECTED));
    sink.Tell(Utf8(AsTyped(dialog.Get(), path)));
  }
  FileName = sink.Path();
  if (sink.Error()) std::rethrow_exception(sink.Error());
  return true;
}

// The plain call: on Windows it shows the same dialog as the save dialog's, and nothing is to
// overlap its closing.
bool FileDialog::ExecuteOpen(HWND owner) {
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
  ofn.Flags = OFN_EXPLORER | OFN_ENABLESIZING | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;

  if (!GetOpenFileNameW(&ofn)) {
    DWORD error = CommDlgExtendedError();
    if (error != 0) ThrowCannotOpen(texts_, std::to_string(error));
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
