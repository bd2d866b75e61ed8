#include "installer/FolderRights.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace folder_rights {

namespace {

// The SDDL aliases that stand for one SID on every machine. Those relative to a machine or a
// domain (LA, DA, ...) are kept as written: no rule trusts them.
struct Alias {
  const char* alias;
  const char* sid;
};
constexpr Alias kAliases[] = {
    {"AN", "S-1-5-7"},      {"AO", "S-1-5-32-548"}, {"AU", "S-1-5-11"},     {"BA", "S-1-5-32-544"},
    {"BG", "S-1-5-32-546"}, {"BO", "S-1-5-32-551"}, {"BU", "S-1-5-32-545"}, {"CG", "S-1-3-1"},
    {"CO", "S-1-3-0"},      {"ED", "S-1-5-9"},      {"IU", "S-1-5-4"},      {"LS", "S-1-5-19"},
    {"NO", "S-1-5-32-556"}, {"NS", "S-1-5-20"},     {"NU", "S-1-5-2"},      {"OW", "S-1-3-4"},
    {"PO", "S-1-5-32-550"}, {"PS", "S-1-5-10"},     {"PU", "S-1-5-32-547"}, {"RC", "S-1-5-12"},
    {"RD", "S-1-5-32-555"}, {"RE", "S-1-5-32-552"}, {"RU", "S-1-5-32-554"}, {"SO", "S-1-5-32-549"},
    {"SU", "S-1-5-6"},      {"SY", "S-1-5-18"},     {"WD", "S-1-1-0"},      {"WR", "S-1-5-33"},
    {"AC", "S-1-15-2-1"},   {"MU", "S-1-5-32-558"}, {"LU", "S-1-5-32-559"}, {"IS", "S-1-5-32-568"},
    {"CY", "S-1-5-32-569"}, {"ER", "S-1-5-32-573"}, {"RA", "S-1-5-32-575"}, {"ES", "S-1-5-32-576"},
    {"MS", "S-1-5-32-577"}, {"HA", "S-1-5-32-578"}, {"AA", "S-1-5-32-579"}, {"RM", "S-1-5-32-580"},
    {"LW", "S-1-16-4096"},  {"ME", "S-1-16-8192"},  {"HI", "S-1-16-12288"}, {"SI", "S-1-16-16384"},
};

constexpr char kAdministrators[] = "S-1-5-32-544";
constexpr char kSystem[] = "S-1-5-18";
constexpr char kTrustedInstaller[] = "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";
// Entries for these match no account that logs on: CREATOR OWNER and CREATOR GROUP are only
// patterns for what is made inside, and OWNER RIGHTS speaks for the owner, judged on its own.
constexpr const char* kNobody[] = {"S-1-3-0", "S-1-3-1", "S-1-3-4"};

struct RightCode {
  const char* code;
  uint32_t mask;
};
constexpr RightCode kRightCodes[] = {
    {"GA", kGenericAll}, {"GR", kGenericRead}, {"GW", kGenericWrite}, {"GX", kGenericExecute},
    {"RC", kReadControl}, {"SD", kDelete},     {"WD", kWriteDac},     {"WO", kWriteOwner},
    // The directory-service letters name the same bits as a folder's rights.
    {"CC", 0x1}, {"DC", 0x2}, {"LC", 0x4}, {"SW", 0x8}, {"RP", 0x10}, {"WP", 0x20}, {"DT", 0x40},
    {"LO", 0x80}, {"CR", 0x100},
    {"FA", 0x1F01FF}, {"FR", 0x120089}, {"FW", 0x120116}, {"FX", 0x1200A0},
    {"KA", 0xF003F}, {"KR", 0x20019}, {"KW", 0x20006}, {"KX", 0x20019},
    {"NR", 0x1}, {"NW", 0x2}, {"NX", 0x4},
};

bool Fail(std::string* error, const std::string& text) {
  if (error) *error = text;
  return false;
}

bool ParseSid(const std::string& text, std::string& sid) {
  if (text.size() == 2 && std::isupper(static_cast<unsigned char>(text[0])) &&
      std::isupper(static_cast<unsigned char>(text[1]))) {
    for (const Alias& a : kAliases)
      if (text == a.alias) {
        sid = a.sid;
        return true;
      }
    sid = text;  // relative to a machine or domain
    return true;
  }
  // S-1-<authority>(-<sub authority>)*
  if (text.size() < 5 || (text[0] != 'S' && text[0] != 's') || text[1] != '-') return false;
  size_t parts = 0;
  for (size_t at = 2; at <= text.size(); ++parts) {
    size_t end = text.find('-', at);
    if (end == std::string::npos) end = text.size();
    if (end == at) return false;
    for (size_t i = at; i < end; ++i)
      if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    at = end + 1;
  }
  if (parts < 2) return false;
  sid = "S" + text.substr(1);
  return true;
}

bool ParseRights(const std::string& text, uint32_t& mask) {
  mask = 0;
  if (text.empty()) return false;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    uint64_t value = 0;
    for (size_t i = 2; i < text.size(); ++i) {
      const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
      if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
      value = value * 16 + static_cast<uint64_t>(std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : c - 'a' + 10);
      if (value > UINT32_MAX) return false;
    }
    mask = static_cast<uint32_t>(value);
    return true;
  }
  if (std::isdigit(static_cast<unsigned char>(text[0]))) {
    uint64_t value = 0;
    for (char c : text) {
      if (!std::isdigit(static_cast<unsigned char>(c))) return false;
      value = value * 10 + static_cast<uint64_t>(c - '0');
      if (value > UINT32_MAX) return false;
    }
    mask = static_cast<uint32_t>(value);
    return true;
  }
  if (text.size() % 2 != 0) return false;
  for (size_t i = 0; i < text.size(); i += 2) {
    const std::string code = text.substr(i, 2);
    const auto found = std::find_if(std::begin(kRightCodes), std::end(kRightCodes),
                                    [&](const RightCode& r) { return code == r.code; });
    if (found == std::end(kRightCodes)) return false;
    mask |= found->mask;
  }
  return true;
}

