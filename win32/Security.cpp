#include "win32/Security.h"

#include <aclapi.h>
#include <sddl.h>

#include <vector>

#include "win32/Handles.h"
#include "win32/Text.h"

namespace win {

std::string DescriptorSddl(HANDLE object) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const SECURITY_INFORMATION what = OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
  if (GetSecurityInfo(object, SE_FILE_OBJECT, what, nullptr, nullptr, nullptr, nullptr, &descriptor) != ERROR_SUCCESS)
    return "";
  Local owned(descriptor);
  LPWSTR text = nullptr;
  if (!ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor, SDDL_REVISION_1, what, &text, nullptr))
    return "";
  Local ownedText(text);
  return Utf8(text);
}

std::string ProcessAccountSid() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return "";
  Kernel owned(token);
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  if (size == 0) return "";
  std::vector<unsigned char> buffer(size);
  if (!GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) return "";
  LPWSTR text = nullptr;
  if (!ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text)) return "";
  Local ownedText(text);
  return Utf8(text);
}

std::string AccountName(const std::string& sid) {
  PSID binary = nullptr;
  if (!ConvertStringSidToSidW(Wide(sid).c_str(), &binary)) return "";
  Local owned(binary);
  DWORD nameSize = 0, domainSize = 0;
  SID_NAME_USE use;
  LookupAccountSidW(nullptr, binary, nullptr, &nameSize, nullptr, &domainSize, &use);
  if (nameSize == 0) return "";
  std::wstring name(nameSize, L'\0'), domain(domainSize, L'\0');
  if (!LookupAccountSidW(nullptr, binary, name.data(), &nameSize, domain.data(), &domainSize, &use)) return "";
  name.resize(nameSize);
  domain.resize(domainSize);
  return Utf8(domain.empty() ? name : domain + L"\\" + name);
}

}  // namespace win
