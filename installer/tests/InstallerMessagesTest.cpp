// What the thin layer says on Tamberly's behalf, each text written out here as the user reads it.
#include "installer/InstallerMessages.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(InstallerMessages, WhatTheThinLayerSaysForTheInstaller) {
  const win::LayerTexts& texts = installer_messages::kLayerTexts;
  struct Case {
    std::string made;
    const char* expected;
  };
  const Case cases[] = {
      {texts.cannotMakeWindow("Нет памяти."), "Не удалось создать окно программы: Нет памяти."},
      {texts.noPicture("INSTALLER", "Не найден ресурс."), "Нет картинки INSTALLER: Не найден ресурс."},
      {texts.unexpectedError, "Непредвиденная ошибка"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.made, c.expected);
}

}  // namespace