std::vector<std::string> SplitFields(const std::string& text) {
  std::vector<std::string> fields;
  size_t at = 0;
  for (;;) {
    size_t end = text.find(';', at);
    fields.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) return fields;
    at = end + 1;
  }
}

bool ParseAce(const std::string& body, Ace& ace, std::string* error) {
  // type;flags;rights;object guid;inherited object guid;sid[;condition or attribute]
  std::vector<std::string> fields = SplitFields(body);
  if (fields.size() < 6) return Fail(error, "an entry of fewer than six fields: (" + body + ")");
  const std::string& type = fields[0];
  if (type == "A" || type == "OA" || type == "XA" || type == "ZA")
    ace.kind = Ace::Kind::Allow;  // a callback or object entry may allow as much as a plain one
  else if (type == "D" || type == "OD" || type == "XD")
    ace.kind = Ace::Kind::Deny;
  else if (type == "AU" || type == "AL" || type == "OU" || type == "OL" || type == "ML" || type == "XU" ||
           type == "SP" || type == "RA" || type == "SA")
    ace.kind = Ace::Kind::Other;
  else
    return Fail(error, "an entry of an unknown type: (" + body + ")");
  const std::string& flags = fields[1];
  if (flags.size() % 2 != 0) return Fail(error, "entry flags in halves: (" + body + ")");
  static const char* const kFlags[] = {"CI", "OI", "NP", "IO", "ID", "SA", "FA", "TP", "CR"};
  for (size_t i = 0; i < flags.size(); i += 2) {
    const std::string flag = flags.substr(i, 2);
    if (std::find_if(std::begin(kFlags), std::end(kFlags), [&](const char* f) { return flag == f; }) ==
        std::end(kFlags))
      return Fail(error, "an unknown entry flag " + flag + ": (" + body + ")");
    if (flag == "IO") ace.inheritOnly = true;
  }
  if (!ParseRights(fields[2], ace.mask)) return Fail(error, "rights that are not SDDL: (" + body + ")");
  if (!ParseSid(fields[5], ace.sid)) return Fail(error, "an account that is no SID: (" + body + ")");
  return true;
}

