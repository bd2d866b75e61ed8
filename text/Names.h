// The window's rules for names that need no window: the parts of a path and the output name
// proposed for a source.
#pragma once

#include <string>
#include <string_view>

namespace names {

// Backslash, slash and colon all separate path parts.
bool IsSeparator(char c);

// Everything after the last separator, or the whole path when it has none.
std::string FileNamePart(std::string_view path);

// Everything before the last separator. The separator itself stays only where it is needed to
// name a root: after another separator or a colon (D:\ keeps its backslash, D:\Prog has none),
// at the very start of the path, or when it is the drive's colon.
std::string FolderPart(std::string_view path);

// The source's name with "_" just before its last dot, or in front of it when it has no dot:
// text.txt -> text_.txt, readme -> _readme.
std::string ProposeTargetName(std::string_view sourceName);

// The same proposal for a whole path: the folder part stays as it is, so the output lands beside
// the source, and dots in folder names play no part (D:\my.dir\readme -> D:\my.dir\_readme).
std::string ProposeTargetPath(std::string_view sourcePath);

// A book's output: the book's name without ".fb2", ".fb2.zip", ".zip" or ".epub" (in any case),
// or else without its last extension, then "_.txt", since what is written is a text whatever the
// book was: "Война и мир.fb2.zip" -> "Война и мир_.txt", "book.xml" -> "book_.txt".
std::string ProposeBookTargetName(std::string_view sourceName);
// The same beside the book.
std::string ProposeBookTargetPath(std::string_view sourcePath);

}  // namespace names
