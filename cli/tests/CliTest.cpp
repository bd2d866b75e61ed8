// quorlane-cli run as a user runs it: files, pipes, exit codes and messages. The same tests run
// the Windows build under Wine. Expected records come from the byte-at-a-time reference
// (tests/support) or are worked out by hand, never from the engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "archive/Zip.h"
#include "tests/support/FileBytes.h"
#include "tests/support/Reference.h"
#include "tests/support/ReferenceHyphenation.h"

#ifdef _WIN32
#include <windows.h>

#include "tests/driver/Driver.h"
#include "win32/Handles.h"
#include "win32/Text.h"
#else
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

namespace fs = std::filesystem;

namespace {

struct Result {
  int code = -1;
  std::string out, err;
};

std::string Slurp(const fs::path& path) { return testsupport::ReadBytes(path); }

void Spill(const fs::path& path, const std::string& data) {
  std::ofstream f(path, std::ios::binary);
  f.write(data.data(), static_cast<std::streamsize>(data.size()));
}

std::string U8(const fs::path& p) {
  const std::u8string name = p.u8string();
  return std::string(name.begin(), name.end());
}
fs::path PathOf(const std::string& utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }

// Where standard input comes from and where the outputs go; empty means files of the fixture.
struct Streams {
  Streams(std::string in = "", std::string out = "", std::string err = "")
      : input(std::move(in)), outPath(std::move(out)), errPath(std::move(err)) {}
  std::string input;    // the text of standard input, unless inPath names a file
  std::string outPath;
  std::string errPath;
  std::string inPath;   // standard input read from this file
  bool appendOut = false;  // standard output appended to outPath, which keeps its bytes
};

#ifdef _WIN32
std::string FromBuild(std::string path) {  // the build gives Unix paths: Wine's Z: drive is the Unix root
  if (!path.empty() && path[0] == '/') {
    std::replace(path.begin(), path.end(), '/', '\\');
    path = "Z:" + path;
  }
  return path;
}

std::string Program() { return FromBuild(QUORLANE_CLI); }

int Spawn(const std::vector<std::string>& args, const fs::path& in, const fs::path& out,
          const fs::path& err, bool appendOut) {
  std::vector<std::wstring> arguments;
  for (const std::string& a : args) arguments.push_back(win::Wide(a));
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  auto open = [&](const fs::path& path, DWORD access, DWORD disposition) {
    return win::File(CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, disposition, 0,
                                 nullptr));
  };
  win::File input = open(in, GENERIC_READ, OPEN_EXISTING);
  win::File output = appendOut ? open(out, FILE_APPEND_DATA, OPEN_EXISTING) : open(out, GENERIC_WRITE, CREATE_ALWAYS);
  win::File errors = open(err, GENERIC_WRITE, CREATE_ALWAYS);
  win::Kernel process(
      uidriver::StartConsole(win::Wide(Program()), arguments, L"", input.Get(), output.Get(), errors.Get()));
  const DWORD startError = process ? 0 : GetLastError();
  input.Reset();
  output.Reset();
  errors.Reset();
  if (!process) {
    ADD_FAILURE() << "quorlane-cli did not start: " << win::ErrorText(startError);
    return -1;
  }
  WaitForSingleObject(process.Get(), INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process.Get(), &code);
  return static_cast<int>(code);
}
#else
std::string FromBuild(std::string path) { return path; }

int Spawn(const std::vector<std::string>& args, const fs::path& in, const fs::path& out,
          const fs::path& err, bool appendOut) {
  std::vector<char*> argv{const_cast<char*>(QUORLANE_CLI)};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), appendOut ? O_WRONLY | O_APPEND : O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid;
  int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
#endif

// Each test gets a fresh folder with a Cyrillic name and a blank in it.
class Cli : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::temp_directory_path() /
           PathOf(std::string("quorlane-cli тест ") + info->name() + "-" +
                      std::to_string(std::random_device{}()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  fs::path At(const std::string& name) const { return dir_ / PathOf(name); }
  std::string Path(const std::string& name) const { return U8(At(name)); }
  std::string Put(const std::string& name, const std::string& data) const {
    Spill(At(name), data);
    return Path(name);
  }
  std::vector<std::string> Listing() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(U8(e.path().filename()));
    std::sort(names.begin(), names.end());
    return names;
  }

  Result Run(const std::vector<std::string>& args, const Streams& s = {}) const {
    fs::path in = dir_ / "stdin.bin", out = dir_ / "stdout.bin", err = dir_ / "stderr.bin";
    Spill(in, s.input);
    Result r;
    r.code = Spawn(args, s.inPath.empty() ? in : PathOf(s.inPath), s.outPath.empty() ? out : PathOf(s.outPath),
                   s.errPath.empty() ? err : PathOf(s.errPath), s.appendOut);
    if (s.outPath.empty()) r.out = Slurp(out);
    if (s.errPath.empty()) r.err = Slurp(err);
    fs::remove(in);
    fs::remove(out);
    fs::remove(err);
    return r;
  }

  fs::path dir_;
};


::testing::AssertionResult Mentions(const std::string& text, const std::string& part) {
  if (text.find(part) != std::string::npos) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "\"" << text << "\" does not mention \"" << part << "\"";
}

TEST_F(Cli, BatchWritesBesideEachSourceItsRecords) {
  std::vector<std::string> sources = {
      "",
      "ab\r\n\r\ncdefg\r\n",
      "ab\r\n\r\ncdefg",
      "abcd\r\n",
      "abcdefghij\r\n",
      "\r\nab\r\n",
      "a\nb\r\n",
      "ab\r\r\n",
      "ab\r\n\r\n\r\n",
      "\xCF\xF0\xE8\xE2\xE5\xF2\r\n\xEC\xE8\xF0",
  };
  std::mt19937 rng(1215);
  const char alphabet[] = {'\r', '\n', '\r', '\n', 'a', ' ', '\xE0', '\x00'};
  for (int i = 0; i < 12; ++i) {
    std::string s(rng() % 3000, '\0');
    for (char& c : s) c = alphabet[rng() % sizeof alphabet];
    sources.push_back(s);
  }
  for (int32_t n : {4, 1, 26, 1000}) {
    std::vector<std::string> args = {"-n", std::to_string(n)};
    for (size_t i = 0; i < sources.size(); ++i) args.push_back(Put("текст " + std::to_string(i) + ".txt", sources[i]));
    Result r = Run(args);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    for (size_t i = 0; i < sources.size(); ++i) {
      fs::path target = At("текст " + std::to_string(i) + "_.txt");
      EXPECT_EQ(Slurp(target), testsupport::ReferenceRecords(sources[i], static_cast<size_t>(n)))
          << "source " << i << ", N " << n;
      fs::remove(target);
    }
  }
  // Without -n, N is 26; the source stays as it was.
  std::string source = Put("a.b.txt", "line\r\n");
  ASSERT_EQ(Run({source}).code, 0);
  EXPECT_EQ(Slurp(At("a.b_.txt")), "line" + std::string(22, ' '));
  EXPECT_EQ(Slurp(At("a.b.txt")), "line\r\n");
}

// The tests' sample text (tests/support/Sample.txt), worked out by hand at the default N = 26: its
// 116 bytes are three lines of 26, 68 and 16 bytes, each ended by CR LF (at offsets 26, 96 and
// 114). They become records of 26 bytes (no spaces), 78 (68 + 10 spaces) and 26 (16 + 10 spaces):
// 130 bytes in all.
TEST_F(Cli, TheSampleTextComesOutAsWorkedByHand) {
  const std::string text = Slurp(FromBuild(QUORLANE_SAMPLE));
  ASSERT_EQ(text.size(), 116u);
  ASSERT_EQ(std::count(text.begin(), text.end(), '\r'), 3);
  ASSERT_EQ(std::count(text.begin(), text.end(), '\n'), 3);
  ASSERT_EQ(text.substr(26, 2), "\r\n");
  ASSERT_EQ(text.substr(96, 2), "\r\n");
  ASSERT_EQ(text.substr(114, 2), "\r\n");
  const std::string spaces(10, ' ');
  const std::string expected =
      text.substr(0, 26) + text.substr(28, 68) + spaces + text.substr(98, 16) + spaces;
  ASSERT_EQ(expected.size(), 130u);

  Result piped = Run({"-o", "-", "-"}, {text});
  EXPECT_EQ(piped.code, 0) << piped.err;
  EXPECT_EQ(piped.out, expected);
  Result beside = Run({Put("Test1.txt", text)});
  EXPECT_EQ(beside.code, 0) << beside.err;
  EXPECT_EQ(Slurp(At("Test1_.txt")), expected);
}

