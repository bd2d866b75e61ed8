// The welcome page's unit: the installer's shared state and constant texts.
#pragma once

#include <array>
#include <string>

// The installation record: HKEY_LOCAL_MACHINE\SOFTWARE\Zembrook\Quorlane.
inline constexpr char SoftwareKey[] = "SOFTWARE";
inline constexpr char VendorKey[] = "Zembrook";
inline constexpr char ProductKey[] = "Quorlane";
inline constexpr char PathValue[] = "PathToProg";
inline constexpr char DateValue[] = "dattim";

// The files that the payload unpacks into the program folder.
inline constexpr std::array<const char*, 6> ProgramFiles = {
    "Quorlane.exe", "QuorHLP.htm", "Test1.txt", "styles.css", "text2.gif", "text1.gif",
};

// The program folder: from the record, or as composed on the folder page.
extern std::string TargetDir;
