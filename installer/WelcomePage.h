// The welcome page's unit: the first page and main window, and the installer's shared state and
// constant texts.
#pragma once

#include "App.h"
#include "Controls.h"
#include "Form.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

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

// The names found in the program folder; owned by the welcome page, which makes it when it is
// created and frees it when it is destroyed.
extern std::unique_ptr<std::vector<std::string>> FileList;

// The installer picture's resource name, and the font of every page.
inline constexpr char InstallerPicture[] = "INSTALLER";
inline const win::FontChoice PageFont{"Tahoma", -15};

class TfrmMain1 : public win::Form {
 public:
  explicit TfrmMain1(win::Application& application);
  ~TfrmMain1() override;

  win::Label Label1;
  win::Label Label2;
  win::Button btnStep1;
  win::Button btnQuit1;

  void FormCreate();
  void FormDestroy();
  void btnStep1Click();
  void btnQuit1Click();
};

extern std::unique_ptr<TfrmMain1> frmMain1;
