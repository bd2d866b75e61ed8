/*
 * Cuts paths at their last separator and derives output names from source names, working on the
 * text alone. The two path proposals measure the name with FileNamePart, keep everything before it
 * as typed, and change only the rest.
 */
#include "text/Names.h"

namespace names {

namespace {
size_t LastSeparator(std::string_view path) {
  // i stays one past the tested index, so the unsigned count ends at 0 without wrapping.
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
  // at == 0 is tested first, which keeps path[at - 1] inside the path.
  bool keep = at == 0 || path[at] == ':' || IsSeparator(path[at - 1]);
  return std::string(path.substr(0, keep ? at + 1 : at));
}

std::string ProposeTargetName(std::string_view sourceName) {
  size_t dot = sourceName.rfind('.');
  std::string name(sourceName);
  // A name that begins with its only dot gets the mark in front: ".txt" gives "_.txt".
  name.insert(dot == std::string_view::npos ? 0 : dot, "_");
  return name;
}

std::string ProposeTargetPath(std::string_view sourcePath) {
  size_t nameStart = sourcePath.size() - FileNamePart(sourcePath).size();
  return std::string(sourcePath.substr(0, nameStart)) + ProposeTargetName(sourcePath.substr(nameStart));
}

std::string ProposeBookTargetName(std::string_view sourceName) {
  auto endsWith = [&](std::string_view end) {
    if (sourceName.size() < end.size()) return false;
    for (size_t i = 0; i < end.size(); ++i) {
      char c = sourceName[sourceName.size() - end.size() + i];
      // Only A to Z are folded, so the endings compared must be in lower case.
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      if (c != end[i]) return false;
    }
    return true;
  };
  std::string_view stem = sourceName;
  bool cut = false;
  // The order matters: ".fb2.zip" comes before ".zip", or "a.fb2.zip" would lose only ".zip" and
  // give "a.fb2_.txt". After one cut no other ending is tried.
  for (std::string_view end : {".fb2.zip", ".fb2", ".zip", ".epub"})
    if (!cut && endsWith(end)) {
      stem.remove_suffix(end.size());
      cut = true;
    }
  if (!cut && stem.rfind('.') != std::string_view::npos) stem = stem.substr(0, stem.rfind('.'));
  return std::string(stem) + "_.txt";
}

std::string ProposeBookTargetPath(std::string_view sourcePath) {
  size_t nameStart = sourcePath.size() - FileNamePart(sourcePath).size();
  return std::string(sourcePath.substr(0, nameStart)) + ProposeBookTargetName(sourcePath.substr(nameStart));
}

}  // namespace names