TEST_F(Cli, PipesAndNamedTargetsKeepEveryByte) {
  const std::string text = "ab\r\n\r\ncd\ne\r\n\x1A\xFFz";
  // Lines "ab" and "\r\ncd\ne" (a CR LF that opens a line stays in it) padded to 4, then the
  // tail as it is.
  const std::string expected = "ab  \r\ncd\ne  \x1A\xFFz";
  ASSERT_EQ(expected, testsupport::ReferenceRecords(text, 4));

  Result piped = Run({"-n", "4", "-"}, {text});
  EXPECT_EQ(piped.code, 0) << piped.err;
  EXPECT_EQ(piped.out, expected);

  std::string source = Put("in.txt", text);
  Result toStdout = Run({"-n4", "-o", "-", source});
  EXPECT_EQ(toStdout.code, 0) << toStdout.err;
  EXPECT_EQ(toStdout.out, expected);

  Result fromStdin = Run({"-o", Path("out.rec"), "-n", "4", "-"}, {text});
  EXPECT_EQ(fromStdin.code, 0) << fromStdin.err;
  EXPECT_EQ(Slurp(At("out.rec")), expected);
  EXPECT_EQ(fromStdin.out, "");

  Result named = Run({"-n", "4", "-o", Path("Результат.rec"), source});
  EXPECT_EQ(named.code, 0) << named.err;
  EXPECT_EQ(Slurp(At("Результат.rec")), expected);

  // A device takes the output as it is, with no --force and no temporary file.
#ifdef _WIN32
  const char* nullDevice = "NUL";
#else
  const char* nullDevice = "/dev/null";
#endif
  Result null = Run({"-o", nullDevice, source});
  EXPECT_EQ(null.code, 0) << null.err;
  EXPECT_EQ(Listing(), (std::vector<std::string>{"in.txt", "out.rec", "Результат.rec"}));

  // A file whose name begins with "-" is reached after "--".
  Put("-x.txt", text);
  fs::current_path(dir_);
  Result dashed = Run({"-n", "4", "--", "-x.txt"});
  fs::current_path(dir_.parent_path());
  EXPECT_EQ(dashed.code, 0) << dashed.err;
  EXPECT_EQ(Slurp(At("-x_.txt")), expected);
}

TEST_F(Cli, UsageErrorsNameTheFaultAndTouchNothing) {
  std::string source = Put("a.txt", "ab\r\n");
  struct Case {
    std::vector<std::string> args;
    const char* mentions;
  } cases[] = {
      {{"-n", "0", source}, "\"0\""},
      {{"-n", "-3", source}, "\"-3\""},
      {{"-n", "2147483648", source}, "\"2147483648\""},
      {{"-n", "12x", source}, "\"12x\""},
      {{"-n", "-$1", source}, "\"-$1\""},
      {{"-n", "", source}, "\"\""},
      {{source, "-n"}, "-n"},
      {{"--bogus", source}, "\"--bogus\""},
      {{}, "источник"},
      {{"-o", Path("t.txt"), source, source}, "-o"},
      {{"-o", Path("t.txt"), "-o", Path("u.txt"), source}, "-o"},
      {{"-o", "", source}, "-o"},
      {{"-", "-"}, "\"-\""},
  };
  for (const Case& c : cases) {
    Result r = Run(c.args);
    EXPECT_EQ(r.code, 64) << c.mentions;
    EXPECT_TRUE(Mentions(r.err, c.mentions));
    EXPECT_TRUE(Mentions(r.err, "--help"));
  }
  EXPECT_EQ(Listing(), std::vector<std::string>{"a.txt"});
  // --replace-missing alone is no fault: it acts on books too, and a 1251 text has nothing to replace.
  Result alone = Run({"--replace-missing", "-n", "4", "-"}, {"ab\r\n"});
  EXPECT_EQ(alone.code, 0) << alone.err;
  EXPECT_EQ(alone.out, "ab  ");

  Result help = Run({"--help"});
  EXPECT_EQ(help.code, 0);
  EXPECT_TRUE(Mentions(help.out, "Использование: quorlane-cli"));
  EXPECT_TRUE(Mentions(help.out, "--from-utf8"));
  EXPECT_TRUE(Mentions(help.out, "--wrap"));
  EXPECT_TRUE(Mentions(help.out, "--hyphenate"));
  EXPECT_TRUE(Mentions(help.out, "--replace-missing"));
  EXPECT_TRUE(Mentions(help.out, "FB2"));
  EXPECT_TRUE(Mentions(help.out, "EPUB"));
  // The project's version, as CMake gives it to this test, on a line of the system's own kind.
#ifdef _WIN32
  const std::string lineEnd = "\r\n";
#else
  const std::string lineEnd = "\n";
#endif
  Result version = Run({"--version"});
  EXPECT_EQ(version.code, 0);
  EXPECT_EQ(version.out, std::string("quorlane-cli ") + QUORLANE_EXPECTED_VERSION + lineEnd);
}

// N is read as the window's box reads it: blanks or tabs in front, a sign, and decimal,
// hexadecimal ($ or 0x), octal (&) or binary (%) digits; then it must be at least 1.
TEST_F(Cli, ReadsNTheWayTheWindowDoes) {
  // Lines of 3 and 7 bytes: N = 4 pads them to 4 and 8, N = 10 to 10 and 10, N = 3 to 3 and 9,
  // N = 5 to 5 and 10.
  const std::string text = "abc\r\ndefghij\r\n";
  const std::string four = "abc defghij ", ten = "abc       defghij   ", three = "abcdefghij  ",
                    five = "abc  defghij   ";
  const std::pair<const char*, std::string> accepted[] = {
      {"4", four},      {"+4", four},      {" 4", four},    {"\t \t4", four}, {"0004", four},
      {"$A", ten},      {"$a", ten},       {"0xA", ten},    {"0X0a", ten},    {"+$A", ten},
      {"&3", three},    {"&12", ten},      {"%11", three},  {"%101", five},   {" +%1010", ten},
  };
  for (const auto& [n, expected] : accepted) {
    Result r = Run({"-n", n, "-"}, {text});
    EXPECT_EQ(r.code, 0) << "\"" << n << "\": " << r.err;
    EXPECT_EQ(r.out, expected) << "\"" << n << "\"";
  }
  // Glued to the option, as other options take their values.
  Result glued = Run({"-n$A", "-"}, {text});
  EXPECT_EQ(glued.out, ten) << glued.err;

  const char* refused[] = {"0",   "-0",  "-4",   "-$A",   "$0",    "%0",   "2147483648", "$80000000",
                           "4 ",  "4\t", "4x",   "1e3",   "0x",    "$",    "&8",         "%2",
                           "+-4", "--4", "0x-4", "$ A",   "four"};
  for (const char* n : refused) {
    Result r = Run({"-n", n, "-"}, {text});
    EXPECT_EQ(r.code, 64) << "\"" << n << "\" was taken";
    EXPECT_TRUE(Mentions(r.err, "N должно быть целым числом от 1 до 2147483647, а не \"" + std::string(n) + "\""));
    EXPECT_EQ(r.out, "");
  }
}

