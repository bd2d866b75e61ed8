// Windows' SHA-256 against the digests that FIPS 180-2 publishes, and the descriptors and
// accounts as Windows writes them down.
#include "win32/Handles.h"
#include "win32/Security.h"
#include "win32/Sha256.h"
#include "win32/Text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Writes the digest as lowercase hex to match the published strings, high half of each byte first:
// 0xBA becomes "ba".
std::string Hex(const win::Sha256Digest& digest) {
  static const char kHex[] = "0123456789abcdef";
  std::string text;
  for (unsigned char b : digest) text += std::string{kHex[b >> 4], kHex[b & 15]};
  return text;
}

TEST(Sha256, TheDigestsThatTheStandardPublishes) {
  const struct {
    std::string message;
    const char* digest;
  } cases[] = {
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      // A million "a": past one chunk of the file reader.
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  wchar_t temp[MAX_PATH];
  ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
  const std::wstring path = std::wstring(temp) + L"sha256-" + std::to_wstring(GetCurrentProcessId()) + L".bin";
  // Each message is hashed twice, once from memory and once from a file holding the same bytes.
  for (const auto& c : cases) {
    const auto digest = win::Sha256(c.message);
    ASSERT_TRUE(digest);
    // Only the first 20 characters go into the failure message, which would otherwise print a
    // million.
    EXPECT_EQ(Hex(*digest), c.digest) << c.message.substr(0, 20);
    {
      // Opened without sharing, so it has to close at the end of this block before the file can be
      // opened for reading.
      win::File file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
      ASSERT_TRUE(file);
      DWORD put = 0;
      // For the empty message this writes nothing, and the digest is taken of an empty file.
      ASSERT_TRUE(WriteFile(file.Get(), c.message.data(), static_cast<DWORD>(c.message.size()), &put, nullptr));
    }
    win::File file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(file);
    // Reading two bytes moves the file pointer: from there "abc" would be hashed as just "c".
    char skip[2];
    DWORD got = 0;
    ReadFile(file.Get(), skip, 2, &got, nullptr);  // the digest is of the whole file, wherever its pointer was
    const auto ofFile = win::Sha256OfFile(file.Get());
    ASSERT_TRUE(ofFile);
    EXPECT_EQ(Hex(*ofFile), c.digest) << c.message.substr(0, 20);
  }
  DeleteFileW(path.c_str());
}

TEST(Security, AFoldersOwnerAndDaclAsSddl) {
  wchar_t temp[MAX_PATH];
  ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
  // A folder opens only with FILE_FLAG_BACKUP_SEMANTICS, and READ_CONTROL is the right to read its
  // owner and DACL.
  win::File folder(CreateFileW(temp, READ_CONTROL, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  ASSERT_TRUE(folder);
  const std::string sddl = win::DescriptorSddl(folder.Get());
  // Searching backwards from position 0 can match only at the start, so this means "begins with".
  // The owner and the entries differ between machines, so only the markers are checked.
  EXPECT_EQ(sddl.rfind("O:", 0), 0u) << sddl;
  EXPECT_NE(sddl.find("D:"), std::string::npos) << sddl;
  // Without READ_CONTROL nothing can be read, and nothing is made up.
  win::File blind(CreateFileW(temp, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  ASSERT_TRUE(blind);
  // The handle itself is valid; a descriptor that cannot be read comes back as an empty string.
  EXPECT_EQ(win::DescriptorSddl(blind.Get()), "");
}

TEST(Security, AccountsByTheirSids) {
  const std::string me = win::ProcessAccountSid();
  // S-1-5 is the NT authority; the rest depends on the account that runs the tests.
  EXPECT_EQ(me.rfind("S-1-5-", 0), 0u) << me;
  EXPECT_FALSE(win::AccountName(me).empty());
  // The well-known SID of the Administrators group. Its name is translated on localized Windows,
  // so only the backslash between domain and name is checked.
  const std::string administrators = win::AccountName("S-1-5-32-544");
  EXPECT_NE(administrators.find("\\"), std::string::npos) << administrators;
  // Text that does not parse as a SID gives an empty name.
  EXPECT_EQ(win::AccountName("not a sid"), "");
}

}  // namespace
