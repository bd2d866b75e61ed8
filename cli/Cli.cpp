#include "Cli.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>

#include "Cp1251.h"
#include "Files.h"
#include "LineEnds.h"
#include "Names.h"
#include "ReadAhead.h"
#include "Records.h"

namespace cli {

namespace {

const char kVersion[] = "quorlane-cli 1.0\n";

const char kHelp[] =
    "Использование: quorlane-cli [-n N] [-o ФАЙЛ] [--force] [--from-utf8] [--lf] ИСТОЧНИК...\n"
    "\n"
    "Готовит тексты для плейера, который показывает N символов в строке. Каждая строка\n"
    "источника, законченная CR LF, записывается без CR LF и дополняется пробелами до\n"
    "кратного N числа байтов. CR LF в начале строки (пустая строка) концом строки не\n"
    "считается и остаётся в ней. То, что идёт после последнего конца строки, пишется как есть.\n"
    "\n"
    "Результат пишется рядом с источником: перед последней точкой имени файла ставится \"_\",\n"
    "а если точки нет, то перед именем (text.txt -> text_.txt, readme -> _readme).\n"
    "\n"
    "  -n N         символов в строке плейера, от 1 до 2147483647 (по умолчанию 26)\n"
    "  -o ФАЙЛ      записать результат в ФАЙЛ (только при одном источнике);\n"
    "               \"-\" - на стандартный вывод\n"
    "  --force      заменять существующий файл результата\n"
    "  --from-utf8  источник в UTF-8: перевести его в кодировку 1251 до дополнения, чтобы\n"
    "               каждый символ плейера был одним байтом; BOM в начале отбрасывается.\n"
    "               Символ, которого нет в 1251, или байты не UTF-8 останавливают работу\n"
    "               с указанием смещения в байтах\n"
    "  --lf         одиночный LF тоже конец строки (тексты из Unix). Пустая строка,\n"
    "               законченная LF, даёт запись из N пробелов, то есть пустую строку на\n"
    "               плейере; строки с CR LF обрабатываются как обычно\n"
    "  --help       эта справка\n"
    "  --version    версия программы\n"
    "\n"
    "Источник \"-\" - стандартный ввод; без -o его результат идёт на стандартный вывод.\n"
    "Результат сначала пишется во временный файл в той же папке и занимает своё место\n"
    "только целиком: при ошибке прежний файл остаётся нетронутым. Файл, который и есть\n"
    "источник (под любым именем), не заменяется никогда. Если источников несколько,\n"
    "ошибка с одним не останавливает остальные; код завершения - код первой ошибки.\n"
    "\n"
    "Коды завершения: 0 - успех, 64 - ошибка в командной строке, 65 - текст нельзя\n"
    "перевести в 1251, 66 - источник не открывается, 73 - результат нельзя создать\n"
    "(или он существует, или это сам источник), 74 - ошибка чтения или записи.\n";

constexpr uint64_t kProgressFrom = 64ull << 20;  // smaller files are done before a bar would help
// Reads and record batches: large enough that a system call is rare, small enough that a block
// read on one core is still in the shared cache when the other converts it.
constexpr size_t kBlock = 1 << 20;

struct Options {
  int32_t n = 26;
  std::optional<std::string> output;
  bool force = false;
  bool fromUtf8 = false;
  bool lf = false;
  std::vector<std::string> sources;
};

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

int32_t ParseLength(const std::string& text) {
  const char* start = text.c_str();
  char* end = nullptr;
  errno = 0;
  long long value = std::strtoll(start, &end, 10);
  bool number = !text.empty() && (text[0] == '-' || text[0] == '+' || (text[0] >= '0' && text[0] <= '9'));
  if (!number || *end != '\0' || errno == ERANGE || value < 1 || value > INT32_MAX)
    throw Failure(kUsage, "N должно быть целым числом от 1 до 2147483647, а не " + Quoted(text));
  return static_cast<int32_t>(value);
}

Options Parse(const std::vector<std::string>& args, bool* done) {
  Options o;
  bool optionsEnd = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (optionsEnd || a.size() < 2 || a[0] != '-') {
      o.sources.push_back(a);
      continue;
    }
    auto value = [&](const char* option) {
      if (a.size() > 2 && a[1] != '-') return a.substr(2);  // -n40
      if (i + 1 == args.size()) throw Failure(kUsage, std::string("После ") + option + " нужно значение");
      return args[++i];
    };
    if (a == "--") {
      optionsEnd = true;
    } else if (a == "--help") {
      Print(stdout, kHelp);
      *done = true;
      return o;
    } else if (a == "--version") {
      Print(stdout, kVersion);
      *done = true;
      return o;
    } else if (a == "--force") {
      o.force = true;
    } else if (a == "--from-utf8") {
      o.fromUtf8 = true;
    } else if (a == "--lf") {
      o.lf = true;
    } else if (a.compare(0, 2, "-n") == 0) {
      o.n = ParseLength(value("-n"));
    } else if (a.compare(0, 2, "-o") == 0) {
      if (o.output) throw Failure(kUsage, "-o можно указать только один раз");
      o.output = value("-o");
      if (o.output->empty()) throw Failure(kUsage, "После -o нужно имя файла");
    } else {
      throw Failure(kUsage, "Неизвестный параметр " + Quoted(a));
    }
  }
  if (o.sources.empty()) throw Failure(kUsage, "Не указан ни один источник");
  if (o.output && o.sources.size() > 1)
    throw Failure(kUsage, "-o можно указать только при одном источнике");
  int standardInputs = 0;
  for (const std::string& s : o.sources) standardInputs += s == "-";
  if (standardInputs > 1) throw Failure(kUsage, "Стандартный ввод (\"-\") можно указать только один раз");
  return o;
}

// The engine's conversion, fed the blocks as they were read, with no copy in between; the progress
// steps are those of records::Convert.
void ConvertBlocks(ReadAhead& in, uint64_t size, int32_t n, records::Sink& out,
                   const std::function<void(uint64_t count)>& onProgress) {
  records::ProgressWriter writer(n, out, size, onProgress, kBlock);
  for (ReadAhead::Block b = in.Next(); b.size != 0; b = in.Next())
    if (!writer.Feed(b.data, b.size)) return;  // only N < 0 stops, and N >= 1 here
  writer.Finish();
}

// A one-line bar on standard error, redrawn at the engine's progress steps.
class Bar {
 public:
  Bar(std::string name, uint64_t size, bool on) : name_(std::move(name)), size_(size), on_(on) {}
  ~Bar() {
    if (drawn_) Print(stderr, "\n");  // the line is left whole for a message that may follow
  }
  bool On() const { return on_; }
  void Show(uint64_t count) {
    const int width = 40;
    uint64_t done = size_ ? std::min(count, size_) * width / size_ : width;
    std::string bar(static_cast<size_t>(done), '#');
    bar.resize(width, '.');
    uint64_t percent = size_ ? std::min(count, size_) * 100 / size_ : 100;
    Print(stderr, "\r" + name_ + " [" + bar + "] " + std::to_string(percent) + "%");
    drawn_ = true;
  }
  void Done() {
    if (drawn_) Show(size_);
  }

