// The rules for Windows paths that need no system call: one home, so that no caller writes its own
// trim, join or split. UTF-8 paths, and the same rules for UTF-16 ones at the Win32 edge.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace paths {

// A full path: a drive letter, a colon and a separator (C:\, C:/), or a network path (\\server...).
// Anything else would be read against a current folder or drive, far from the folder meant.
bool IsFullPath(std::string_view path);

// The path without its trailing separators (backslashes and slashes), but never shorter than three
// characters, so that a drive's root keeps its own (C:\ stays C:\, C:\a\\ gives C:\a).
std::string TrimTrailingSeparators(std::string path);
std::wstring TrimTrailingSeparators(std::wstring path);

// folder, one backslash, name. No backslash is added after a folder that already ends in a
// backslash or a slash, nor after a drive's colon (C: and a name is that drive's current folder's
// file, as the system reads it), nor to an empty folder (the name alone).
std::string Join(std::string_view folder, std::string_view name);
std::wstring Join(std::wstring_view folder, std::wstring_view name);

// How Split reads a path. A slash is a separator for the system, but a caller that shows a path
// as typed may keep it as part of a name; a network root (\\server\share\) is read as one root
// only where the caller holds folders by their roots.
struct SplitRules {
  bool slashSeparates = false;
  bool networkRoot = false;
};

template <typename String>
struct PathParts {
  String root;                 // "C:\" (for C:\a and for C:a), "\\server\share\" or "" when none
  std::vector<String> names;   // the names below the root, empty names (doubled separators) left out
};

// A path's root and the names of the folders (and the file) below it. A root is always written
// with backslashes; a network root needs a server and a separator after it (\\server\ or
// \\server\share), else there is none.
PathParts<std::string> Split(std::string_view path, SplitRules rules = {});
PathParts<std::wstring> Split(std::wstring_view path, SplitRules rules = {});

}  // namespace paths
