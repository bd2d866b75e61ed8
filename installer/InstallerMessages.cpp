#include "installer/InstallerMessages.h"

namespace installer_messages {

const win::LayerTexts kLayerTexts = {
    .cannotMakeWindow = [](const std::string& reason) { return "Не удалось создать окно программы: " + reason; },
    .noPicture = [](const std::string& name, const std::string& reason) { return "Нет картинки " + name + ": " + reason; },
    .unexpectedError = "Непредвиденная ошибка",
};

}  // namespace installer_messages