TEST_F(Cli, RefusesMissingSourcesExistingTargetsAndTheSourceItself) {
  const std::string text = "ab\r\ncd\r\n";
  std::string source = Put("src.txt", text);
  Put("src_.txt", "keep me");
  fs::create_directory(At("папка"));

  struct Case {
    const char* what;
    std::vector<std::string> args;
    int code;
    std::string mentions;
  } cases[] = {
      {"missing source", {Path("нет.txt")}, 66, "\"" + Path("нет.txt") + "\""},
      {"a folder as source", {Path("папка")}, 66, "\"" + Path("папка") + "\""},
      {"existing target", {source}, 73, "\"" + Path("src_.txt") + "\""},
      {"target in a missing folder", {"-o", Path("нет/out.txt"), source}, 73, "\"" + Path("нет/out.txt") + "\""},
      {"a folder as target", {"-o", Path("папка"), source}, 73, "\"" + Path("папка") + "\""},
      {"the source as target", {"--force", "-o", source, source}, 73, "\"" + source + "\""},
  };
  for (const Case& c : cases) {
    Result r = Run(c.args);
    EXPECT_EQ(r.code, c.code) << c.what;
    EXPECT_TRUE(Mentions(r.err, c.mentions)) << c.what;
  }
  EXPECT_EQ(Slurp(At("src.txt")), text);
  EXPECT_EQ(Slurp(At("src_.txt")), "keep me");
  EXPECT_EQ(Listing(), (std::vector<std::string>{"src.txt", "src_.txt", "папка"}));

  // Under another name the source is still the source.
  fs::create_hard_link(At("src.txt"), At("link.txt"));
  Result linked = Run({"--force", "-o", Path("link.txt"), source});
  EXPECT_EQ(linked.code, 73);
  EXPECT_TRUE(Mentions(linked.err, "\"" + Path("link.txt") + "\""));
  EXPECT_EQ(Slurp(At("src.txt")), text);

  // --force replaces; a batch goes on past a failing source and ends with its code.
  Result forced = Run({"--force", "-n", "4", source, Path("нет.txt"), Put("b.txt", "x\r\n")});
  EXPECT_EQ(forced.code, 66);
  EXPECT_EQ(Slurp(At("src_.txt")), "ab  cd  ");
  EXPECT_EQ(Slurp(At("b_.txt")), "x   ");
}

// Every source of a batch is tried; the run ends with the code of the first one that failed.
TEST_F(Cli, ABatchEndsWithTheFirstFailuresCode) {
  const std::string good = Put("good.txt", "ab\r\n");
  const std::string bad = Put("bad.txt", "caf\xC3\xA9\r\n");  // é: no such letter in 1251 (65)
  const std::string missing = Path("нет.txt");                  // cannot be opened (66)
  struct Case {
    std::vector<std::string> sources;
    int code;
  } cases[] = {
      {{missing, good, bad}, 66},
      {{bad, good, missing}, 65},
      {{good, bad, missing}, 65},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--force", "--from-utf8", "-n", "4"};
    args.insert(args.end(), c.sources.begin(), c.sources.end());
    Result r = Run(args);
    EXPECT_EQ(r.code, c.code) << r.err;
    EXPECT_TRUE(Mentions(r.err, "\"" + missing + "\""));
    EXPECT_TRUE(Mentions(r.err, "\"" + bad + "\""));
    EXPECT_EQ(Slurp(At("good_.txt")), "ab  ") << "a failure stops no other source";
    EXPECT_FALSE(fs::exists(At("bad_.txt")));
  }
}

// Standard output sent into a source (appended to it, so that the bytes are still there to read)
// would read what it writes: it is refused before the source is read, under whatever name standard
// output reaches the file, and the source keeps its bytes.
TEST_F(Cli, StandardOutputSentIntoASourceIsRefusedBeforeAnythingIsRead) {
  const std::string text = "ab\r\ncd\r\n";
  const std::string source = Put("src.txt", text);
  fs::create_hard_link(At("src.txt"), At("другое имя.txt"));
  const std::string other = Put("other.txt", "xy\r\n");

  Streams named;
  named.outPath = source;
  named.appendOut = true;
  Result r = Run({"-o", "-", source}, named);
  EXPECT_EQ(r.code, 73);
  EXPECT_TRUE(Mentions(r.err, "Стандартный вывод направлен в сам источник \"" + source + "\"")) << r.err;

  Streams linked = named;
  linked.outPath = Path("другое имя.txt");
  Result throughLink = Run({"-o", "-", source}, linked);
  EXPECT_EQ(throughLink.code, 73);
  EXPECT_TRUE(Mentions(throughLink.err, "\"" + source + "\"")) << throughLink.err;

  Streams bothOnOneFile = named;
  bothOnOneFile.inPath = source;
  Result standard = Run({"-"}, bothOnOneFile);
  EXPECT_EQ(standard.code, 73);
  EXPECT_TRUE(Mentions(standard.err, "Стандартный вывод направлен в сам источник \"стандартный ввод\"")) << standard.err;

  EXPECT_EQ(Slurp(At("src.txt")), text);
  // Another file is no source of its own output: standard output takes its records as usual.
  Streams elsewhere = named;
  elsewhere.outPath = other;
  Result fine = Run({"-n", "4", "-o", "-", source}, elsewhere);
  EXPECT_EQ(fine.code, 0) << fine.err;
  EXPECT_EQ(Slurp(At("other.txt")), "xy\r\nab  cd  ");
  EXPECT_EQ(Listing(), (std::vector<std::string>{"other.txt", "src.txt", "другое имя.txt"}));
}

TEST_F(Cli, FromUtf8CountsPlayerCharactersAndRefusesWhatDoesNotFit) {
  // "Привет" / "мир" / "Ёлка №5 — «да»", with a byte order mark, padded to 8 player characters.
  std::string utf8 = "\xEF\xBB\xBF"
                     "Привет\r\nмир\r\nЁлка №5 — «да»\r\n";
  std::string source = Put("utf8.txt", utf8);
  Result r = Run({"-n", "8", "--from-utf8", source});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(Slurp(At("utf8_.txt")),
            "\xCF\xF0\xE8\xE2\xE5\xF2  "
            "\xEC\xE8\xF0     "
            "\xA8\xEB\xEA\xE0 \xB9\x35 \x97 \xAB\xE4\xE0\xBB  ");

  // A character 1251 lacks: exit 65, the file, the offset and the character named; an existing
  // target is left as it was, and no temporary file stays behind.
  std::string bad = Put("bad.txt", "Привет\r\ncafé\r\n");
  Put("bad_.txt", "keep me");
  Result refused = Run({"--force", "--from-utf8", bad});
  EXPECT_EQ(refused.code, 65);
  EXPECT_TRUE(Mentions(refused.err, "\"" + bad + "\""));
  EXPECT_TRUE(Mentions(refused.err, "смещение 17"));
  EXPECT_TRUE(Mentions(refused.err, "U+00E9 «é»"));
  EXPECT_EQ(Slurp(At("bad_.txt")), "keep me");

  Result invalid = Run({"--from-utf8", "-"}, {"ok\r\n\xC3("});
  EXPECT_EQ(invalid.code, 65);
  EXPECT_TRUE(Mentions(invalid.err, "смещение 4"));
  EXPECT_TRUE(Mentions(invalid.err, "C3 28"));
  EXPECT_EQ(Listing(), (std::vector<std::string>{"bad.txt", "bad_.txt", "utf8.txt", "utf8_.txt"}));
}

TEST_F(Cli, LoneLfEndsLinesOnlyWhenAsked) {
  const std::string unix = "ab\n\ncd\nef";
  Result asked = Run({"-n", "4", "--lf", "-"}, {unix});
  EXPECT_EQ(asked.code, 0) << asked.err;
  EXPECT_EQ(asked.out, "ab      cd  ef");
  Result plain = Run({"-n", "4", "-"}, {unix});
  EXPECT_EQ(plain.out, unix);
  Result both = Run({"-n", "4", "--lf", "--from-utf8", "-"}, {"Ёж\n\nда"});
  EXPECT_EQ(both.out, "\xA8\xE6      \xE4\xE0");
}

