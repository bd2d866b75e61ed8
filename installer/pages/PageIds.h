// The ids of the installer pages' controls: each page's layout table and the tests that drive the
// pages from outside both name the controls through these.
#pragma once

namespace welcome_page {
enum ControlId : int {
  kPicture = 100,
  kRightsText = 101,
  kDisclaimer = 102,
  kNextButton = 103,
  kExitButton = 104,
};
}  // namespace welcome_page

namespace folder_page {
enum ControlId : int {
  kPicture = 100,
  kPrompt = 101,
  kDrives = 102,
  kFolders = 103,
  kChosenCaption = 104,
  kChosenFolder = 105,
  kNameCaption = 106,
  kFolderName = 107,
  kBackButton = 108,
  kExitButton = 109,
  kNextButton = 110,
  kStatus = 111,
};
}  // namespace folder_page

namespace ready_page {
enum ControlId : int {
  kPicture = 100,
  kTargetCaption = 101,
  kTarget = 102,
  kBackButton = 103,
  kExitButton = 104,
  kInstallButton = 105,
  kStatus = 106,
};
}  // namespace ready_page

namespace installed_page {
enum ControlId : int {
  kFolderCaption = 100,
  kFiles = 101,
  kReinstallButton = 102,
  kRemoveButton = 103,
  kExitButton = 104,
};
}  // namespace installed_page
