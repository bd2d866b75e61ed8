#include "text/Names.h"

namespace names {

namespace {
size_t LastSeparator(std::string_view path) {
  for (size_t i = path.size(); i > 0; --i)
    if (IsSeparator(path[i - 1])) return i - 1;
  return std::string_view::npos;
}
}  // namespace

bool IsSeparator(char c) { return c == '\\' || c == '/' || c == ':'; }

std::string FileNamePart(std::string_view path) {
  size_t at = LastSeparator(path);
  return std::string(at == std::string_view::npos ? path : path.substr(at + 1));
}

std::string FolderPart(std::string_view path) {
  size_t at = LastSeparator(path);
  if (at == std::string_view::npos) return {};
  bool keep = at == 0 || path[at] == ':' || IsSeparator(path[at - 1]);
  return std::string(path.substr(0, keep ? at + 1 : at));
}

std::string ProposeTargetName(std::string_view sourceName) {
  size_t dot = sourceName.rfind('.');
  std::string name(sourceName);
  name.insert(dot == std::string_view::npos ? 0 : dot, "_");
  return name;
}

std::string ProposeTargetPath(std::string_view sourcePath) {
  size_t nameStart = sourcePath.size() - FileNamePart(sourcePath).size();
  return std::string(sourcePath.substr(0, nameStart)) + ProposeTargetName(sourcePath.substr(nameStart));
}

}  // namespace names