size_t Occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// Word wrap, cases worked by hand from the rule, then random texts against the reference.
TEST_F(Cli, WrapCutsLinesIntoRowsAtSpaces) {
  struct Case {
    const char* what;
    int32_t n;
    std::string source, expected;
  } cases[] = {
      {"a break drops its space", 4, "ab cdef\r\n", "ab  cdef"},
      {"a rest left empty is no row", 4, "abcd \r\n", "abcd"},
      {"two rows, both padded", 4, "abc def\r\n", "abc def "},
      {"the tail's last row is not padded", 4, "ab cdef gh", "ab  cdefgh"},
      {"leading spaces", 3, "   abc\r\n", "   abc"},
      {"a space at exactly N", 4, "abcd efgh\r\n", "abcdefgh"},
      {"no space: a word cut", 4, "abcdefghij\r\n", "abcdefghij  "},
      {"a CR LF at a line's start stays", 4, "\r\nab cd\r\n", "\r\nabcd  "},
      {"lone CR and LF are letters", 3, "a\rb c\nd\r\n", "a\rbc\nd"},
      {"a tab does not break", 4, "ab\tcdef\r\n", "ab\tcdef "},
      {"N = 1", 1, "a  b\r\na b", "a bab"},
  };
  for (const Case& c : cases) {
    Result r = Run({"--wrap", "-n", std::to_string(c.n), "-"}, {c.source});
    EXPECT_EQ(r.code, 0) << c.what << ": " << r.err;
    EXPECT_EQ(r.out, c.expected) << c.what;
  }

  std::mt19937 rng(1216);
  const char alphabet[] = {'\r', '\n', 'a', 'b', ' ', ' ', ' ', '\xE0'};
  std::vector<std::string> sources;
  for (int i = 0; i < 8; ++i) {
    std::string s(rng() % 3000, '\0');
    for (char& c : s) c = alphabet[rng() % sizeof alphabet];
    sources.push_back(s);
  }
  for (int32_t n : {1, 4, 26}) {
    std::vector<std::string> args = {"--wrap", "-n", std::to_string(n)};
    for (size_t i = 0; i < sources.size(); ++i) args.push_back(Put("текст " + std::to_string(i) + ".txt", sources[i]));
    Result r = Run(args);
    ASSERT_EQ(r.code, 0) << r.err;
    for (size_t i = 0; i < sources.size(); ++i) {
      fs::path target = At("текст " + std::to_string(i) + "_.txt");
      EXPECT_EQ(Slurp(target), testsupport::ReferenceWrappedRecords(sources[i], static_cast<size_t>(n)))
          << "source " << i << ", N " << n;
      fs::remove(target);
    }
  }

  // Rows count player characters: "Ёж да" is five of them, cut at its space into two rows of 2.
  Result utf8 = Run({"--wrap", "--from-utf8", "-n", "2", "-"}, {"Ёж да\r\n"});
  EXPECT_EQ(utf8.out, "\xA8\xE6\xE4\xE0");
  // A lone LF ends a line first, then the line is wrapped.
  Result lf = Run({"--wrap", "--lf", "-n", "4", "-"}, {"ab cdef\nx"});
  EXPECT_EQ(lf.out, "ab  cdefx");
}

// Hyphenation implies word wrap: cases worked by hand (· a space), then Russian texts against the
// reference, from 1251 and from UTF-8.
TEST_F(Cli, HyphenateBreaksRussianWordsAndImpliesWrap) {
  using testsupport::Notes1251;
  struct Case {
    int32_t n;
    const char* source;
    const char* expected;
  } cases[] = {
      {8, "переносить", "перено-·сить····"},
      {8, "кто-нибудь там", "кто-····нибудь··там·····"},
      {5, "переопределение", "пере-опре-деле-ние··"},
      {4, "abcd ef", "abcdef··"},  // no Russian word: word wrap
  };
  for (const Case& c : cases) {
    Result r = Run({"--hyphenate", "-n", std::to_string(c.n), "-"}, {Notes1251(c.source) + "\r\n"});
    EXPECT_EQ(r.code, 0) << c.source << ": " << r.err;
    EXPECT_EQ(r.out, Notes1251(c.expected)) << c.source;
  }
  const std::string text = testsupport::RussianText(60000, 36);
  for (int32_t n : {3, 16, 26}) {
    Result r = Run({"--hyphenate", "-n", std::to_string(n), "-"}, {text});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, testsupport::ReferenceHyphenatedRecords(text, static_cast<size_t>(n), testsupport::RuHyphen()))
        << "N " << n;
  }
  // From UTF-8: "Ёлка" is four player characters, its Ё read as е.
  Result utf8 = Run({"--hyphenate", "--from-utf8", "-n", "3", "-"}, {"Ёлка\r\n"});
  EXPECT_EQ(utf8.out, Notes1251("Ёл-ка·"));
}

TEST_F(Cli, ReplaceMissingReplacesAndTellsHowMany) {
  // Worked by hand: é e, ﬁ fi, the stress mark and a zero-width space dropped, the minus "-", a
  // CJK character "?", an en space a space; the mark at the start goes uncounted.
  struct Case {
    const char* what;
    std::string utf8, cp1251;
    int replaced;
  } cases[] = {
      {"é", "caf\xC3\xA9", "cafe", 1},
      {"ﬁ", "\xEF\xAC\x81ne", "fine", 1},
      {"a stress mark", "\xD0\xB7\xD0\xB0\xCC\x81\xD0\xBC\xD0\xBE\xD0\xBA", "\xE7\xE0\xEC\xEE\xEA", 1},
      {"a minus", "5\xE2\x88\x92" "3", "5-3", 1},
      {"a CJK character", "\xE6\xBC\xA2", "?", 1},
      {"a zero-width space", "a\xE2\x80\x8B" "b", "ab", 1},
      {"an en space", "a\xE2\x80\x82" "b", "a b", 1},
      {"the mark at the start and one inside", "\xEF\xBB\xBF" "a\xEF\xBB\xBF" "b", "ab", 1},
      {"nothing missing", "\xD0\x81", "\xA8", 0},
  };
  for (const Case& c : cases) {
    Result r = Run({"--from-utf8", "--replace-missing", "-n", "100", "-"}, {c.utf8});
    EXPECT_EQ(r.code, 0) << c.what << ": " << r.err;
    EXPECT_EQ(r.out, c.cp1251) << c.what;
    if (c.replaced == 0) {
      EXPECT_EQ(r.err, "") << c.what;
    } else {
      EXPECT_TRUE(Mentions(r.err, "\"стандартный ввод\": заменено символов, которых нет в кодировке Windows-1251: " +
                                      std::to_string(c.replaced)))
          << c.what;
      EXPECT_EQ(Occurrences(r.err, "заменено"), 1u) << c.what;
    }
  }

  // A batch: one line for each source that had replacements, naming it; with word wrap too.
  std::string first = Put("один.txt", "\xC3\xA9t\xC3\xA9 \xE6\xBC\xA2\r\n");  // "été 漢"
  std::string plain = Put("два.txt", "ok\r\n");
  std::string third = Put("три.txt", "\xE2\x80\x8B");
  Result batch = Run({"--from-utf8", "--replace-missing", "--wrap", "-n", "3", first, plain, third});
  EXPECT_EQ(batch.code, 0) << batch.err;
  EXPECT_EQ(Slurp(At("один_.txt")), "ete?  ");
  EXPECT_EQ(Slurp(At("два_.txt")), "ok ");
  EXPECT_EQ(Slurp(At("три_.txt")), "");
  EXPECT_TRUE(Mentions(batch.err, "\"" + first + "\": заменено символов, которых нет в кодировке Windows-1251: 3"));
  EXPECT_TRUE(Mentions(batch.err, "\"" + third + "\": заменено символов, которых нет в кодировке Windows-1251: 1"));
  EXPECT_EQ(Occurrences(batch.err, "заменено"), 2u);

  // Bytes that are not UTF-8 still stop the text, and nothing is written.
  std::string bad = Put("bad.txt", "caf\xC3\xA9\r\n\xFF");
  Result invalid = Run({"--from-utf8", "--replace-missing", bad});
  EXPECT_EQ(invalid.code, 65);
  EXPECT_TRUE(Mentions(invalid.err, "FF"));
  EXPECT_EQ(Occurrences(invalid.err, "заменено"), 0u);
  EXPECT_FALSE(fs::exists(At("bad_.txt")));
}

