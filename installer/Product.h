// What makes this installer Quorlane's: where its installation is recorded and which files the
// payload unpacks. The build reads kProgramFiles from this header to pack the payload
// (tamberly_program_files in installer/CMakeLists.txt), so the list stays one list: keep it a
// braced list of quoted names.
#pragma once

#include <array>

namespace product {

// The installation record: HKEY_LOCAL_MACHINE\SOFTWARE\Zembrook\Quorlane.
inline constexpr char kSoftwareKey[] = "SOFTWARE";
inline constexpr char kVendorKey[] = "Zembrook";
inline constexpr char kProductKey[] = "Quorlane";
inline constexpr char kPathValue[] = "PathToProg";
inline constexpr char kDateValue[] = "dattim";
// The files that the installation wrote, each with its SHA-256 (REG_MULTI_SZ, installer/WrittenFiles.h).
inline constexpr char kWrittenFilesValue[] = "WrittenFiles";

// The uninstall entry that Apps & features lists, in the record's registry view:
// HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\Quorlane.
inline constexpr char kUninstallKey[] = "Microsoft\\Windows\\CurrentVersion\\Uninstall";
inline constexpr char kEntryKey[] = "Quorlane";
inline constexpr char kDisplayName[] = "Quorlane";
inline constexpr char kPublisher[] = "Zembrook";

// The payload: the resource of this installer that holds it (type and name), and the program
// file it is written to in the program folder and started from, and deleted once it has unpacked.
inline constexpr char kPayloadResourceType[] = "EXEFILE";
inline constexpr char kPayloadResourceName[] = "ARXIV";
inline constexpr char kPayloadFile[] = "ARXIV.EXE";

// The installer's copy in the program folder, which the entry starts to remove the program.
inline constexpr char kUninstaller[] = "Tamberly.exe";
// The shortcuts: on the all-users desktop (the converter with "/H"; earlier installations put it on
// the installing user's own), and in the all-users Start menu's programs.
inline constexpr char kDesktopShortcut[] = "QUORLANE.lnk";
// The desktop shortcut's target, by the name under which earlier versions wrote it, and its arguments.
inline constexpr char kDesktopShortcutTarget[] = "QUORLANE.EXE";
inline constexpr char kDesktopShortcutArguments[] = "/H";
inline constexpr char kStartMenuShortcut[] = "Quorlane.lnk";
inline constexpr char kShortcutDescription[] = "Подготовка текстов для карманного плеера";

// The files that the payload unpacks into the program folder, in the payload's order: the
// converter first, then its companions from installer/payload.
inline constexpr std::array<const char*, 6> kProgramFiles = {
    "Quorlane.exe",
    "QuorHLP.htm",
    "Test1.txt",
    "styles.css",
    "text1.gif",
    "text2.gif",
};

}  // namespace product