// The entries of a DACL or SACL from `at` on; `at` ends after the last one.
bool ParseAces(const std::string& text, size_t& at, std::vector<Ace>* aces, std::string* error) {
  while (at < text.size() && text[at] == '(') {
    // A condition of a callback entry holds parentheses of its own.
    size_t depth = 0, end = at;
    for (; end < text.size(); ++end) {
      if (text[end] == '(') ++depth;
      if (text[end] == ')' && --depth == 0) break;
    }
    if (end == text.size()) return Fail(error, "an entry without its closing parenthesis");
    Ace ace;
    if (!ParseAce(text.substr(at + 1, end - at - 1), ace, error)) return false;
    if (aces) aces->push_back(std::move(ace));
    at = end + 1;
  }
  return true;
}

// The section's index in "OGDS", or 4 for none.
size_t SectionIndex(char c) {
  const std::string sections = "OGDS";
  return std::min(sections.find(c), sections.size());
}

bool IsSectionStart(const std::string& text, size_t at) {
  return at + 1 < text.size() && text[at + 1] == ':' && SectionIndex(text[at]) < 4;
}

bool Contains(const std::vector<std::string>& list, const std::string& sid) {
  return std::find(list.begin(), list.end(), sid) != list.end();
}

bool IsNobody(const std::string& sid) {
  return std::find_if(std::begin(kNobody), std::end(kNobody), [&](const char* s) { return sid == s; }) !=
         std::end(kNobody);
}

// Which of the forbidden rights the strongest reason names.
Verdict::Why Strongest(uint32_t rights) {
  if (rights & (kWriteDac | kWriteOwner)) return Verdict::Why::ChangesRights;
  if (rights & (kDelete | kDeleteChild)) return Verdict::Why::Deletes;
  return Verdict::Why::Writes;
}

Verdict Judge(const Descriptor& d, const std::vector<std::string>& trusted, uint32_t forbidden) {
  if (!Contains(trusted, d.owner)) return {Verdict::Why::Owner, d.owner};
  if (!d.hasDacl) return {Verdict::Why::NoDacl, ""};
  if (d.nullDacl) return {Strongest(forbidden), "S-1-1-0"};
  // A deny entry is given no credit: what it takes away another entry may grant again to a
  // group the same account is in, and nothing here knows the groups.
  for (const Ace& ace : d.dacl) {
    if (ace.kind != Ace::Kind::Allow || ace.inheritOnly) continue;
    if (Contains(trusted, ace.sid) || IsNobody(ace.sid)) continue;
    const uint32_t rights = MapGenericRights(ace.mask) & forbidden;
    if (rights) return {Strongest(rights), ace.sid};
  }
  return {};
}

}  // namespace

std::optional<Descriptor> ParseSddl(const std::string& sddl, std::string* error) {
  Descriptor d;
  std::string text;
  for (char c : sddl)
    if (!std::isspace(static_cast<unsigned char>(c))) text += c;
  size_t at = 0;
  bool seen[4] = {};
  while (at < text.size()) {
    if (!IsSectionStart(text, at)) {
      Fail(error, "no section at \"" + text.substr(at, 12) + "\"");
      return std::nullopt;
    }
    const char section = text[at];
    bool& once = seen[SectionIndex(section)];
    if (once) {
      Fail(error, std::string("a second ") + section + ": section");
      return std::nullopt;
    }
    once = true;
    at += 2;
    if (section == 'O' || section == 'G') {
      size_t end = at;
      while (end < text.size() && !IsSectionStart(text, end)) ++end;
      std::string sid;
      if (!ParseSid(text.substr(at, end - at), sid)) {
        Fail(error, std::string("an ") + (section == 'O' ? "owner" : "group") + " that is no SID");
        return std::nullopt;
      }
      if (section == 'O') d.owner = sid;
      at = end;
      continue;
    }
    // Flags, then the entries.
    size_t flagsEnd = at;
    while (flagsEnd < text.size() && text[flagsEnd] != '(' && !IsSectionStart(text, flagsEnd)) ++flagsEnd;
    const std::string flags = text.substr(at, flagsEnd - at);
    std::string rest = flags;
    bool nullList = false;
    for (const char* flag : {"NO_ACCESS_CONTROL", "AI", "AR", "P"}) {
      size_t found = rest.find(flag);
      if (found == std::string::npos) continue;
      if (std::string(flag) == "NO_ACCESS_CONTROL") nullList = true;
      rest.erase(found, std::strlen(flag));
    }
    if (!rest.empty()) {
      Fail(error, "unknown list flags \"" + flags + "\"");
      return std::nullopt;
    }
    at = flagsEnd;
    if (section == 'D') {
      d.hasDacl = true;
      d.nullDacl = nullList;
    }
    if (!ParseAces(text, at, section == 'D' ? &d.dacl : nullptr, error)) return std::nullopt;
    if (at < text.size() && !IsSectionStart(text, at)) {
      Fail(error, "text after the entries: \"" + text.substr(at, 12) + "\"");
      return std::nullopt;
    }
  }
  return d;
}

