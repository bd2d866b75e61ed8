#include "installer/InstallSteps.h"

#include <objidl.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <stdexcept>

#include "win32/FileSystem.h"
#include "win32/Handles.h"
#include "win32/Text.h"

namespace install {

std::string GetSpecialFolderPath(HWND owner, int selector) {
  int csidl = selector == 0 ? CSIDL_DESKTOPDIRECTORY : CSIDL_COMMON_PROGRAMS;
  win::CoTaskMem<PIDLIST_ABSOLUTE> list;
  if (FAILED(SHGetSpecialFolderLocation(owner, csidl, list.Put())) || !list) return "";
  std::wstring buffer(win::kLongestPath, L'\0');  // SHGetPathFromIDListEx takes a length; no MAX_PATH limit
  if (!SHGetPathFromIDListEx(list.Get(), buffer.data(),
                             static_cast<DWORD>(buffer.size()), GPFIDL_DEFAULT))
    return "";
  buffer.resize(wcslen(buffer.c_str()));
  return win::Utf8(buffer) + "\\";
}

bool CreateShortcut(const std::string& target, const std::string& linkFile,
                    const std::string& workingDirectory, const std::string& arguments,
                    const std::string& iconFile, int iconIndex, const std::string& description) {
  win::Com<IShellLinkW> link;
  HRESULT hr = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER,
                                IID_IShellLinkW, link.PutVoid());
  if (FAILED(hr)) throw std::runtime_error("Не удалось создать объект ярлыка: " + win::ErrorText(hr));
  // The target does not exist yet when the installer writes the link (the payload unpacks it
  // later); some shells answer S_FALSE for that, which is a success, not a refusal.
  if (FAILED(link->SetPath(win::Wide(target).c_str()))) return false;
  if (!iconFile.empty() && FAILED(link->SetIconLocation(win::Wide(iconFile).c_str(), iconIndex)))
    return false;
  if (FAILED(link->SetArguments(win::Wide(arguments).c_str()))) return false;
  if (FAILED(link->SetWorkingDirectory(win::Wide(workingDirectory).c_str()))) return false;
  if (!description.empty() && FAILED(link->SetDescription(win::Wide(description).c_str()))) return false;
  win::Com<IPersistFile> file;
  hr = link->QueryInterface(IID_IPersistFile, file.PutVoid());
  if (FAILED(hr)) throw std::runtime_error("Объект ярлыка не сохраняется в файл: " + win::ErrorText(hr));
  return SUCCEEDED(file->Save(win::Wide(linkFile).c_str(), FALSE));
}

}  // namespace install
