// The ids of the converter window's controls: the window's layout table and the tests that drive
// the window from outside both name its controls through these.
#pragma once

namespace main_window {

enum ControlId : int {
  kLengthCaption = 100,  // "Сколько символов в строке плейера"
  kLengthBox = 101,      // N
  kConvertButton = 102,
  kExitButton = 103,
  kProgress = 104,       // takes the convert button's place while a conversion runs
  kStatus = 105,
  kWrapWords = 106,      // "Переносить по словам"
  kJoinLines = 107,      // "Соединять строки в абзацы"
  kHyphenate = 108,      // "Расставлять переносы", only with word wrap
};

}  // namespace main_window
