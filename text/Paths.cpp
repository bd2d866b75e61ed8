/*
 * Keeps the trimming, joining and splitting rules as templates over the string type, so the narrow
 * and wide functions at the end only forward to them and cannot drift apart. The work is on
 * characters alone; whether a path exists is not asked.
 */
#include "text/Paths.h"

namespace paths {

namespace {

// In UTF-8 the bytes of a multibyte character are all 80 or above, so this test cannot match
// inside one.
template <typename Char>
bool IsSlashOrBackslash(Char c) {
  return c == Char('\\') || c == Char('/');
}

// The limit is a length, not a test for a drive, so a short relative path such as "ab\" keeps its
// separator too.
template <typename String>
String TrimTrailing(String path) {
  while (path.size() > 3 && IsSlashOrBackslash(path.back())) path.pop_back();
  return path;
}

template <typename String, typename View>
String JoinNames(View folder, View name) {
  String out(folder);
  using Char = typename String::value_type;
  // The empty test must come first, since back() needs at least one character.
  if (!out.empty() && !IsSlashOrBackslash(out.back()) && out.back() != Char(':')) out += Char('\\');
  out += name;
  return out;
}

template <typename String, typename View>
PathParts<String> SplitNames(View view, SplitRules rules) {
  using Char = typename String::value_type;
  String path(view);
  if (rules.slashSeparates)
    for (Char& c : path)
      if (c == Char('/')) c = Char('\\');
  // Slashes have been turned by now if the rules ask for it. Otherwise "C:/a" gives the root "C:\"
  // and the single name "/a".
  auto separator = [](Char c) { return c == Char('\\'); };
  PathParts<String> parts;
  size_t start = 0;
  if (path.size() >= 2 && path[1] == Char(':')) {
    start = path.size() >= 3 && separator(path[2]) ? 3 : 2;
    parts.root = path.substr(0, 2);
    parts.root += Char('\\');
  } else if (rules.networkRoot && path.size() > 2 && separator(path[0]) && separator(path[1])) {
    // For "\\srv\share\a" server is 5 and share 11, so the root is the first 12 characters and "a"
    // is the only name. Without networkRoot the root is empty and the names are srv, share and a.
    const size_t server = path.find(Char('\\'), 2);
    if (server != String::npos) {
      size_t share = path.find(Char('\\'), server + 1);
      // "\\srv\share" gets its closing backslash here, so the root ends in one and no names are
      // left.
      if (share == String::npos) path += Char('\\'), share = path.size() - 1;
      start = share + 1;
      parts.root = path.substr(0, start);
    }
  }
  for (size_t at = start; at < path.size();) {
    size_t end = path.find(Char('\\'), at);
    if (end == String::npos) end = path.size();
    if (end > at) parts.names.push_back(path.substr(at, end - at));
    at = end + 1;
  }
  return parts;
}

}  // namespace

bool IsFullPath(std::string_view path) {
  const bool driveLetter = !path.empty() && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
  if (path.size() >= 3 && driveLetter && path[1] == ':' && IsSlashOrBackslash(path[2])) return true;
  // Only backslashes open a network path here: "//server" is not full, nor is "\\" with nothing
  // after it.
  return path.size() > 2 && path[0] == '\\' && path[1] == '\\';
}

std::string TrimTrailingSeparators(std::string path) { return TrimTrailing(std::move(path)); }
std::wstring TrimTrailingSeparators(std::wstring path) { return TrimTrailing(std::move(path)); }

std::string Join(std::string_view folder, std::string_view name) { return JoinNames<std::string>(folder, name); }
std::wstring Join(std::wstring_view folder, std::wstring_view name) { return JoinNames<std::wstring>(folder, name); }

PathParts<std::string> Split(std::string_view path, SplitRules rules) { return SplitNames<std::string>(path, rules); }
PathParts<std::wstring> Split(std::wstring_view path, SplitRules rules) { return SplitNames<std::wstring>(path, rules); }

}  // namespace paths
