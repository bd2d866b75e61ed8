// The window's texts, each written out here as the user reads it: a text that changes by a byte on
// its way into the messages file, or a part given in the wrong place, fails here.
#include "converter/WindowMessages.h"

#include <gtest/gtest.h>

#include <string>

namespace {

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
      {window_messages::RecodeQuestion("рассказ.txt"),
       "Текст «рассказ.txt» записан в кодировке UTF-8, а плейер читает тексты в кодировке Windows-1251.\r\n"
       "Перекодировать текст перед преобразованием?"},
      {window_messages::NoHelpFile("C:\\Quorlane\\QuorHLP.htm"), "Нет файла справки \"C:\\Quorlane\\QuorHLP.htm\""},
      {window_messages::CannotOpenHelp("C:\\Q\\QuorHLP.htm", "Нет доступа."),
       "Не удалось открыть справку \"C:\\Q\\QuorHLP.htm\": Нет доступа."},
  };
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

}  // namespace
