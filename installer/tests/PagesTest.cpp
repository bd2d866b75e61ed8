// The real Tamberly.exe driven from outside, as a user would: its pages, their texts and layout,
// the navigation between them, the folder page's lists and the already-installed page.
#include "installer/InstallRecord.h"
#include "installer/tests/PagesFixture.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

namespace pages_test {
namespace {

// All four pages are read before any button is pressed, so their windows have to exist from the
// start, three of them hidden. The exit button comes last because it ends the program that the
// other checks read from.
TEST_F(Installer, OpensOnTheWelcomePageAlone) {
  EXPECT_EQ(Text(welcome_), "    Инсталлируем Quorlane");
  EXPECT_EQ(Text(folder_), "   Выберите место для установки");
  EXPECT_EQ(Text(ready_), "   Все готово для установки");
  EXPECT_EQ(Text(installed_), "   Программа уже установлена");
  EXPECT_FALSE(Visible(folder_) || Visible(ready_) || Visible(installed_));

  EXPECT_EQ(Text(Item(welcome_, welcome_page::kRightsText)),
            "Если Вы имеете права администратора на этом компьютере, то можете приступить к инсталляции / "
            "удалению программы Quorlane.");
  EXPECT_EQ(Text(Item(welcome_, welcome_page::kDisclaimer)),
            "Программа тестирована, но, как принято, автор не несет ответственности за последствия её "
            "использования.");
  EXPECT_EQ(Text(Item(welcome_, welcome_page::kNextButton)), "Далее ->");
  EXPECT_EQ(Text(Item(welcome_, welcome_page::kExitButton)), "Выход");
  // The focus changes in another process, at its own pace, so it is polled; a single read could
  // come too early.
  EXPECT_TRUE(uidriver::WaitUntil([&] { return Focus(welcome_) == Item(welcome_, welcome_page::kNextButton); })) << "focus";
  // The low four bits of a button's style hold its type as a number, not as separate flags, so
  // they are masked out and compared whole.
  EXPECT_EQ(GetWindowLongW(Item(welcome_, welcome_page::kNextButton), GWL_STYLE) & 0xF, BS_DEFPUSHBUTTON);

  // Layout: client sizes, a control's rectangle, centred on the work area.
  const struct {
    HWND page;
    // Unscaled sizes; each goes through Scale before it is compared with the real window.
    int width, height;
  } sizes[] = {{welcome_, 469, 171}, {folder_, 531, 278}, {ready_, 530, 147}, {installed_, 427, 143}};
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  for (const auto& s : sizes) {
    SCOPED_TRACE(Text(s.page));
    SIZE client = ClientSize(s.page);
    EXPECT_EQ(client.cx, Scale(s.width));
    EXPECT_EQ(client.cy, Scale(s.height));
    RECT outer{};
    GetWindowRect(s.page, &outer);
    // The tolerance of 1 covers integer halving. A window 475 wide on a work area from 0 to 1920
    // may start at 722 and end at 1197: 1919 / 2 gives 959, while the work area's middle is 960.
    EXPECT_NEAR((outer.left + outer.right) / 2, (work.left + work.right) / 2, 1);
    EXPECT_NEAR((outer.top + outer.bottom) / 2, (work.top + work.bottom) / 2, 1);
  }
  // With these numbers the button ends at 320 + 145 = 465 of the page's 469 and at 134 + 31 = 165
  // of its 171, before scaling.
  RECT next = uidriver::RectInParent(Item(welcome_, welcome_page::kNextButton));
  EXPECT_EQ(next.left, Scale(320));
  EXPECT_EQ(next.top, Scale(134));
  EXPECT_EQ(next.right - next.left, Scale(145));
  EXPECT_EQ(next.bottom - next.top, Scale(31));
  EXPECT_FALSE(GetWindowLongW(welcome_, GWL_EXSTYLE) & WS_EX_DLGMODALFRAME);
  EXPECT_FALSE(GetWindowLongW(welcome_, GWL_STYLE) & WS_THICKFRAME);
  EXPECT_TRUE(GetWindowLongW(installed_, GWL_EXSTYLE) & WS_EX_DLGMODALFRAME);
  Shoot(welcome_, L"welcome");

  uidriver::Click(Item(welcome_, welcome_page::kExitButton));
  EXPECT_TRUE(Ended());
}

TEST_F(Installer, NextWithoutRecordOpensTheFolderPage) {
  ToFolderPage(false);
  EXPECT_FALSE(Visible(welcome_));
  EXPECT_EQ(GetForegroundWindow(), folder_);
  EXPECT_TRUE(uidriver::WaitUntil([&] { return Focus(folder_) == Item(folder_, folder_page::kNextButton); })) << "focus";
  // It opens in Program Files, wherever the installer was started; the test's folder is there.
  EXPECT_EQ(Text(Item(folder_, folder_page::kChosenFolder)), ProgramFiles());
  OpenSubfolder(start_.substr(start_.find_last_of('\\') + 1));

  const std::string status = win::Utf8(uidriver::StatusText(Item(folder_, folder_page::kStatus)));
  ExpectFreeSpaceLine(status, "c:\\");
  EXPECT_EQ(ComboSelected(Item(folder_, folder_page::kDrives)).substr(0, 4), "c: [");
  EXPECT_EQ(Text(Item(folder_, folder_page::kChosenFolder)), start_);
  EXPECT_EQ(Text(Item(folder_, folder_page::kFolderName)), "Quorlane");

  // The levels from the root down, then the subfolders in alphabetical order.
  std::vector<std::string> expected{"C:\\"};
  for (size_t at = 3; at <= start_.size();) {
    size_t end = std::min(start_.find('\\', at), start_.size());
    expected.push_back(start_.substr(at, end - at));
    at = end + 1;
  }
  for (const char* name : {"Gamma", "альфа", "Бета"}) expected.push_back(name);
  HWND list = Item(folder_, folder_page::kFolders);
  EXPECT_EQ(ListLines(list), expected);
  EXPECT_EQ(SendMessageW(list, LB_GETITEMHEIGHT, 0, 0), Scale(18));
  Shoot(folder_, L"folder");

  // Back, and on again: the page is as it was left.
  Go(folder_, folder_page::kBackButton, welcome_);
  Go(welcome_, welcome_page::kNextButton, folder_);
  EXPECT_FALSE(Visible(welcome_));
  EXPECT_EQ(win::Utf8(uidriver::StatusText(Item(folder_, folder_page::kStatus))), status);
  EXPECT_EQ(ListLines(list), expected);
}

TEST_F(Installer, TheOpenFolderAndTheNameMakeTheProgramFolder) {
  ToFolderPage();
  HWND list = Item(folder_, folder_page::kFolders);
  HWND name = Item(folder_, folder_page::kFolderName);
  HWND label = Item(ready_, ready_page::kTarget);

  // A double click opens a folder; a single click only highlights one.
  HWND open = Item(folder_, folder_page::kChosenFolder);
  ClickLine(list, LineOf(list, "альфа"), true);
  EXPECT_TRUE(uidriver::WaitUntil([&] { return Text(open) == start_ + "\\альфа"; })) << Text(open);
  ClickLine(list, LineOf(list, "внутри"), false);
  // The next check expects no change, so waiting for the text would prove nothing. The list has to
  // be through with the click first, or the old text would pass before the click had any effect.
  uidriver::Sync(list);
  EXPECT_EQ(Text(open), start_ + "\\альфа");
  Go(folder_, folder_page::kNextButton, ready_);
  EXPECT_EQ(Text(label), start_ + "\\альфа\\Quorlane");
  EXPECT_TRUE(uidriver::WaitUntil([&] { return Focus(ready_) == Item(ready_, ready_page::kInstallButton); })) << "focus";
  EXPECT_EQ(Text(Item(ready_, ready_page::kInstallButton)), "Установить ->");
  Shoot(ready_, L"ready");

  // Back and on as often as one likes: the program folder is what the folder page holds.
  const struct {
    // The name is joined as typed, except that a leading backslash is not doubled: an empty name
    // leaves the path ending in a backslash, and a trailing one is kept. The open folder stays
    // "альфа" throughout, from the double click above.
    const char* typed;
    std::string expected;
  } cases[] = {
      {"\\Имя", start_ + "\\альфа\\Имя"},
      {"", start_ + "\\альфа\\"},
      {"Quorlane\\", start_ + "\\альфа\\Quorlane\\"},
  };
  for (const auto& c : cases) {
    Go(ready_, ready_page::kBackButton, folder_);
    uidriver::SetText(name, win::Wide(c.typed));
    Go(folder_, folder_page::kNextButton, ready_);
    EXPECT_EQ(Text(label), c.expected) << c.typed;
    // The second trip changes nothing on the folder page, so a path that grew with each visit, or
    // lost a backslash, would show here.
    Go(ready_, ready_page::kBackButton, folder_);
    Go(folder_, folder_page::kNextButton, ready_);
    EXPECT_EQ(Text(label), c.expected) << c.typed;
  }

  // The root's line opens the root: one backslash between it and the name. Enter in the name
  // box presses "Далее ->".
  Go(ready_, ready_page::kBackButton, folder_);
  ClickLine(list, 0, true);
  EXPECT_TRUE(uidriver::WaitUntil([&] { return Text(open) == "C:\\"; })) << Text(open);
  // The last case left "Quorlane\" in the box; without this the final path would end in a
  // backslash.
  uidriver::SetText(name, L"Quorlane");
  // A real click puts the keyboard in the name box, since Enter has to arrive there and not at a
  // button that already has the focus.
  PostMessageW(name, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
  PostMessageW(name, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
  uidriver::Sync(name);
  ASSERT_TRUE(uidriver::WaitUntil([&] { return Focus(folder_) == name; }));
  PressKey(name, VK_RETURN);
  ASSERT_TRUE(uidriver::WaitUntil([&] { return Visible(ready_); }));
  EXPECT_EQ(Text(label), "C:\\Quorlane");
}

TEST_F(Installer, ALongOpenFolderIsShortenedInItsLabel) {
  std::string deep = start_;
  const char* const levels[] = {"Папка с очень длинным именем номер один", "Папка с очень длинным именем номер два",
                                "Последняя"};
  for (const char* name : levels) {
    deep += "\\";
    deep += name;
    MakeFolder(deep);
  }
  program_.reset();
  Start(deep);
  ToFolderPage();
  for (const char* name : levels) OpenSubfolder(name);
  HWND label = Item(folder_, folder_page::kChosenFolder);
  const std::string shown = Text(label);
  EXPECT_EQ(shown.substr(0, 7), "C:\\...\\") << shown;
  const std::string last = "\\Последняя";
  ASSERT_GT(shown.size(), last.size());
  EXPECT_EQ(shown.substr(shown.size() - last.size()), last) << shown;
  RECT rect = uidriver::RectInParent(label);
  EXPECT_LE(rect.right - rect.left, Scale(409));
  EXPECT_GT(rect.right - rect.left, Scale(200));  // no more of it left out than needed
}

TEST_F(Installer, RecordOpensTheAlreadyInstalledPageInFront) {
  const std::string installed = start_ + "\\Бета";
  for (const char* file : {"Quorlane.exe", "Тест.txt"}) MakeFile(installed + "\\" + file);
  // The record is written while the installer is already running on its welcome page. That is
  // enough, because the page looks for it when "Далее ->" is pressed, as the end of this test also
  // shows.
  ASSERT_EQ(WriteInstallPath(installed), 1);
  ASSERT_EQ(WriteInstallDate(), 1);

  // Passes false because the welcome page stays visible behind this one, unlike on the way to the
  // folder page.
  Go(welcome_, welcome_page::kNextButton, installed_, false);
  EXPECT_TRUE(Visible(welcome_));
  EXPECT_TRUE(uidriver::WaitUntil([&] { return GetForegroundWindow() == installed_; }));
  HWND memo = Item(installed_, installed_page::kFiles);
  const std::vector<std::string> files{"Quorlane.exe", "Тест.txt"};
  EXPECT_TRUE(uidriver::WaitUntil([&] { return MemoLines(memo) == files; }));
  EXPECT_EQ(Text(Item(installed_, installed_page::kFolderCaption)), "Папка: " + installed);
  RECT label = uidriver::RectInParent(Item(installed_, installed_page::kFolderCaption));
  EXPECT_GT(label.right - label.left, Scale(100));  // sized to its text
  const LONG memoStyle = GetWindowLongW(memo, GWL_STYLE);
  // Each flag is tested on its own; one mask of all three would be satisfied by any one of them.
  EXPECT_TRUE((memoStyle & ES_READONLY) && (memoStyle & WS_VSCROLL) && (memoStyle & ES_MULTILINE));
  EXPECT_TRUE(uidriver::WaitUntil([&] { return Focus(installed_) == Item(installed_, installed_page::kExitButton); })) << "focus";
  Shoot(installed_, L"msg");

  // Coming back from another program lists nothing afresh; coming back from the welcome page
  // does.
  MakeFile(installed + "\\новый.txt");
  // This window belongs to the test's process, so activating it takes the foreground away from the
  // installer altogether.
  HWND other = CreateWindowExW(0, L"STATIC", L"другая программа", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                               200, 100, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(other, nullptr);
  ASSERT_TRUE(Activate(other));
  ASSERT_TRUE(Activate(installed_));
  DestroyWindow(other);
  // Serves twice: once it is done, a listing wrongly started by the activation before it would
  // show in the count below, and it makes the next activation one that comes from the welcome
  // page.
  ASSERT_TRUE(Activate(welcome_));  // taken in after the page's activation above
  EXPECT_EQ(MemoLines(memo).size(), 2u);
  ASSERT_TRUE(Activate(installed_));
  EXPECT_TRUE(uidriver::WaitUntil([&] { return MemoLines(memo).size() == 3; }));
  EXPECT_EQ(MemoLines(memo), (std::vector<std::string>{"Quorlane.exe", "Тест.txt", "новый.txt"}));

  // The welcome page behind stays usable: with the record gone, its "Далее ->" opens the folder
  // page and hides the welcome page; the already-installed page stays.
  RemoveRecord();
  ASSERT_TRUE(Activate(welcome_));
  Go(welcome_, welcome_page::kNextButton, folder_);
  EXPECT_TRUE(Visible(installed_));
}

TEST_F(Installer, EnterOnTheAlreadyInstalledPageEndsTheProgram) {
  // The start folder also holds subfolders, yet one line is expected: the page lists files only.
  // It need not hold any program file for the page to open.
  ASSERT_EQ(WriteInstallPath(start_), 1);
  ASSERT_EQ(WriteInstallDate(), 1);
  Go(welcome_, welcome_page::kNextButton, installed_, false);
  EXPECT_TRUE(uidriver::WaitUntil([&] { return MemoLines(Item(installed_, installed_page::kFiles)).size() == 1; }));
  EXPECT_EQ(MemoLines(Item(installed_, installed_page::kFiles)), (std::vector<std::string>{"файл.txt"}));
  // The key goes to whatever window has the focus, so the test stops here if that is not the exit
  // button.
  ASSERT_TRUE(uidriver::WaitUntil([&] { return Focus(installed_) == Item(installed_, installed_page::kExitButton); }));
  PressKey(Focus(installed_), VK_RETURN);
  EXPECT_TRUE(Ended());
}

TEST_F(Installer, DamagedRecordIsReportedAndTheWelcomePageStays) {
  ASSERT_EQ(WriteInstallPath(start_), 1);
  // The path stays valid and only the date is spoiled, so the message can come only from reading
  // the date. This helper returns a system error code, where success is 0, unlike the two writers,
  // which return 1.
  ASSERT_EQ(DamageInstallDate(), ERROR_SUCCESS);

  uidriver::Click(Item(welcome_, welcome_page::kNextButton));
  HWND box = uidriver::WaitMessageBox(program_->Id());
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(win::Utf8(uidriver::MessageBoxText(box)), "Invalid data type for 'dattim'");
  EXPECT_EQ(Text(box), "Tamberly");
  uidriver::PressButton(box, IDOK);
  // A box that is hidden but not yet destroyed counts as closed too.
  ASSERT_TRUE(uidriver::WaitUntil([&] { return !IsWindow(box) || !Visible(box); }));
  // Lets the welcome page finish what follows the box, so that a page opened after it would be
  // seen by the checks below.
  uidriver::Sync(welcome_);
  EXPECT_TRUE(Visible(welcome_));
  EXPECT_FALSE(Visible(folder_) || Visible(ready_) || Visible(installed_));
  // STILL_ACTIVE is what the system reports as the exit code of a process that has not ended: the
  // error did not take the program down.
  EXPECT_EQ(program_->ExitCode(), STILL_ACTIVE);
}

}  // namespace
}  // namespace pages_test
