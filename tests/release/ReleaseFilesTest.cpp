// The shipped Windows programs as built (dist/win32, the release, and dist/win64): who made them,
// their version in the resource and the header, the rights they ask for, what they import.
#include "tests/release/PeFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iterator>
#include <regex>
#include <string>

namespace {

struct Program {
  const char* file;
  const char16_t* description;
  const char* level;  // requestedExecutionLevel of the manifest
  bool commonControls;  // whether the manifest asks for comctl32 version 6
  // The manifest's dpiAware and dpiAwareness, or nullptr where it declares none. A program with
  // windows lays them out for each monitor's DPI itself and says so, or the system would stretch
  // them blurred; one that makes no window of its own (a console program, the payload) has
  // nothing for the system to scale and claims nothing.
  const char* dpiAware;
  const char* dpiAwareness;
};

constexpr const char* kPerMonitor = "true/pm";                          // 8.1 on; 7 and 8: system DPI
constexpr const char* kPerMonitorV2 = "PerMonitorV2, PerMonitor";      // 10 1703 on; 1607: the first

const Program kPrograms[] = {
    {"Quorlane.exe", u"Преобразование текстов для плейера", "asInvoker", true, kPerMonitor, kPerMonitorV2},
    {"Tamberly.exe", u"Установка и удаление Quorlane", "requireAdministrator", true, kPerMonitor, kPerMonitorV2},
    {"ARXIV.EXE", u"Распаковка файлов Quorlane", "asInvoker", false, nullptr, nullptr},
    {"quorlane-cli.exe", u"Преобразование текстов для плейера из командной строки", "asInvoker", false, nullptr,
     nullptr},
};

const char* const kArchitectures[] = {"win32", "win64"};

std::string PathOf(const std::string& architecture, const char* file) {
  return std::string(DIST_ROOT) + "/" + architecture + "/" + file;
}

// The manifest that Windows reads for the process: resource type RT_MANIFEST, id 1.
std::optional<std::string> ManifestOf(const std::string& architecture, const char* file) {
  return pe::File(PathOf(architecture, file)).Resource(24, 1);
}

std::u16string Wide(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

class Release : public ::testing::TestWithParam<std::string> {};

TEST_P(Release, EveryProgramSaysWhoMadeItAndWhichVersion) {
  const std::string quad = std::to_string(VERSION_MAJOR) + "." + std::to_string(VERSION_MINOR) + "." +
                           std::to_string(VERSION_PATCH) + ".0";
  for (const Program& program : kPrograms) {
    SCOPED_TRACE(program.file);
    const pe::File file(PathOf(GetParam(), program.file));
    EXPECT_EQ(file.Machine(), GetParam() == "win32" ? 0x14C : 0x8664);  // i386, x86-64
    const pe::VersionInfo info = file.Version();
    EXPECT_EQ(info.fileVersionMS, uint32_t{VERSION_MAJOR} << 16 | VERSION_MINOR);
    EXPECT_EQ(info.fileVersionLS, uint32_t{VERSION_PATCH} << 16);
    EXPECT_EQ(info.productVersionMS, info.fileVersionMS);
    EXPECT_EQ(info.productVersionLS, info.fileVersionLS);
    EXPECT_EQ(info.translations, (std::vector<std::pair<uint16_t, uint16_t>>{{0x0419, 1251}}));
    ASSERT_EQ(info.strings.size(), 1u);
    ASSERT_EQ(info.strings.count(u"041904E3"), 1u);
    auto values = info.strings.at(u"041904E3");
    EXPECT_TRUE(values[u"CompanyName"] == u"Zembrook");
    EXPECT_TRUE(values[u"ProductName"] == u"Quorlane");
    EXPECT_TRUE(values[u"FileDescription"] == program.description);
    EXPECT_TRUE(values[u"OriginalFilename"] == Wide(program.file));
    EXPECT_TRUE(values[u"FileVersion"] == Wide(quad));
    EXPECT_TRUE(values[u"ProductVersion"] == Wide(quad));
    // The header says the same.
    EXPECT_EQ(file.MajorImageVersion(), VERSION_MAJOR);
    EXPECT_EQ(file.MinorImageVersion(), VERSION_MINOR);
  }
}

TEST_P(Release, EveryProgramAsksForTheRightsItNeeds) {
  const std::regex level("<requestedExecutionLevel\\s+level=\"([A-Za-z]+)\"\\s+uiAccess=\"false\"\\s*/>");
  for (const Program& program : kPrograms) {
    SCOPED_TRACE(program.file);
    const std::optional<std::string> manifest = ManifestOf(GetParam(), program.file);
    ASSERT_TRUE(manifest.has_value());
    std::smatch found;
    ASSERT_TRUE(std::regex_search(*manifest, found, level)) << *manifest;
    EXPECT_EQ(found[1].str(), program.level);
    const auto count = std::distance(std::sregex_iterator(manifest->begin(), manifest->end(), level), {});
    EXPECT_EQ(count, 1) << "one level only";
    EXPECT_EQ(manifest->find("Microsoft.Windows.Common-Controls") != std::string::npos, program.commonControls);
  }
}

// The windows follow each monitor's DPI. Windows 10 from 1607 reads dpiAwareness, in its own
// namespace, and takes the first value it knows; older systems read only dpiAware, in the 2005
// namespace. Each is said once, or the system may take another.
TEST_P(Release, EveryProgramDeclaresHowItMeetsTheScreensDpi) {
  const struct {
    const char* element;
    const char* space;
    const char* Program::*value;
  } settings[] = {
      {"dpiAware", "http://schemas.microsoft.com/SMI/2005/WindowsSettings", &Program::dpiAware},
      {"dpiAwareness", "http://schemas.microsoft.com/SMI/2016/WindowsSettings", &Program::dpiAwareness},
  };
  for (const Program& program : kPrograms) {
    SCOPED_TRACE(program.file);
    const std::optional<std::string> manifest = ManifestOf(GetParam(), program.file);
    ASSERT_TRUE(manifest.has_value());
    for (const auto& setting : settings) {
      SCOPED_TRACE(setting.element);
      const std::string element = setting.element;
      const std::regex declaration("<" + element + "(\\s[^>]*)?>\\s*([^<]*?)\\s*</" + element + ">");
      const auto count = std::distance(std::sregex_iterator(manifest->begin(), manifest->end(), declaration), {});
      const char* expected = program.*setting.value;
      ASSERT_EQ(count, expected ? 1 : 0) << *manifest;
      if (!expected) continue;
      std::smatch found;
      ASSERT_TRUE(std::regex_search(*manifest, found, declaration));
      EXPECT_EQ(found[2].str(), expected);
      EXPECT_EQ(found[1].str(), std::string(" xmlns=\"") + setting.space + "\"") << "the element's own namespace";
    }
  }
}

// Windows 7 lacks the functions that tell a monitor's or a window's DPI: a program that imported
// one would not start there. They are looked up when the program runs.
TEST_P(Release, NoProgramImportsTheDpiFunctionsThatWindows7Lacks) {
  const char* const lacking[] = {
      "GetDpiForWindow",           "GetDpiForSystem",
      "AdjustWindowRectExForDpi",  "SystemParametersInfoForDpi",
      "EnableNonClientDpiScaling", "GetSystemMetricsForDpi",
      "SetProcessDpiAwarenessContext", "SetThreadDpiAwarenessContext",
      "GetThreadDpiAwarenessContext",  "GetDpiForMonitor",
      "SetProcessDpiAwareness",
  };
  for (const Program& program : kPrograms) {
    SCOPED_TRACE(program.file);
    const auto imports = pe::File(PathOf(GetParam(), program.file)).ImportedFunctions();
    bool kernel = false;
    for (const auto& [dll, functions] : imports) {
      EXPECT_NE(Lower(dll), "shcore.dll");  // Windows 8.1 on
      for (const std::string& function : functions)
        EXPECT_EQ(std::find(std::begin(lacking), std::end(lacking), function), std::end(lacking))
            << dll << " " << function;
      if (Lower(dll) == "kernel32.dll")
        kernel = std::find(functions.begin(), functions.end(), "GetProcAddress") != functions.end();
    }
    EXPECT_TRUE(kernel) << "the import table read whole: kernel32's GetProcAddress among the names";
  }
}

// Stripped, and all that the release promises in size.
TEST_P(Release, ProgramsAreStripped) {
  for (const Program& program : kPrograms) {
    SCOPED_TRACE(program.file);
    const pe::File file(PathOf(GetParam(), program.file));
    EXPECT_FALSE(file.HasSymbols());
    for (const std::string& section : file.SectionNames()) EXPECT_NE(section.rfind(".debug", 0), 0u) << section;
  }
}

INSTANTIATE_TEST_SUITE_P(Dist, Release, ::testing::Values(std::string("win32"), std::string("win64")));

TEST(Release, SizesOfTheRelease) {
  const auto size = [](const char* file) { return std::filesystem::file_size(PathOf("win32", file)); };
  EXPECT_LE(size("Tamberly.exe"), 1280u * 1024u);  // its payload included
  // The converter reads a text in any of six encodings, finds which by itself and joins wrapped
  // lines, reads books (the XML reader, the FB2 and EPUB readers and zlib's inflate) and keeps a
  // replaced target's rights; the bound leaves room beyond that, as the installer's does.
  EXPECT_LE(size("Quorlane.exe"), 704u * 1024u);
}

// An installer runs elevated, often from a Downloads folder: it may import only DLLs that Windows
// takes from System32 whatever lies beside the program (the KnownDLLs), and comctl32, which the
// manifest binds to the side-by-side version 6.
TEST(Release, TheInstallerImportsOnlyKnownDlls) {
  const std::vector<std::string> allowed = {"kernel32.dll", "user32.dll",  "gdi32.dll",    "advapi32.dll",
                                            "shell32.dll",  "ole32.dll",   "oleaut32.dll", "comdlg32.dll",
                                            "shlwapi.dll",  "msvcrt.dll",  "comctl32.dll"};
  for (const char* architecture : kArchitectures) {
    SCOPED_TRACE(architecture);
    const std::vector<std::string> imports = pe::File(PathOf(architecture, "Tamberly.exe")).Imports();
    EXPECT_FALSE(imports.empty());
    for (const std::string& dll : imports)
      EXPECT_NE(std::find(allowed.begin(), allowed.end(), Lower(dll)), allowed.end()) << dll;
    const auto kernel = [](const std::string& dll) { return Lower(dll) == "kernel32.dll"; };
    EXPECT_NE(std::find_if(imports.begin(), imports.end(), kernel), imports.end());
  }
}

}  // namespace