// Books: recognised by their content, read as paragraphs, the output named without the book's
// endings; the bytes worked out by hand (1251: Я DF, н ED, М CC, ы FB, Д C4, а E0, е E5, т F2).
const char kBookProlog[] = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<FictionBook xmlns:l=\"http://www.w3.org/1999/xlink\">";

std::string Fb2Book(const std::string& body) {
  return kBookProlog + std::string("<description><title-info><author><nickname>Ян</nickname></author>"
                                   "<book-title>Мы</book-title></title-info></description><body>") +
         body + "</body><body name=\"notes\"><section id=\"n\"><p>нет</p></section></body></FictionBook>";
}

std::string EpubBook(const std::string& body, bool protectedText) {
  std::vector<zip::File> files = {
      {"mimetype", "application/epub+zip"},
      {"META-INF/container.xml",
       "<container><rootfiles><rootfile full-path=\"c.opf\" media-type=\"application/oebps-package+xml\"/>"
       "</rootfiles></container>"},
      {"c.opf", "<package><metadata><dc:title xmlns:dc=\"d\">Мы</dc:title></metadata><manifest>"
                "<item id=\"t\" href=\"t.xhtml\" media-type=\"application/xhtml+xml\"/></manifest>"
                "<spine><itemref idref=\"t\"/></spine></package>"},
      {"t.xhtml", "<html><body>" + body + "</body></html>"}};
  if (protectedText)
    files.push_back({"META-INF/encryption.xml", "<encryption><CipherReference URI=\"t.xhtml\"/></encryption>"});
  return zip::Pack(files);
}

TEST_F(Cli, BooksBecomeParagraphsBesideTheirSource) {
  // Ян, Мы, a blank row, Да with its note inline: "[нет]" (н ED, е E5, т F2).
  const std::string fb2 = Fb2Book("<p>Да<a l:href=\"#n\" type=\"note\">1</a></p>");
  const std::string expected = "\xDF\xED  \xCC\xFB      \xC4\xE0[\xED\xE5\xF2] ";
  std::string zipped = Put("Война и мир.fb2.zip", zip::Pack({{"Война и мир.fb2", fb2}}));
  std::string plain = Put("книга.xml", fb2);  // a book by its content, whatever its name
  Result r = Run({"-n", "4", zipped, plain});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(Slurp(At("Война и мир_.txt")), expected);
  EXPECT_EQ(Slurp(At("книга_.txt")), expected);

  // Standard input, an EPUB; the same with word wrap, which cuts a paragraph at its blanks.
  Result epub = Run({"-n", "4", "-"}, {EpubBook("<h1>Да</h1><p>Ян Мы</p>", false)});
  EXPECT_EQ(epub.code, 0) << epub.err;
  EXPECT_EQ(epub.out, "\xCC\xFB      \xC4\xE0      \xDF\xED \xCC\xFB   ");
  Result wrapped = Run({"-n", "2", "--wrap", "-"}, {EpubBook("<p>Ян Мы</p>", false)});
  EXPECT_EQ(wrapped.out, "\xCC\xFB  \xDF\xED\xCC\xFB");

  // A character that 1251 lacks stops the book, naming it, unless it may be replaced.
  const std::string accented = Put("é.fb2", Fb2Book("<p>caf\xC3\xA9</p>"));
  Result stopped = Run({"-n", "4", accented});
  EXPECT_EQ(stopped.code, 65);
  EXPECT_TRUE(Mentions(stopped.err, "U+00E9"));
  EXPECT_FALSE(fs::exists(At("é_.txt")));
  Result replaced = Run({"-n", "4", "--replace-missing", accented});
  EXPECT_EQ(replaced.code, 0) << replaced.err;
  EXPECT_EQ(Slurp(At("é_.txt")), "\xDF\xED  \xCC\xFB      cafe");
  EXPECT_TRUE(Mentions(replaced.err, "заменено символов, которых нет в кодировке Windows-1251: 1"));
}

TEST_F(Cli, BadBooksAreRefusedAndTheOldOutputStays) {
  const std::string good = Fb2Book("<p>Да</p>\n<p>Мы</p>");
  std::string spoilt = zip::Pack({{"b.fb2", good}});
  spoilt[30 + 5 + 10] ^= 1;  // a byte of the book's data, past its local header and name
  struct Case {
    const char* what;
    std::string name, bytes, mentions;
  } cases[] = {
      {"an unfinished download", "a.fb2", good.substr(0, good.size() - 40), "строка"},
      {"an entity it does not know", "b.fb2", Fb2Book("<p>&nbsp;</p>"), "&nbsp;"},
      {"a zip entry that fails its CRC", "c.fb2.zip", spoilt, "«b.fb2»"},
      {"a protected EPUB", "d.epub", EpubBook("<p>Да</p>", true), "защищена"},
  };
  for (const Case& c : cases) {
    const std::string source = Put(c.name, c.bytes);
    const fs::path target = At(std::string(1, c.name[0]) + "_.txt");
    Spill(target, "old");
    Result r = Run({"--force", source});
    EXPECT_EQ(r.code, 65) << c.what;
    EXPECT_TRUE(Mentions(r.err, c.mentions)) << c.what;
    EXPECT_TRUE(Mentions(r.err, c.name)) << c.what;
    EXPECT_EQ(Slurp(target), "old") << c.what;
    Result piped = Run({"-"}, {c.bytes});
    EXPECT_EQ(piped.code, 65) << c.what;
    EXPECT_EQ(piped.out, "") << c.what;
  }
  EXPECT_EQ(Listing().size(), 8u);  // the books and their old outputs, no temporary file
}

#ifndef _WIN32
TEST_F(Cli, ReadAndWriteFailuresLoseNothing) {
  Put("mem_.txt", "keep me");
  // Reading this file fails at once, after the temporary output has been made.
  Result unreadable = Run({"--force", "-o", Path("mem_.txt"), "/proc/self/mem"});
  EXPECT_EQ(unreadable.code, 74);
  EXPECT_TRUE(Mentions(unreadable.err, "\"/proc/self/mem\""));
  EXPECT_EQ(Slurp(At("mem_.txt")), "keep me");
  EXPECT_EQ(Listing(), std::vector<std::string>{"mem_.txt"});

  std::string source = Put("src.txt", std::string(100000, 'x') + "\r\n");
  Result full = Run({"-o", "-", source}, {"", "/dev/full", ""});
  EXPECT_EQ(full.code, 74);
  EXPECT_TRUE(Mentions(full.err, "стандартный вывод"));

}

// The output takes the name it is given: a link of that name is replaced by the file, and what the
// link pointed at (some other file, perhaps nobody's business) keeps its bytes.
TEST_F(Cli, ALinkAtTheOutputsNameIsReplacedNotWrittenThrough) {
  Put("real.txt", "old");
  fs::create_symlink(At("real.txt"), At("link.txt"));
  Result linked = Run({"--force", "-n", "3", "-o", Path("link.txt"), Put("s.txt", "ab\r\n")});
  EXPECT_EQ(linked.code, 0) << linked.err;
  EXPECT_FALSE(fs::is_symlink(At("link.txt")));
  EXPECT_EQ(Slurp(At("link.txt")), "ab ");
  EXPECT_EQ(Slurp(At("real.txt")), "old");
}

