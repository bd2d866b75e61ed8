// The rights rule over the descriptors that Windows 10 reports for its own folders, as
// ConvertSecurityDescriptorToStringSecurityDescriptorW writes them, each verdict worked out by
// reading the entries: which apply to the folder itself (no IO), whose account is not trusted, and
// which of their rights (generic ones read as a file's) write, delete or change rights.
#include "installer/FolderRights.h"

#include <gtest/gtest.h>

namespace {

using namespace folder_rights;
using Why = Verdict::Why;

#define TI "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464"
#define MACHINE "S-1-5-21-3623811015-3361044348-30300820"
constexpr char kAlice[] = MACHINE "-1001";  // an ordinary user
constexpr char kAdmin[] = MACHINE "-1000";  // the administrator who installs
constexpr char kUsers[] = "S-1-5-32-545", kAuthenticated[] = "S-1-5-11", kEveryone[] = "S-1-1-0";

struct Case {
  const char* what;
  const char* sddl;
  const char* runningAccount;
  Why programFolder;
  const char* programAccount;
  Why above;  // as a folder above the program folder
  const char* aboveAccount;
  bool isRoot;
};

const Case kCases[] = {
    // C:\. Authenticated Users may make folders in it (LC, 0x4): harmless above, but writing in
    // the program folder. Their modify right is inherit-only. The label in S: plays no part.
    {"C:\\", "O:" TI "G:" TI "D:PAI(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;BU)"
     "(A;OICIIO;SDGXGWGR;;;AU)(A;;LC;;;AU)S:AI(ML;OINPIO;NW;;;HI)",
     kAdmin, Why::Writes, kAuthenticated, Why::None, "", true},
    // C:\Program Files: the system's own accounts change it; Users and the app packages read it.
    {"C:\\Program Files", "O:" TI "G:" TI "D:PAI(A;;FA;;;" TI ")(A;CIIO;GA;;;" TI ")(A;;0x1301bf;;;SY)"
     "(A;OICIIO;GA;;;SY)(A;;0x1301bf;;;BA)(A;OICIIO;GA;;;BA)(A;;0x1200a9;;;BU)(A;OICIIO;GXGR;;;BU)"
     "(A;OICIIO;GA;;;CO)(A;;0x1200a9;;;AC)(A;OICIIO;GXGR;;;AC)(A;;0x1200a9;;;S-1-15-2-2)"
     "(A;OICIIO;GXGR;;;S-1-15-2-2)",
     kAdmin, Why::None, "", Why::None, "", false},
    // A user's Downloads: owned by her, full control for her. Another account installs...
    {"C:\\Users\\alice\\Downloads", "O:" MACHINE "-1001G:" MACHINE "-513D:AI(A;OICIID;FA;;;SY)(A;OICIID;FA;;;BA)"
     "(A;OICIID;FA;;;" MACHINE "-1001)",
     kAdmin, Why::Owner, kAlice, Why::Owner, kAlice, false},
    // ... or she installs herself, elevated: Windows trusts her with what she owns.
    {"C:\\Users\\alice\\Downloads, alice installing", "O:" MACHINE "-1001G:" MACHINE "-513D:AI(A;OICIID;FA;;;SY)"
     "(A;OICIID;FA;;;BA)(A;OICIID;FA;;;" MACHINE "-1001)",
     kAlice, Why::None, "", Why::None, "", false},
    // The root of a new NTFS data volume: Authenticated Users may modify the root itself (0x1301bf:
    // delete, write, no WRITE_DAC). A root cannot be deleted, and modify holds no DELETE_CHILD.
    {"D:\\, a new data volume", "O:BAG:SYD:(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;;0x1301bf;;;AU)"
     "(A;OICIIO;SDGXGWGR;;;AU)(A;OICI;0x1200a9;;;BU)",
     kAdmin, Why::Deletes, kAuthenticated, Why::None, "", true},
    // The same rights on a folder that is no root: deleting it is deleting our way there.
    {"a folder with a data volume root's rights", "O:BAG:SYD:(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;;0x1301bf;;;AU)"
     "(A;OICIIO;SDGXGWGR;;;AU)(A;OICI;0x1200a9;;;BU)",
     kAdmin, Why::Deletes, kAuthenticated, Why::Deletes, kAuthenticated, false},
    // A folder that a user made under C:\: hers, and C:\'s inherit-only modify became a plain one.
    {"C:\\Quorlane made by a user", "O:" MACHINE "-1001G:" MACHINE "-513D:AI(A;OICIID;FA;;;BA)(A;OICIID;FA;;;SY)"
     "(A;OICIID;0x1200a9;;;BU)(A;ID;0x1301bf;;;AU)(A;OICIIOID;SDGXGWGR;;;AU)",
     kAdmin, Why::Owner, kAlice, Why::Owner, kAlice, false},
    {"C:\\Quorlane made by the installing user", "O:" MACHINE "-1001G:" MACHINE "-513D:AI(A;OICIID;FA;;;BA)"
     "(A;OICIID;FA;;;SY)(A;OICIID;0x1200a9;;;BU)(A;ID;0x1301bf;;;AU)(A;OICIIOID;SDGXGWGR;;;AU)",
     kAlice, Why::Deletes, kAuthenticated, Why::Deletes, kAuthenticated, false},
    // Program Files' inherited rights, but a user's as owner: the owner may always rewrite them.
    {"a folder in Program Files owned by a user", "O:" MACHINE "-1001D:AI(A;ID;FA;;;" TI ")(A;CIIOID;GA;;;" TI ")"
     "(A;ID;0x1301bf;;;SY)(A;OICIIOID;GA;;;SY)(A;ID;0x1301bf;;;BA)(A;OICIIOID;GA;;;BA)(A;ID;0x1200a9;;;BU)"
     "(A;OICIIOID;GXGR;;;BU)(A;OICIIOID;GA;;;CO)",
     kAdmin, Why::Owner, kAlice, Why::Owner, kAlice, false},
    // Users given modify, on the folder and all in it.
    {"a folder granting Users modify", "O:BAG:SYD:PAI(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1301bf;;;BU)",
     kAdmin, Why::Deletes, kUsers, Why::Deletes, kUsers, false},
    // The rights the installer gives a folder it makes.
    {"a folder the installer made", "O:BAD:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;BU)", kAdmin,
     Why::None, "", Why::None, "", false},
    // Modify for Users only on what is made inside (IO); read and execute on the folder.
    {"Users' modify inherit-only", "O:BAD:PAI(A;OICI;FA;;;BA)(A;OICIIO;0x1301bf;;;BU)(A;;0x1200a9;;;BU)", kAdmin,
     Why::None, "", Why::None, "", false},
    // A deny earns no credit: the allow after it still counts.
    {"a deny before an allow", "O:BAD:(D;;FA;;;WD)(A;;0x1301bf;;;BU)", kAdmin, Why::Deletes, kUsers, Why::Deletes,
     kUsers, false},
    {"Everyone may change the rights", "O:SYD:(A;;WD;;;WD)", kAdmin, Why::ChangesRights, kEveryone,
     Why::ChangesRights, kEveryone, false},
    // Generic write is FILE_GENERIC_WRITE: adding files, but neither deleting nor changing rights.
    {"Users' generic write", "O:BAD:(A;;FA;;;BA)(A;;GW;;;BU)", kAdmin, Why::Writes, kUsers, Why::None, "", false},
    {"Users may delete children (DT)", "O:BAD:(A;;FA;;;BA)(A;;DT;;;BU)", kAdmin, Why::Deletes, kUsers, Why::Deletes,
     kUsers, true},
    {"Users may write attributes (CR, 0x100)", "O:BAD:(A;;FA;;;BA)(A;;CR;;;BU)", kAdmin, Why::Writes, kUsers,
     Why::None, "", false},
    {"a null DACL", "O:BAD:NO_ACCESS_CONTROL", kAdmin, Why::ChangesRights, kEveryone, Why::ChangesRights, kEveryone,
     false},
    {"no DACL given", "O:BA", kAdmin, Why::NoDacl, "", Why::NoDacl, "", false},
    {"an empty DACL", "O:BAD:P", kAdmin, Why::None, "", Why::None, "", false},
    // CREATOR OWNER and OWNER RIGHTS on the folder itself match no account that logs on.
    {"creator owner and owner rights", "O:BAD:(A;;FA;;;CO)(A;;FA;;;OW)(A;;FA;;;CG)(A;;FA;;;BA)", kAdmin, Why::None, "",
     Why::None, "", false},
    // A callback entry with its condition may allow as much as a plain one.
    {"a conditional allow", "O:BAD:(A;;FA;;;BA)(XA;;0x1301bf;;;AU;(WIN://SYSAPPID Contains {\"x\"}))", kAdmin,
     Why::Deletes, kAuthenticated, Why::Deletes, kAuthenticated, false},
    // The built-in Administrator account is relative to its machine: not one of the trusted.
    {"owned by the machine's Administrator account", "O:LAD:(A;;FA;;;BA)", kAdmin, Why::Owner, "LA", Why::Owner, "LA",
     false},
    {"SYSTEM's own folder in decimal rights", "O:SYD:(A;;2032127;;;SY)(A;;1179817;;;WD)", kAdmin, Why::None, "",
     Why::None, "", false},
};

TEST(FolderRights, VerdictsOnTheDescriptorsOfRealFolders) {
  for (const Case& c : kCases) {
    std::string error;
    const std::optional<Descriptor> d = ParseSddl(c.sddl, &error);
    ASSERT_TRUE(d) << c.what << ": " << error;
    const std::vector<std::string> trusted = TrustedAccounts(c.runningAccount);
    const Verdict program = JudgeProgramFolder(*d, trusted);
    EXPECT_EQ(program.why, c.programFolder) << c.what;
    EXPECT_EQ(program.account, c.programAccount) << c.what;
    const Verdict above = JudgeFolderAbove(*d, trusted, c.isRoot);
    EXPECT_EQ(above.why, c.above) << c.what << " (above)";
    EXPECT_EQ(above.account, c.aboveAccount) << c.what << " (above)";
  }
}

TEST(FolderRights, ReadsOwnersFlagsRightsAndAccounts) {
  const auto d = ParseSddl("O:S-1-5-21-1-2-3-1001G:SYD:PAI(A;OICIIO;SDGXGWGR;;;AU)(D;;0x1F01FF;;;s-1-5-32-545)"
                           "(AU;SA;FA;;;WD)");
  ASSERT_TRUE(d);
  EXPECT_EQ(d->owner, "S-1-5-21-1-2-3-1001");
  ASSERT_TRUE(d->hasDacl);
  EXPECT_FALSE(d->nullDacl);
  ASSERT_EQ(d->dacl.size(), 3u);
  EXPECT_EQ(d->dacl[0].kind, Ace::Kind::Allow);
  EXPECT_TRUE(d->dacl[0].inheritOnly);
  EXPECT_EQ(d->dacl[0].mask, 0x10000u | 0x20000000u | 0x40000000u | 0x80000000u);
  EXPECT_EQ(d->dacl[0].sid, "S-1-5-11");
  EXPECT_EQ(d->dacl[1].kind, Ace::Kind::Deny);
  EXPECT_FALSE(d->dacl[1].inheritOnly);
  EXPECT_EQ(d->dacl[1].sid, "S-1-5-32-545");
  EXPECT_EQ(d->dacl[2].kind, Ace::Kind::Other);

  // Generic rights as a file's: read and execute make 0x1200a9, modify 0x1301bf.
  EXPECT_EQ(MapGenericRights(kGenericRead | kGenericExecute), 0x1200a9u);
  EXPECT_EQ(MapGenericRights(kDelete | kGenericRead | kGenericWrite | kGenericExecute), 0x1301bfu);
  EXPECT_EQ(MapGenericRights(kGenericAll), 0x1F01FFu);
  EXPECT_EQ(MapGenericRights(kWriteDac | 0x4), kWriteDac | 0x4);
}

TEST(FolderRights, RefusesTextThatIsNoSddl) {
  for (const char* text : {"D:(A;;FA;;;BA", "D:(Z;;FA;;;BA)", "O:XYZ", "D:(A;;QQ;;;BA)", "D:(A;;FA;;BA)",
                           "D:(A;XX;FA;;;BA)", "Q:BA", "O:BAO:SY", "D:(A;;0xFFFFFFFFF;;;BA)", "D:(A;;FA;;;S-1)",
                           "D:PX(A;;FA;;;BA)", "D:(A;;FA;;;BA)junk"}) {
    std::string error;
    EXPECT_FALSE(ParseSddl(text, &error)) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
  // A zero byte is no section's letter, even before a colon.
  EXPECT_FALSE(ParseSddl(std::string("O:BA\0:D:", 9)));
}

TEST(FolderRights, TheRefusalNamesTheFolderTheAccountAndWhereToChoose) {
  const std::string own = RefusalText({Why::Writes, kAuthenticated}, "NT AUTHORITY\\Authenticated Users",
                                      "C:\\Quorlane", false, "C:\\Quorlane", "C:\\Program Files (x86)");
  EXPECT_NE(own.find("C:\\Quorlane"), std::string::npos) << own;
  EXPECT_NE(own.find("NT AUTHORITY\\Authenticated Users может записывать в неё файлы"), std::string::npos) << own;
  EXPECT_NE(own.find("Выберите папку в C:\\Program Files (x86)."), std::string::npos) << own;

  const std::string above =
      RefusalText({Why::Owner, kAlice}, "", "C:\\Tools", true, "C:\\Tools\\Quorlane", "C:\\Program Files");
  EXPECT_NE(above.find("C:\\Tools\\Quorlane"), std::string::npos) << above;
  EXPECT_NE(above.find("через папку над ней:\r\nC:\\Tools\r\n"), std::string::npos) << above;
  EXPECT_NE(above.find(std::string("её владелец — ") + kAlice), std::string::npos) << above;
}

}  // namespace
