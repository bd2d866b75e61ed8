// The window's texts, each written out here as the user reads it: a text that changes by a byte on
// its way into the messages file, a part given in the wrong place, or a fault worded with the wrong
// line, character or bytes, fails here.
#include "converter/WindowMessages.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The made text is held as a std::string, so one built by a call stays alive as long as the table.
// The expected text points at a literal, and comparing the two compares contents, not addresses.
struct Case {
  std::string made;
  const char* expected;
};

TEST(WindowMessages, StatusLineAndQuestions) {
  const Case cases[] = {
      {window_messages::kHelpHint, " Справка - файл QuorHLP.htm"},
      {window_messages::kOpened, " Открыт файл: "},
      {window_messages::kSaving, " Сохраняю файл: "},
      {window_messages::kLengthBelowOne, "Число символов в строке должно быть не меньше 1"},
      {window_messages::kCannotStartConversion, "Не удалось начать преобразование: "},
      {window_messages::RecodeQuestion("рассказ.txt"),
       "Текст «рассказ.txt» записан в кодировке UTF-8, а плейер читает тексты в кодировке Windows-1251.\r\n"
       "Перекодировать текст перед преобразованием?"},
      {window_messages::NoHelpFile("C:\\Quorlane\\QuorHLP.htm"), "Нет файла справки \"C:\\Quorlane\\QuorHLP.htm\""},
      {window_messages::CannotOpenHelp("C:\\Q\\QuorHLP.htm", "Нет доступа."),
       "Не удалось открыть справку \"C:\\Q\\QuorHLP.htm\": Нет доступа."},
  };
  // A mismatch prints both texts, which is enough to find the row, and the remaining rows are
  // still checked.
  for (const Case& c : cases) EXPECT_EQ(c.made, c.expected);
}

TEST(WindowMessages, WhatTheThinLayerSaysForTheWindow) {
  const win::LayerTexts& texts = window_messages::kLayerTexts;
  const win::FileDialogTexts& dialogs = window_messages::kFileDialogTexts;
  const Case cases[] = {
      {texts.cannotMakeWindow("Нет памяти."), "Не удалось создать окно программы: Нет памяти."},
      {texts.noPicture("BUTTONS", "Не найден ресурс."), "Нет картинки BUTTONS: Не найден ресурс."},
      {texts.unexpectedError, "Непредвиденная ошибка"},
      {dialogs.cannotOpen("0x80004005"), "Не удалось открыть окно выбора файла (код 0x80004005)"},
      {dialogs.replaceFile("записи.txt"), "Файл «записи.txt» уже существует.\nЗаменить его?"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.made, c.expected);
}

TEST(WindowMessages, WordsEachKindOfRecodeFault) {
  // The braces zero the fields that are not set below. The same fault is then reused with another
  // line and code, so both numbers in the text have to come from the fault.
  codepage::Fault notIn1251{};
  notIn1251.kind = codepage::Fault::Kind::kNotIn1251;
  notIn1251.line = 3;
  notIn1251.code = U'\u6F22';
  EXPECT_EQ(window_messages::RecodeFault(notIn1251),
            "В строке 3 есть символ U+6F22, которого нет в кодировке Windows-1251");
  notIn1251.line = 2;
  // This code lies above U+FFFF, so it needs five hex digits where the one before needed four. Cut
  // to 16 bits it would read F600.
  notIn1251.code = U'\U0001F600';
  EXPECT_EQ(window_messages::RecodeFault(notIn1251),
            "В строке 2 есть символ U+1F600, которого нет в кодировке Windows-1251");

  codepage::Fault notUtf8{};
  notUtf8.kind = codepage::Fault::Kind::kNotUtf8;
  notUtf8.line = 1;
  // D0 opens a two-byte sequence and needs a second byte from 80 to BF. 7A is outside that range,
  // so the pair cannot occur in UTF-8.
  notUtf8.evidence = "\xD0\x7A";
  EXPECT_EQ(window_messages::RecodeFault(notUtf8), "В строке 1 есть байты, которых не бывает в тексте UTF-8: D0 7A");
}

}  // namespace