// A replaced file keeps who may read and write it: a private file stays private, whatever the
// umask; and, run as root, its owner and group.
TEST_F(Cli, AReplacedFileKeepsItsModeAndOwner) {
  const struct {
    mode_t mode;
  } cases[] = {{0600}, {0640}, {0755}, {0444}};
  const mode_t mask = umask(022);
  umask(mask);
  for (const auto& c : cases) {
    const std::string target = Put("out.txt", "keep me");
    ASSERT_EQ(chmod(target.c_str(), c.mode), 0);
    const bool root = geteuid() == 0;
    if (root) {
      ASSERT_EQ(chown(target.c_str(), 12345, 23456), 0);
    }
    Result r = Run({"--force", "-n", "3", "-o", target, Put("s.txt", "ab\r\n")});
    EXPECT_EQ(r.code, 0) << r.err;
    struct stat st;
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.mode) << std::oct << c.mode;
    if (root) {
      EXPECT_EQ(st.st_uid, 12345u);
      EXPECT_EQ(st.st_gid, 23456u);
    }
    EXPECT_EQ(Slurp(At("out.txt")), "ab ");
    fs::remove(At("out.txt"));
    fs::remove(At("s.txt"));
  }
  // A new file gets the usual mode.
  Result fresh = Run({"-n", "3", "-o", Path("new.txt"), Put("s.txt", "ab\r\n")});
  EXPECT_EQ(fresh.code, 0) << fresh.err;
  struct stat st;
  ASSERT_EQ(stat(At("new.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
}

TEST_F(Cli, AnInterruptedRunLeavesNoTemporaryFile) {
  // Standard input is a pipe that never ends, so the run is caught in the middle.
  fs::path fifo = At("pipe");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  int writer = open(fifo.c_str(), O_RDWR);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(write(writer, "ab\r\n", 4), 4);
  Put("out.txt", "keep me");
  std::string target = Path("out.txt");
  const char* argv[] = {QUORLANE_CLI, "--force", "-o", target.c_str(), "-", nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, fifo.c_str(), O_RDONLY, 0);
  pid_t pid;
  ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, const_cast<char**>(argv), environ), 0);
  posix_spawn_file_actions_destroy(&actions);

  bool started = false;
  for (int i = 0; i < 500 && !started; ++i) {
    for (const std::string& name : Listing()) started |= name.rfind(".out.txt.", 0) == 0;
    if (!started) usleep(10000);
  }
  EXPECT_TRUE(started) << "no temporary file appeared";
  kill(pid, SIGINT);
  int status = 0;
  waitpid(pid, &status, 0);
  close(writer);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT);
  EXPECT_EQ(Listing(), (std::vector<std::string>{"out.txt", "pipe"}));
  EXPECT_EQ(Slurp(At("out.txt")), "keep me");
}

// Standard input is a pipe whose writer puts the text in pieces, at its own pace.
TEST_F(Cli, APipeIsReadToItsEndAndAFailureDoesNotWaitForIt) {
  struct Case {
    const char* what;
    std::vector<std::string> pieces;
    bool closed;  // the writer ends the text, or stays and says nothing more
    int code;
    std::string out;  // when it succeeds
  } cases[] = {
      {"pieces, then the end", {"ab\r\n", "\r\nc", "d\r\n", std::string(70001, 'e') + "\r\nf"}, true, 0,
       "ab  \r\ncd" + std::string(70001, 'e') + "   f"},
      {"bad UTF-8, and the writer stays", {"ab\r\n", "\xC3(\r\n"}, false, 65, ""},
  };
  for (const Case& c : cases) {
    fs::path fifo = At("pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    int writer = open(fifo.c_str(), O_RDWR | O_CLOEXEC);  // opens at once; the program must not hold it
    ASSERT_GE(writer, 0);
    fs::path out = At("out.bin"), err = At("err.bin");
    const char* argv[] = {QUORLANE_CLI, "--from-utf8", "-n", "4", "-", nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, fifo.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid;
    ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, const_cast<char**>(argv), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    bool ended = false;
    for (const std::string& piece : c.pieces) {
      ASSERT_EQ(write(writer, piece.data(), piece.size()), static_cast<ssize_t>(piece.size()));
      for (int i = 0; i < 5 && !ended; ++i) {  // a moment for the reader to take it
        ended = waitpid(pid, &status, WNOHANG) == pid;
        usleep(2000);
      }
    }
    if (c.closed) close(writer);
    for (int i = 0; i < 3000 && !ended; ++i) {
      ended = waitpid(pid, &status, WNOHANG) == pid;
      if (!ended) usleep(10000);
    }
    if (!ended) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
    }
    if (!c.closed) close(writer);
    EXPECT_TRUE(ended) << c.what << ": the program was still waiting for its pipe";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.code) << c.what << ": " << Slurp(err);
    if (c.code == 0)
      EXPECT_EQ(Slurp(out), c.out) << c.what;
    else
      EXPECT_TRUE(Mentions(Slurp(err), "стандартный ввод")) << c.what;
    fs::remove(fifo);
    fs::remove(out);
    fs::remove(err);
  }
}

TEST_F(Cli, ShowsProgressOnATerminalForLargeSources) {
  fs::path big = At("big.txt");
  { std::ofstream(big, std::ios::binary); }
  fs::resize_file(big, 64u << 20);  // one line of zeros, no line end
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  std::string terminal = ptsname(master);

  // The bar is read while the program runs, so the terminal never fills up.
  std::string shown;
  std::thread reader([&] {
    char buffer[4096];
    for (;;) {
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, 20000) <= 0) break;
      ssize_t n = read(master, buffer, sizeof buffer);
      if (n <= 0) break;
      shown.append(buffer, static_cast<size_t>(n));
      if (shown.find("100%") != std::string::npos && shown.back() == '\n') break;
    }
  });
  Result r = Run({"-o", "/dev/null", U8(big)}, {"", "", terminal});
  reader.join();
  close(master);
  EXPECT_EQ(r.code, 0);
  EXPECT_GE(std::count(shown.begin(), shown.end(), '\r'), 32);  // redrawn at every step
  EXPECT_TRUE(Mentions(shown, "[########################################] 100%"));

  // Not on a terminal: nothing.
  Result quiet = Run({"-o", "/dev/null", U8(big)});
  EXPECT_EQ(quiet.code, 0);
  EXPECT_EQ(quiet.err, "");
}
#endif

#ifdef _WIN32
// Standard input is a pipe that the test fills at its own pace, so the run is seen in the middle:
// the output goes to a temporary file beside the target, and the target is replaced only when the
// run has succeeded; either way no temporary file stays behind. A run that fails ends at once,
// even while its pipe stays open with nothing more in it.
TEST_F(Cli, ReplacesAnExistingOutputOnlyAtTheEnd) {
  struct Case {
    const char* what;
    std::string rest;
    bool ends;  // the writer closes the pipe before the run is waited for
    int code;
    std::string target;
  } cases[] = {
      {"a run that succeeds", "cd\r\n", true, 0, "ab  cd  "},
      {"a run that fails half-way", "\xC3(\r\n", true, 65, "keep me"},  // not UTF-8
      {"a run that fails while its pipe stays open", "\xC3(\r\n", false, 65, "keep me"},
  };
  for (const Case& c : cases) {
    Put("out.txt", "keep me");
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, &inherit, 0));
    win::Kernel reading(readEnd), writing(writeEnd);
    // The program must not inherit the writing end, or its pipe would never end.
    ASSERT_TRUE(SetHandleInformation(writeEnd, HANDLE_FLAG_INHERIT, 0));
    win::File err(CreateFileW(At("err.txt").c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              &inherit, CREATE_ALWAYS, 0, nullptr));
    win::Kernel process(uidriver::StartConsole(
        win::Wide(Program()), {L"--force", L"--from-utf8", L"-n", L"4", L"-o", win::Wide(Path("out.txt")), L"-"}, L"",
        readEnd, err.Get(), err.Get()));
    ASSERT_TRUE(process);
    reading.Reset();
    DWORD put = 0;
    ASSERT_TRUE(WriteFile(writeEnd, "ab\r\n", 4, &put, nullptr));

    bool pending = false;
    for (int i = 0; i < 3000 && !pending; ++i) {
      for (const std::string& name : Listing())
        pending |= name.rfind("~Quorlane-", 0) == 0 && name.compare(name.size() - 4, 4, ".tmp") == 0;
      if (!pending) Sleep(10);
    }
    EXPECT_TRUE(pending) << c.what << ": no temporary file appeared";
    EXPECT_EQ(Slurp(At("out.txt")), "keep me") << c.what << ": replaced before the end";

    ASSERT_TRUE(WriteFile(writeEnd, c.rest.data(), static_cast<DWORD>(c.rest.size()), &put, nullptr));
    if (c.ends) writing.Reset();  // the end of the text
    DWORD waited = WaitForSingleObject(process.Get(), 60000);
    if (waited != WAIT_OBJECT_0) TerminateProcess(process.Get(), 99);
    writing.Reset();
    ASSERT_EQ(waited, WAIT_OBJECT_0) << c.what;
    DWORD code = 0;
    GetExitCodeProcess(process.Get(), &code);
    err.Reset();
    EXPECT_EQ(static_cast<int>(code), c.code) << c.what << ": " << Slurp(At("err.txt"));
    EXPECT_EQ(Slurp(At("out.txt")), c.target) << c.what;
    fs::remove(At("err.txt"));
    EXPECT_EQ(Listing(), std::vector<std::string>{"out.txt"}) << c.what;
  }
}
#endif

