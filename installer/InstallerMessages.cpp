#include "installer/InstallerMessages.h"

namespace installer_messages {

// The installer opens no file dialog; its texts are there all the same, so that the layer never
// has none to show.
const win::LayerTexts kLayerTexts = {
    .cannotMakeWindow = [](const std::string& reason) { return "Не удалось создать окно программы: " + reason; },
    .noPicture = [](const std::string& name, const std::string& reason) { return "Нет картинки " + name + ": " + reason; },
    .cannotOpenFileDialog =
        [](const std::string& code) { return "Не удалось открыть окно выбора файла (код " + code + ")"; },
    .replaceFile = [](const std::string& name) { return "Файл «" + name + "» уже существует.\nЗаменить его?"; },
    .unexpectedError = "Непредвиденная ошибка",
};

}  // namespace installer_messages
