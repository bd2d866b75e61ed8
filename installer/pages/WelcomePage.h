// The welcome page: the first page and the application's main window.
#pragma once

#include "win32/App.h"
#include "win32/Form.h"

class Wizard;

class WelcomePage : public win::Form {
 public:
  WelcomePage(win::Application& application, Wizard& wizard);

 private:
  Wizard& wizard_;
};
