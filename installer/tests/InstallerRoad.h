// Driving Tamberly from outside along its road: finding its pages, going from the welcome page
// to the ready page, and following an install or a removal from the press of its button to its
// end. The end is the program's own signal, never a quiet while: a procedure disables every
// page while it runs and enables them again when it is over, everything it had to say said.
#pragma once

#include "tests/driver/Driver.h"

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace installer_road {

// The installer's four pages, shown or hidden.
struct Pages {
  HWND welcome = nullptr, folder = nullptr, ready = nullptr, installed = nullptr;
  bool Found() const { return welcome && folder && ready && installed; }
};

// Waits for the welcome page of a started installer and finds the other three pages.
Pages FindPages(const uidriver::Program& installer);

// From the welcome page through the folder page, once it has filled its lists, to the ready
// page, with folderName typed as the program folder's name. The page opens in Program Files;
// with a drive letter given, that drive is picked first (its current folder, normally its root,
// is then the open one). False when a page did not come.
bool ToReadyPage(const Pages& pages, const std::wstring& folderName, wchar_t drive = 0);

// One install or removal, followed from outside.
class Procedure {
 public:
  Procedure(const uidriver::Program& installer, const Pages& pages);

  // Presses the button that starts it.
  void Press(HWND button);
  // Notes each new text of the ready page's status line and answers every message box with OK,
  // noting its text, until the procedure is over: the pages, disabled while it ran, are all
  // enabled again with no box up, or the installer has ended. False when it is still running
  // after two minutes.
  bool FollowToEnd();
  // The same, but returns as soon as reached() holds, the procedure still running. False when
  // it ended first, or neither happened within two minutes.
  bool FollowUntil(const std::function<bool()>& reached);

  // A box that asks (Yes and No) is answered with `yes` and its text noted apart; Yes unless told.
  void AnswerQuestions(bool yes) { answerYes_ = yes; }
  const std::vector<std::string>& Questions() const { return questions_; }

  // This run's status texts in the order they were seen (texts can pass unseen between two
  // looks, but the last one is always there), and the message boxes' texts.
  const std::vector<std::string>& Statuses() const { return statuses_; }
  const std::vector<std::string>& Messages() const { return messages_; }
  // Whether a page could be used while a message box was up: a box must hold every page, not
  // only its owner.
  bool PageUsableBehindABox() const { return pageUsableBehindABox_; }

 private:
  enum class State { Running, Over };
  State Look();
  void NoteStatus();
  bool AnyPageDisabled() const;
  bool Follow(const std::function<bool()>& reached);

  const uidriver::Program& installer_;
  Pages pages_;
  HWND status_ = nullptr;
  std::string statusBefore_;
  bool begun_ = false;         // a page was seen disabled, or a box up
  bool statusChanged_ = false;  // the status line has left the text it had before the press
  std::vector<std::string> statuses_, messages_, questions_;
  bool answerYes_ = true;
  bool pageUsableBehindABox_ = false;
};

// Presses the button and follows the procedure to its end; ended is false when it was still
// running after two minutes.
struct Outcome {
  std::vector<std::string> statuses, messages, questions;
  bool pageUsableBehindABox = false;
  bool ended = false;
};
Outcome Run(const uidriver::Program& installer, const Pages& pages, HWND button);

}  // namespace installer_road