 private:
  std::string name_;
  uint64_t size_;
  bool on_;
  bool drawn_ = false;
};

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using OwnedFile = std::unique_ptr<std::FILE, FileCloser>;

void ConvertOne(const Options& o, const std::string& source, const std::string& target) {
  const bool fromStdin = source == "-";
  const std::string sourceName = fromStdin ? "стандартный ввод" : source;
  const std::string targetName = target == "-" ? "стандартный вывод" : target;

  OwnedFile ownedIn;
  std::FILE* in = stdin;
  if (fromStdin) {
    UseBinary(stdin);
  } else {
    if (Describe(source).folder) throw Failure(kNoInput, Quoted(source) + " - это папка, а не файл");
    ownedIn.reset(in = OpenInput(source));
  }
  const FileInfo inInfo = Describe(in);
  if (inInfo.folder) throw Failure(kNoInput, Quoted(sourceName) + " - это папка, а не файл");

  std::unique_ptr<PendingFile> pending;
  OwnedFile device;
  std::FILE* out = stdout;
  if (target == "-") {
    UseBinary(stdout);
    if (SameFile(inInfo, Describe(stdout)))
      throw Failure(kCannotCreate, "Стандартный вывод направлен в сам источник " + Quoted(sourceName));
  } else {
    FileInfo t = Describe(target);
    if (t.folder) throw Failure(kCannotCreate, Quoted(target) + " - это папка, а не файл");
    if (SameFile(inInfo, t))
      throw Failure(kCannotCreate, "Файл " + Quoted(target) + " - это сам источник " +
                                       Quoted(sourceName) + "; он не заменяется");
    if (t.device) {
      device.reset(out = OpenDevice(target));
    } else {
      if (t.exists && !o.force)
        throw Failure(kCannotCreate, "Файл " + Quoted(target) + " уже существует (--force заменит его)");
      pending = std::make_unique<PendingFile>(target);
      out = pending->Stream();
    }
  }

  // Where it pays, the source is read on a thread of its own, a few blocks ahead: its reads
  // overlap the conversion and the writes, which stay on this thread (a writer thread of its own
  // was tried: handing the records over copied every byte once more, and it measured slower).
  ReadAhead ahead(Reader(in, sourceName), !inInfo.regular, kBlock, kReadAheadBlocks);
  records::Source* text = &ahead;
  std::optional<Utf8To1251> utf8;
  std::optional<LoneLfSource> lf;
  if (o.fromUtf8) text = &utf8.emplace(*text, sourceName);
  if (o.lf) text = &lf.emplace(*text);
  std::unique_ptr<records::Sink> writer = Writer(out, targetName);

  Bar bar(sourceName, inInfo.size,
          inInfo.regular && inInfo.size >= kProgressFrom && IsTerminal(stderr));
  std::function<void(uint64_t)> onProgress;
  if (bar.On()) onProgress = [&](uint64_t) { bar.Show(ahead.Count()); };
  if (text == &ahead)
    ConvertBlocks(ahead, inInfo.size, o.n, *writer, onProgress);
  else
    records::Convert(*text, inInfo.size, o.n, *writer, onProgress, kBlock);
  bar.Done();

  if (pending) {
    pending->Commit(o.force);
  } else if (std::fflush(out) != 0 || std::ferror(out)) {
    throw Failure(kIoError, "Ошибка записи в " + Quoted(targetName));
  }
}

void Report(const std::string& message) { Print(stderr, "quorlane-cli: " + message + "\n"); }

}  // namespace

int Run(const std::vector<std::string>& args) {
  Options o;
  try {
    bool done = false;
    o = Parse(args, &done);
    if (done) return kOk;
  } catch (const Failure& f) {
    Report(f.what());
    Print(stderr, "Справка: quorlane-cli --help\n");
    return f.code;
  }

  int status = kOk;
  for (const std::string& source : o.sources) {
    std::string target = o.output ? *o.output : source == "-" ? "-" : names::ProposeTargetPath(source);
    int code = kOk;
    try {
      ConvertOne(o, source, target);
    } catch (const Failure& f) {
      Report(f.what());
      code = f.code;
    } catch (const EncodingError& e) {
      Report(e.what());
      code = kBadText;
    } catch (const records::FileError& e) {
      Report(e.what());
      code = kIoError;
    } catch (const std::exception& e) {
      Report(e.what());
      code = kIoError;
    }
    if (status == kOk) status = code;
  }
  return status;
}

}  // namespace cli
