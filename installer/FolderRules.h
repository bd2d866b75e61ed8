// The folder page's rules that need no window: composing the program folder, the free-space
// line, the drive list's lines and the shortened folder label.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace folder_rules {

// The open folder, a backslash and the name as typed; then the first pair of adjacent
// backslashes loses one, so that a drive root (C:\) or a name typed with a leading backslash
// gives a single separator. Later pairs are kept.
std::string ComposeProgramFolder(const std::string& openFolder, const std::string& name);

// Free megabytes (rounded down) from the three counts GetDiskFreeSpace gives, in 64 bits.
// Throws std::overflow_error when the result does not fit 32 bits.
uint32_t FreeMegabytes(uint32_t sectorsPerCluster, uint32_t bytesPerSector, uint32_t freeClusters);

// " На диске c:\ свободно: 10240 Mb Требуется для программы: 1 Mb"
std::string FreeSpaceText(const std::string& root, uint32_t megabytes);

// GetDriveType's kinds that the drive list distinguishes.
enum class DriveKind { Removable = 2, Fixed = 3, Remote = 4, CdRom = 5, RamDisk = 6 };

// A drive list line: the letter in lower case and a colon; for fixed, CD and RAM drives a space
// and the volume label in square brackets, for a network drive a space and the remote name,
// both in lower case (ASCII and Cyrillic letters).
std::string DriveLine(char letter, DriveKind kind, const std::string& labelOrRemote);

// The folder list's lines for an open folder: the levels from the root down ("c:\", then each
// folder's name), then the given subfolders sorted alphabetically without regard to case.
// levelCount receives how many of the lines are levels.
std::vector<std::string> FolderLines(const std::string& openFolder, std::vector<std::string> subfolders,
                                     size_t* levelCount);

// The folder at a line of FolderLines: the path of that level, or the open folder's subfolder.
std::string FolderAtLine(const std::string& openFolder, const std::vector<std::string>& lines,
                         size_t levelCount, size_t line);

// A path shortened to fit: leading folder names after the drive give way to "..." one by one
// (C:\...\Quorlane\Docs) until width(text) <= maxWidth or only the last name is left.
std::string ShortenPath(const std::string& path, int maxWidth,
                        const std::function<int(const std::string&)>& width);

// Lower case for ASCII and Cyrillic letters in UTF-8 (Ё included); other bytes unchanged.
std::string LowerUtf8(const std::string& text);

}  // namespace folder_rules
