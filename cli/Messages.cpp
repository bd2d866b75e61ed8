#include "cli/Messages.h"

namespace cli::messages {

using file_messages::Quoted;

const char kHelp[] =
    "Использование: quorlane-cli [-n N] [-o ФАЙЛ] [--force]\n"
    "                    [--from КОДИРОВКА | --from-utf8] [--replace-missing]\n"
    "                    [--join-lines] [--lf] [--wrap] [--hyphenate] ИСТОЧНИК...\n"
    "\n"
    "Готовит тексты для плейера, который показывает N символов в строке. Каждая строка\n"
    "источника, законченная CR LF, записывается без CR LF и дополняется пробелами до\n"
    "кратного N числа байтов. CR LF в начале строки (пустая строка) концом строки не\n"
    "считается и остаётся в ней. То, что идёт после последнего конца строки, пишется как есть.\n"
    "\n"
    "Результат пишется рядом с источником: перед последней точкой имени файла ставится \"_\",\n"
    "а если точки нет, то перед именем (text.txt -> text_.txt, readme -> _readme).\n"
    "\n"
    "Книги FB2 (и FB2 в архиве ZIP) и EPUB узнаются по содержимому, как бы ни назывался файл,\n"
    "и кодировку книги указывать не нужно. Каждый абзац книги становится строкой: сначала\n"
    "авторы и название, заглавия и строфы отделены пустыми строками плейера, сноски стоят\n"
    "в тексте там, где на них ссылка, в квадратных скобках; картинки пропускаются. Символы,\n"
    "которых нет в 1251, - как с --from-utf8. Результат книги: её имя без .fb2, .fb2.zip,\n"
    ".zip или .epub и \"_.txt\" (Война и мир.fb2.zip -> Война и мир_.txt). Повреждённая\n"
    "книга (недокачанная, с ошибкой в XML или в архиве) и книга, защищённая от копирования\n"
    "(DRM), не преобразуются (код 65), прежний результат остаётся как был.\n"
    "\n"
    "  -n N         символов в строке плейера, от 1 до 2147483647 (по умолчанию 26).\n"
    "               N читается так же, как в окне Quorlane: впереди можно пробелы и\n"
    "               табуляции, затем знак + и число - десятичное (26), шестнадцатеричное\n"
    "               ($1A, 0x1A или 0X1A), восьмеричное (&32) или двоичное (%11010)\n"
    "  -o ФАЙЛ      записать результат в ФАЙЛ (только при одном источнике);\n"
    "               \"-\" - на стандартный вывод\n"
    "  --force      заменять существующий файл результата\n"
    "  --from КОДИРОВКА\n"
    "               перевести источник из КОДИРОВКИ в 1251 до дополнения, чтобы каждый\n"
    "               символ плейера был одним байтом: utf-8, utf-16 (порядок байтов - по\n"
    "               знаку BOM, без него - по тексту, иначе utf-16le), utf-16le, utf-16be,\n"
    "               koi8-r, cp866, maccyrillic, iso-8859-5, windows-1251 (как есть) или\n"
    "               auto - кодировка определяется по началу текста (MacCyrillic так не\n"
    "               определяется). BOM в начале и мягкие переносы отбрасываются. Символ,\n"
    "               которого нет в 1251 (без --replace-missing), или байты, которых не\n"
    "               бывает в этой кодировке, останавливают работу с указанием смещения\n"
    "               в байтах. Без --from байты берутся как есть; если начало текста\n"
    "               похоже на другую кодировку, в поток ошибок выводится предупреждение\n"
    "               с её названием, а результат тот же\n"
    "  --from-utf8  то же, что --from utf-8\n"
    "  --replace-missing\n"
    "               с --from и для книг: символ, которого нет в 1251, заменяется.\n"
    "               Знаки ударения и другие надстрочные знаки и невидимые символы\n"
    "               (пробелы нулевой ширины, метки направления письма, BOM внутри\n"
    "               текста) отбрасываются; символ, простой вид которого (разложение\n"
    "               совместимости Unicode без надстрочных знаков) весь есть в 1251,\n"
    "               даёт его (é - e, ﬁ - fi, широкая Ａ - A, особые пробелы - пробел);\n"
    "               дефисы U+2010..U+2012 и минус U+2212 дают \"-\"; перечёркнутый\n"
    "               знак (≠, ≮, ∉) даёт \"?\", а не знак, который он отрицает;\n"
    "               остальное - \"?\". Число замен для каждого источника выводится\n"
    "               в поток ошибок. Байты, которых не бывает в кодировке источника,\n"
    "               по-прежнему останавливают работу\n"
    "  --join-lines соединять в абзацы строки текста, разбитого по ширине (больше половины\n"
    "               непустых строк кончаются у одной ширины, от 50 до 132 символов).\n"
    "               Абзац кончается на пустой строке, перед строкой с отступом (два\n"
    "               пробела или больше, табуляция) или с тире, а если в тексте нет ни\n"
    "               пустых строк, ни отступов, - и на явно короткой строке. Строки абзаца\n"
    "               соединяются через пробел, без пробелов по краям; строка, которая\n"
    "               кончается буквой и дефисом, - без пробела, дефис остаётся. Одна\n"
    "               пустая строка между абзацами убирается, несколько подряд дают одну\n"
    "               строку плейера из пробелов. Другие тексты не меняются\n"
    "  --lf         одиночный LF тоже конец строки (тексты из Unix). Пустая строка,\n"
    "               законченная LF, даёт запись из N пробелов, то есть пустую строку на\n"
    "               плейере; строки с CR LF обрабатываются как обычно\n"
    "  --wrap       перенос по словам: строка делится на строки плейера по N байтов.\n"
    "               Пока от строки остаётся больше N байтов, строка плейера кончается\n"
    "               на последнем пробеле среди следующих N+1 байтов (кроме её первого\n"
    "               байта), и этот пробел отбрасывается; если такого пробела нет,\n"
    "               берутся N байтов (длинное слово разрезается). Остаток - последняя\n"
    "               строка плейера. Каждая дополняется пробелами до N байтов, кроме\n"
    "               последней строки хвоста. Переносит только пробел: не табуляция,\n"
    "               не неразрывный пробел и не мягкий перенос\n"
    "  --hyphenate  перенос по словам (--wrap) с переносами русских слов: если байт\n"
    "               за N байтами строки плейера не пробел, слово, которое его содержит,\n"
    "               переносится по слогам (по образцам переносов TeX ruhyphen), и строка\n"
    "               плейера кончается самым дальним местом переноса, при котором она\n"
    "               вместе с \"-\" умещается в N байтов; слово с дефисом между буквами\n"
    "               (кто-нибудь) переносится только после своего дефиса. Без такого\n"
    "               места действует правило --wrap. Буквы - русские (и Ё, ё); латиница\n"
    "               и цифры не переносятся\n"
    "  --help       эта справка\n"
    "  --version    версия программы\n"
    "\n"
    "Источник \"-\" - стандартный ввод; без -o его результат идёт на стандартный вывод.\n"
    "Результат сначала пишется во временный файл в той же папке и занимает своё место\n"
    "только целиком: при ошибке прежний файл остаётся нетронутым. Файл, который и есть\n"
    "источник (под любым именем), не заменяется никогда; стандартный вывод, направленный\n"
    "в источник, отвергается до чтения. Если источников несколько, ошибка с одним не\n"
    "останавливает остальные; код завершения - код первой ошибки.\n"
    "\n"
    "Коды завершения: 0 - успех, 64 - ошибка в командной строке, 65 - текст нельзя\n"
    "перевести в 1251 или книга повреждена или защищена, 66 - источник не открывается,\n"
    "73 - результат нельзя создать\n"
    "(или он существует, или это сам источник), 74 - ошибка чтения или записи.\n";

const char kVersion[] = "quorlane-cli " QUORLANE_VERSION "\n";
const char kHelpHint[] = "Справка: quorlane-cli --help\n";
const char kProgramPrefix[] = "quorlane-cli: ";

const char kStandardInput[] = "стандартный ввод";
const char kStandardOutput[] = "стандартный вывод";

std::string BadLength(const std::string& text) {
  return "N должно быть целым числом от 1 до 2147483647, а не " + Quoted(text);
}
std::string NeedsValue(const std::string& option) { return "После " + option + " нужно значение"; }
std::string UnknownOption(const std::string& option) { return "Неизвестный параметр " + Quoted(option); }
const char kOutputTwice[] = "-o можно указать только один раз";
const char kNoOutputName[] = "После -o нужно имя файла";
const char kNoSource[] = "Не указан ни один источник";
const char kOutputWithManySources[] = "-o можно указать только при одном источнике";
const char kStandardInputTwice[] = "Стандартный ввод (\"-\") можно указать только один раз";
std::string UnknownEncoding(const std::string& name) {
  return "Неизвестная кодировка " + Quoted(name) +
         " (можно: auto, utf-8, utf-16, utf-16le, utf-16be, koi8-r, cp866, maccyrillic, iso-8859-5, windows-1251)";
}
const char kFromTwice[] = "Кодировку источника (--from, --from-utf8) можно указать только один раз";

std::string LooksLike(const std::string& name, codepage::Encoding encoding) {
  return "Файл " + Quoted(name) + ": текст, похоже, в кодировке " + std::string(codepage::DisplayName(encoding)) +
         "; он взят как есть (--from " + std::string(codepage::OptionName(encoding)) + " перекодирует его в 1251)";
}

std::string RecodeFault(const std::string& name, const codepage::Fault& fault) {
  const std::string place = "Файл " + Quoted(name) + ", смещение " + std::to_string(fault.offset) + ": ";
  if (fault.kind == codepage::Fault::Kind::kNotUtf8)
    return place + "это не UTF-8 (байты " + codepage::HexBytes(fault.sequence) + ")";
  if (fault.kind == codepage::Fault::Kind::kNotUtf16)
    return place + "это не UTF-16: " +
           (fault.sequence.size() < 2 ? "нечётное число байтов" : "половина пары суррогатов") + " (байты " +
           codepage::HexBytes(fault.sequence) + ")";
  // Below U+00A0 the character is a control one, and showing it would say nothing.
  const std::string shown = fault.code >= 0xA0 ? " «" + std::string(fault.sequence) + "»" : "";
  return place + "символа " + codepage::CodePointName(fault.code) + shown + " нет в кодировке 1251";
}

std::string BadBook(const std::string& name, const std::string& what) {
  return "Книга " + Quoted(name) + " не прочитана: " + what;
}

std::string BookRecodeFault(const std::string& name, const codepage::Fault& fault) {
  const std::string shown = fault.code >= 0xA0 ? " «" + std::string(fault.sequence) + "»" : "";
  return "Книга " + Quoted(name) + ", строка " + std::to_string(fault.line) + " текста: символа " +
         codepage::CodePointName(fault.code) + shown + " нет в кодировке 1251 (заменить: --replace-missing)";
}

std::string Replaced(const std::string& name, uint64_t count) {
  return "Файл " + Quoted(name) + ": заменено символов, которых нет в кодировке Windows-1251: " +
         std::to_string(count);
}

namespace {
std::string WithReason(const std::string& text, const std::string& reason) {
  return reason.empty() ? text : text + ": " + reason;
}
}  // namespace

std::string IsFolder(const std::string& path) { return Quoted(path) + " - это папка, а не файл"; }
std::string CannotOpen(const std::string& path, const std::string& reason) {
  return WithReason("Не удалось открыть файл " + Quoted(path), reason);
}
std::string CannotOpenForWriting(const std::string& path, const std::string& reason) {
  return WithReason("Не удалось открыть для записи " + Quoted(path), reason);
}
std::string CannotCreate(const std::string& path, const std::string& reason) {
  return WithReason("Не удалось создать файл " + Quoted(path), reason);
}
std::string CannotReplace(const std::string& path, const std::string& reason) {
  return WithReason("Не удалось записать файл " + Quoted(path), reason);
}
std::string Appeared(const std::string& path, const std::string&) {
  return "Файл " + Quoted(path) + " появился во время работы; он не заменён (--force заменит)";
}
std::string TargetExists(const std::string& path) {
  return "Файл " + Quoted(path) + " уже существует (--force заменит его)";
}
std::string TargetIsSource(const std::string& target, const std::string& source) {
  return "Файл " + Quoted(target) + " - это сам источник " + Quoted(source) + "; он не заменяется";
}
std::string OutputIsSource(const std::string& source) {
  return "Стандартный вывод направлен в сам источник " + Quoted(source);
}

const file_messages::FileTexts kFileTexts = {CannotOpen, CannotCreate, CannotReplace, Appeared};

}  // namespace cli::messages