// Texts in other encodings than the player's, written here byte for byte from the code pages'
// charts: "Привет" and "мир", and the same in capitals, padded to 8 player characters. 1251: П р и
// в е т = CF F0 E8 E2 E5 F2, м и р = EC E8 F0, П Р И В Е Т = CF D0 C8 C2 C5 D2.
struct Encoded {
  const char* name;     // as --from names it
  const char* display;  // as the warning names it
  std::string text, capitals;
};
const std::string kPrivetMir1251 = "\xCF\xF0\xE8\xE2\xE5\xF2  \xEC\xE8\xF0     ";
const std::string kCapitals1251 = "\xCF\xD0\xC8\xC2\xC5\xD2  \xCC\xC8\xD0     ";
std::vector<Encoded> EncodedTexts() {
  return {
      // KOI8-R: П р и в е т = F0 D2 C9 D7 C5 D4, м и р = CD C9 D2; capitals 20 more.
      {"koi8-r", "KOI8-R", "\xF0\xD2\xC9\xD7\xC5\xD4\r\n\xCD\xC9\xD2\r\n", "\xF0\xF2\xE9\xF7\xE5\xF4\r\n\xED\xE9\xF2\r\n"},
      // CP866: А..Я 80..9F, а..п A0..AF, р..я E0..EF.
      {"cp866", "CP866", "\x8F\xE0\xA8\xA2\xA5\xE2\r\n\xAC\xA8\xE0\r\n", "\x8F\x90\x88\x82\x85\x92\r\n\x8C\x88\x90\r\n"},
      // ISO-8859-5: А..Я B0..CF, а..я D0..EF.
      {"iso-8859-5", "ISO-8859-5", "\xBF\xE0\xD8\xD2\xD5\xE2\r\n\xDC\xD8\xE0\r\n",
       "\xBF\xC0\xB8\xB2\xB5\xC2\r\n\xBC\xB8\xC0\r\n"},
      // UTF-16, little end first, with its mark: U+041F U+0440 ...
      {"utf-16", "UTF-16 (LE)",
       std::string("\xFF\xFE\x1F\x04\x40\x04\x38\x04\x32\x04\x35\x04\x42\x04\r\0\n\0\x3C\x04\x38\x04\x40\x04\r\0\n\0", 28),
       std::string("\xFF\xFE\x1F\x04\x20\x04\x18\x04\x12\x04\x15\x04\x22\x04\r\0\n\0\x1C\x04\x18\x04\x20\x04\r\0\n\0", 28)},
      {"utf-16be", "UTF-16 (BE)",
       std::string("\x04\x1F\x04\x40\x04\x38\x04\x32\x04\x35\x04\x42\0\r\0\n\x04\x3C\x04\x38\x04\x40\0\r\0\n", 26),
       std::string("\x04\x1F\x04\x20\x04\x18\x04\x12\x04\x15\x04\x22\0\r\0\n\x04\x1C\x04\x18\x04\x20\0\r\0\n", 26)},
      {"utf-8", "UTF-8", "Привет\r\nмир\r\n", "ПРИВЕТ\r\nМИР\r\n"},
  };
}

TEST_F(Cli, FromRecodesEachEncodingAndAutoFindsIt) {
  for (const Encoded& e : EncodedTexts())
    for (bool capitals : {false, true}) {
      SCOPED_TRACE(std::string(e.name) + (capitals ? ", capitals" : ""));
      const std::string source = Put("text.txt", capitals ? e.capitals : e.text);
      const std::string expected = capitals ? kCapitals1251 : kPrivetMir1251;
      for (const char* from : {e.name, "auto"}) {
        Result r = Run({"--force", "-n", "8", "--from", from, source});
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(Slurp(At("text_.txt")), expected) << from;
        EXPECT_EQ(r.err, "");
      }
      // Without --from the bytes go as they are, and standard error says what they look like.
      Result plain = Run({"--force", "-n", "8", source});
      ASSERT_EQ(plain.code, 0) << plain.err;
      EXPECT_EQ(Slurp(At("text_.txt")), testsupport::ReferenceRecords(capitals ? e.capitals : e.text, 8));
      EXPECT_TRUE(Mentions(plain.err, e.display));
      EXPECT_TRUE(Mentions(plain.err, std::string("--from ") + (e.name == std::string("utf-16") ? "utf-16le" : e.name)));
    }
  // A text in 1251 is left byte for byte, asks nothing and is warned of nothing.
  const std::string cp1251 = "\xCF\xF0\xE8\xE2\xE5\xF2\r\n\xEC\xE8\xF0\r\n";
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{}, {"--from", "auto"}, {"--from", "windows-1251"}}) {
    std::vector<std::string> args = options;
    for (const char* a : {"-n", "8", "-"}) args.push_back(a);
    Result r = Run(args, {cp1251});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, kPrivetMir1251);
    EXPECT_EQ(r.err, "");
  }
  // Three lines of verse in KOI8-R, found by auto: "Мороз и солнце; день чудесный!" and on.
  const std::string verseKoi = "\xED\xCF\xD2\xCF\xDA \xC9 \xD3\xCF\xCC\xCE\xC3\xC5; \xC4\xC5\xCE\xD8 "
                               "\xDE\xD5\xC4\xC5\xD3\xCE\xD9\xCA!\r\n\xE5\xDD\xA3 \xD4\xD9 \xC4\xD2\xC5\xCD\xCC\xC5\xDB\xD8, "
                               "\xC4\xD2\xD5\xC7 \xD0\xD2\xC5\xCC\xC5\xD3\xD4\xCE\xD9\xCA -\r\n\xF0\xCF\xD2\xC1, "
                               "\xCB\xD2\xC1\xD3\xC1\xD7\xC9\xC3\xC1, \xD0\xD2\xCF\xD3\xCE\xC9\xD3\xD8:\r\n";
  const std::string verse1251 = "\xCC\xEE\xF0\xEE\xE7 \xE8 \xF1\xEE\xEB\xED\xF6\xE5; \xE4\xE5\xED\xFC "
                                "\xF7\xF3\xE4\xE5\xF1\xED\xFB\xE9!\r\n\xC5\xF9\xB8 \xF2\xFB \xE4\xF0\xE5\xEC\xEB\xE5\xF8\xFC, "
                                "\xE4\xF0\xF3\xE3 \xEF\xF0\xE5\xEB\xE5\xF1\xF2\xED\xFB\xE9 -\r\n\xCF\xEE\xF0\xE0, "
                                "\xEA\xF0\xE0\xF1\xE0\xE2\xE8\xF6\xE0, \xEF\xF0\xEE\xF1\xED\xE8\xF1\xFC:\r\n";
  Result verse = Run({"-n", "26", "--from", "auto", "-"}, {verseKoi});
  EXPECT_EQ(verse.code, 0) << verse.err;
  EXPECT_EQ(verse.out, testsupport::ReferenceRecords(verse1251, 26));
}