uint32_t MapGenericRights(uint32_t mask) {
  uint32_t mapped = mask & ~(kGenericAll | kGenericRead | kGenericWrite | kGenericExecute);
  if (mask & kGenericRead) mapped |= 0x120089;     // FILE_GENERIC_READ
  if (mask & kGenericWrite) mapped |= 0x120116;    // FILE_GENERIC_WRITE
  if (mask & kGenericExecute) mapped |= 0x1200A0;  // FILE_GENERIC_EXECUTE
  if (mask & kGenericAll) mapped |= 0x1F01FF;      // FILE_ALL_ACCESS
  return mapped;
}

std::vector<std::string> TrustedAccounts(const std::string& runningAccount) {
  std::vector<std::string> trusted = {kAdministrators, kSystem, kTrustedInstaller};
  if (!runningAccount.empty()) trusted.push_back(runningAccount);
  return trusted;
}

Verdict JudgeProgramFolder(const Descriptor& descriptor, const std::vector<std::string>& trusted) {
  // Writing attributes or extended attributes is writing too: a reparse point is set that way.
  return Judge(descriptor, trusted,
               kAddFile | kAddFolder | kWriteEa | kWriteAttributes | kDeleteChild | kDelete | kWriteDac | kWriteOwner);
}

Verdict JudgeFolderAbove(const Descriptor& descriptor, const std::vector<std::string>& trusted, bool isRoot) {
  return Judge(descriptor, trusted, (isRoot ? 0 : kDelete) | kDeleteChild | kWriteDac | kWriteOwner);
}

std::string RefusalText(const Verdict& verdict, const std::string& accountName, const std::string& folder,
                        bool above, const std::string& programFolder, const std::string& programFiles) {
  const std::string who = accountName.empty() ? verdict.account : accountName;
  std::string why;
  switch (verdict.why) {
    case Verdict::Why::None:
      return "";
    case Verdict::Why::NoDacl:
      why = "её права не указаны, и менять её может кто угодно";
      break;
    case Verdict::Why::Owner:
      why = "её владелец — " + who + ", а владелец всегда может изменить её права";
      break;
    case Verdict::Why::ChangesRights:
      why = who + " может изменить её права или владельца";
      break;
    case Verdict::Why::Deletes:
      why = above ? who + " может удалить или переименовать её или папки в ней"
                  : who + " может удалить её или файлы в ней";
      break;
    case Verdict::Why::Writes:
      why = who + " может записывать в неё файлы";
      break;
  }
  std::string text = above ? "Папку программы\r\n" + programFolder + "\r\nможно подменить через папку над ней:\r\n" +
                                 folder + "\r\n"
                           : "Папку программы\r\n" + folder + "\r\nмогут изменить не только администраторы:\r\n";
  text += why + ".\r\nУстановщик запускает программы из этой папки с правами администратора, поэтому она должна "
                "быть такой, которую могут менять только администраторы.";
  if (!programFiles.empty()) text += "\r\nВыберите папку в " + programFiles + ".";
  return text;
}

}  // namespace folder_rights
