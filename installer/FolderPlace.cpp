#include "installer/FolderPlace.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "installer/FolderRules.h"
#include "text/Paths.h"

namespace folder_place {

namespace {

using Problem = Check::Problem;

// Turns slashes into backslashes and drops repeated and trailing backslashes (a root keeps its
// own), as Windows reads the path.
std::string Normalized(const std::string& typed) {
  std::string path;
  for (char c : typed) {
    if (c == '/') c = '\\';
    if (c == '\\' && !path.empty() && path.back() == '\\' && path.size() > 1) continue;
    path += c;
  }
  while (path.size() > 3 && path.back() == '\\') path.pop_back();
  return path;
}

std::vector<std::string> Components(const std::string& path, size_t from) {
  std::vector<std::string> parts;
  for (size_t at = from; at < path.size();) {
    size_t end = path.find('\\', at);
    if (end == std::string::npos) end = path.size();
    parts.push_back(path.substr(at, end - at));
    at = end + 1;
  }
  return parts;
}

bool IsDeviceName(const std::string& component) {
  // Windows ignores what follows the first dot, and blanks before it.
  std::string stem = component.substr(0, component.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  for (char& c : stem) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const char* name : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"})
    if (stem == name) return true;
  return stem.size() == 4 && (stem.compare(0, 3, "COM") == 0 || stem.compare(0, 3, "LPT") == 0) && stem[3] >= '1' &&
         stem[3] <= '9';
}

bool HasForbiddenCharacter(const std::string& component) {
  for (unsigned char c : component)
    if (c < 0x20 || std::strchr("<>:\"|?*", c)) return true;
  return false;
}

std::string Lower(const std::string& path) { return folder_rules::LowerUtf8(Normalized(path)); }

bool IsSameOrInside(const std::string& path, const std::string& folder) {
  if (folder.empty()) return false;
  const std::string p = Lower(path), f = Lower(folder);
  if (p == f) return true;
  const std::string prefix = f.back() == '\\' ? f : f + "\\";
  return p.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

size_t Utf16Length(const std::string& utf8) {
  size_t units = 0;
  for (unsigned char c : utf8) {
    if ((c & 0xC0) == 0x80) continue;  // a continuation byte
    units += c >= 0xF0 ? 2 : 1;       // a four-byte sequence needs a surrogate pair
  }
  return units;
}

Check CheckProgramFolder(const std::string& typed, const Places& places) {
  Check check;
  check.folder = Normalized(typed);
  const std::string& path = check.folder;
  auto fail = [&](Problem problem, const std::string& component = "") {
    check.problem = problem;
    check.component = component;
    return check;
  };
  // Tested on the text as typed: turning slashes could make a device path of //?/.
  const std::string turned = [&] {
    std::string t = typed;
    std::replace(t.begin(), t.end(), '/', '\\');
    return t;
  }();
  if (turned.compare(0, 4, "\\\\?\\") == 0 || turned.compare(0, 4, "\\\\.\\") == 0 ||
      turned.compare(0, 4, "\\??\\") == 0)
    return fail(Problem::DevicePath);
  if (turned.compare(0, 2, "\\\\") == 0) return fail(Problem::NetworkPath);
  if (!paths::IsFullPath(path) || path.size() < 3) return fail(Problem::NotFullPath);
  if (path.size() == 3) return fail(Problem::DriveRoot);
  for (const std::string& component : Components(path, 3)) {
    if (component == "." || component == "..") return fail(Problem::NotFullPath, component);
    if (HasForbiddenCharacter(component)) return fail(Problem::ForbiddenCharacter, component);
    if (component.back() == '.' || component.back() == ' ') return fail(Problem::TrailingDotOrBlank, component);
    if (IsDeviceName(component)) return fail(Problem::DeviceName, component);
  }
  if (IsSameOrInside(path, places.windows)) return fail(Problem::WindowsFolder);
  for (const std::string& programFiles : places.programFiles)
    if (!programFiles.empty() && Lower(path) == Lower(programFiles)) return fail(Problem::ProgramFilesFolder);
  if (Utf16Length(path) + 1 + places.longestFileName > kLongestFilePath) return fail(Problem::TooLong);
  return check;
}

std::string ProblemText(const Check& check, const std::string& typed, const std::string& programFiles) {
  const std::string head = "Папка программы не подходит:\r\n" + typed + "\r\n";
  const std::string choose = programFiles.empty() ? "" : "\r\nВыберите папку в " + programFiles + ".";
  switch (check.problem) {
    case Problem::None:
      return "";
    case Problem::NotFullPath:
      return head + "Это не полный путь к папке на диске (например, C:\\Program Files\\Quorlane)." + choose;
    case Problem::NetworkPath:
      return head + "Это папка на другом компьютере сети: кто может её менять, решает он, а не администраторы "
                    "этого компьютера." + choose;
    case Problem::DevicePath:
      return head + "Пути, начинающиеся с \\\\?\\, \\\\.\\ или \\??\\, Windows читает в обход своих правил. "
                    "Укажите путь обычным образом, например C:\\Program Files\\Quorlane.";
    case Problem::TrailingDotOrBlank:
      return head + "Имя папки \"" + check.component +
             "\" кончается точкой или пробелом: Windows отбросит их и создаст папку с другим именем.";
    case Problem::ForbiddenCharacter:
      return head + "В имени папки \"" + check.component + "\" есть знак, недопустимый в именах: < > : \" | ? *";
    case Problem::DeviceName:
      return head + "Имя \"" + check.component + "\" Windows отдаёт устройству, а не папке.";
    case Problem::ShortName:
      return head + "\"" + check.component + "\" - короткое имя (8.3) папки, у которой есть полное имя. "
                    "Укажите путь полными именами папок.";
    case Problem::TooLong:
      return head + "Путь слишком длинный: пути файлов программы в этой папке превысят " +
             std::to_string(kLongestFilePath) + " знаков, больше которых Windows не принимает.";
    case Problem::DriveRoot:
      return head + "Это корневая папка диска. Программе нужна своя папка." + choose;
    case Problem::WindowsFolder:
      return head + "Папка Windows и папки в ней принадлежат системе." + choose;
    case Problem::ProgramFilesFolder:
      return head + "Это сама папка Program Files; программе нужна своя папка в ней, например " + check.folder +
             "\\Quorlane.";
  }
  return head;
}

}  // namespace folder_place