TEST_F(Cli, FromStopsAtWhatTheEncodingCannotHoldAndReplacesOnRequest) {
  // UTF-16 by its mark, with an odd byte at the end: exit 65 naming the offset, nothing written.
  const std::string bad = Put("bad.txt", std::string("\xFF\xFE" "a\0\n\0b", 7));
  Put("bad_.txt", "keep me");
  for (const char* from : {"utf-16", "auto"}) {
    Result r = Run({"--force", "--from", from, bad});
    EXPECT_EQ(r.code, 65) << from;
    EXPECT_TRUE(Mentions(r.err, "UTF-16"));
    EXPECT_TRUE(Mentions(r.err, "смещение 6"));
    EXPECT_EQ(Slurp(At("bad_.txt")), "keep me");
  }
  // A lone surrogate.
  Result lone = Run({"--from", "utf-16le", "-"}, {std::string("a\0\x00\xD8" "b\0", 6)});
  EXPECT_EQ(lone.code, 65);
  EXPECT_TRUE(Mentions(lone.err, "смещение 2"));
  // KOI8-R's box-drawing lines (80, 81) are no 1251 character: a fault, or "?" each, counted.
  Result box = Run({"-n", "4", "--from", "koi8-r", "-"}, {"\x80\x81z\r\n"});
  EXPECT_EQ(box.code, 65);
  EXPECT_TRUE(Mentions(box.err, "U+2500"));
  Result replaced = Run({"-n", "4", "--from", "koi8-r", "--replace-missing", "-"}, {"\x80\x81z\r\n"});
  EXPECT_EQ(replaced.code, 0) << replaced.err;
  EXPECT_EQ(replaced.out, "??z ");
  EXPECT_TRUE(Mentions(replaced.err, ": 2"));
  // Soft hyphens never reach the player; a negated sign is no sign: "a" SHY "b ≠ c".
  Result signs = Run({"-n", "8", "--from", "utf-8", "--replace-missing", "-"}, {"a\xC2\xAD" "b \xE2\x89\xA0 c\r\n"});
  EXPECT_EQ(signs.code, 0) << signs.err;
  EXPECT_EQ(signs.out, "ab ? c  ");
  // The bytes as they are keep their soft hyphen: nothing is decoded.
  Result asIs = Run({"-n", "4", "-"}, {"a\xAD" "b\r\n"});
  EXPECT_EQ(asIs.out, "a\xAD" "b ");
  // What --from takes.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--from", "koi8-u", "-"}, {"--from"}, {"--from", "utf-8", "--from-utf8", "-"}}) {
    Result r = Run(args);
    EXPECT_EQ(r.code, 64) << args[0];
    EXPECT_TRUE(Mentions(r.err, "--help"));
  }
}

TEST_F(Cli, JoinLinesRejoinsTheParagraphsOfAHardWrappedText) {
  // Wrapped by hand at 63 columns; paragraphs parted by an empty line, a scene break of three.
  const std::string a1 = "Most books that libraries hand out as plain text are wrapped";
  const std::string a2 = "by hand at sixty to eighty columns, and every such line ends a";
  const std::string a3 = "row of the player early, so that each paragraph is chopped into";
  const std::string a4 = "pieces with half-empty rows between them.";
  const std::string para = a1 + " " + a2 + " " + a3 + " " + a4;
  const std::string wrapped = a1 + "\r\n" + a2 + "\r\n" + a3 + "\r\n" + a4 + "\r\n\r\n\r\n\r\n" + a1 + "\r\n" + a2 +
                              "\r\n" + a3 + "\r\n" + a4 + "\r\n";
  const std::string joined = para + "\r\n \r\n" + para + "\r\n";
  Result r = Run({"-n", "26", "--join-lines", "-"}, {wrapped});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, testsupport::ReferenceRecords(joined, 26));
  Result wrap = Run({"-n", "26", "--join-lines", "--wrap", "-"}, {wrapped});
  EXPECT_EQ(wrap.out, testsupport::ReferenceWrappedRecords(joined, 26));
  // The same in KOI8-R joins after recoding: the hyphen rule sees the Cyrillic letter.
  // "...пере-" / "нос ..." in KOI8-R: п е р е = D0 C5 D2 C5, н о с = CE CF D3.
  const std::string koi = a1 + "\r\n" + a2 + "\r\n" + a3 + " \xD0\xC5\xD2\xC5-\r\n\xCE\xCF\xD3 " + a4 + "\r\n\r\n" + a1 +
                          "\r\n" + a2 + "\r\n" + a3 + "\r\n" + a4 + "\r\n";
  Result recoded = Run({"-n", "26", "--join-lines", "--from", "koi8-r", "-"}, {koi});
  EXPECT_EQ(recoded.code, 0) << recoded.err;
  EXPECT_EQ(recoded.out, testsupport::ReferenceRecords(a1 + " " + a2 + " " + a3 + " \xEF\xE5\xF0\xE5-\xED\xEE\xF1 " + a4 +
                                                           "\r\n" + para + "\r\n",
                                                       26));
  // A text of one paragraph a line is left exactly as it is.
  const std::string lines = para + "\r\n\r\n" + a1 + " " + a2 + "\r\n" + a4 + "\r\n";
  Result same = Run({"-n", "26", "--join-lines", "-"}, {lines});
  EXPECT_EQ(same.out, testsupport::ReferenceRecords(lines, 26));
}

// Hyphenation takes what the other roads hand on: the paragraphs that the joining made, a text
// recoded from another encoding, and a book's paragraphs.
TEST_F(Cli, HyphenateAppliesAfterJoiningRecodingAndToBooks) {
  using testsupport::Notes1251;
  // Hard-wrapped at 63 columns, the paragraph's last line ending in a long Russian word.
  const std::string a1 = "Most books that libraries hand out as plain text are wrapped";
  const std::string a2 = "by hand at sixty to eighty columns, and every such line ends a";
  const std::string a3 = "row of the player early, so that each paragraph is chopped into";
  const std::string a4 = Notes1251("pieces, высокопревосходительство.");
  const std::string wrapped = a1 + "\r\n" + a2 + "\r\n" + a3 + "\r\n" + a4 + "\r\n\r\n" + a1 + "\r\n" + a2 + "\r\n" +
                              a3 + "\r\n" + a4 + "\r\n";
  const std::string para = a1 + " " + a2 + " " + a3 + " " + a4;
  const std::string joined = para + "\r\n" + para + "\r\n";
  for (int32_t n : {8, 26}) {
    Result hyphenated = Run({"-n", std::to_string(n), "--join-lines", "--hyphenate", "-"}, {wrapped});
    EXPECT_EQ(hyphenated.code, 0) << hyphenated.err;
    EXPECT_EQ(hyphenated.out,
              testsupport::ReferenceHyphenatedRecords(joined, static_cast<size_t>(n), testsupport::RuHyphen()))
        << "N " << n;
    EXPECT_NE(hyphenated.out, testsupport::ReferenceWrappedRecords(joined, static_cast<size_t>(n)))
        << "N " << n << ": the text gives hyphenation nothing to do";
  }

  // "переносить" in KOI8-R (п D0, е C5, р D2, н CE, о CF, с D3, и C9, т D4, ь D8), hyphenated as
  // in 1251 once recoded.
  Result koi = Run({"-n", "8", "--hyphenate", "--from", "koi8-r", "-"}, {"\xD0\xC5\xD2\xC5\xCE\xCF\xD3\xC9\xD4\xD8\r\n"});
  EXPECT_EQ(koi.code, 0) << koi.err;
  EXPECT_EQ(koi.out, Notes1251("перено-·сить····"));

  // A book: its title Мы, the blank row after it, and the paragraph hyphenated.
  Result book = Run({"-n", "8", "--hyphenate", "-"}, {EpubBook("<p>переносить</p>", false)});
  EXPECT_EQ(book.code, 0) << book.err;
  EXPECT_EQ(book.out, Notes1251("Мы······|········|перено-·|сить····"));
}

}  // namespace
