#pragma once
#include <string>

namespace tam::platform {

// A warning box with an OK button; the text also goes to standard error (only there without a
// display). SIGTERM, SIGINT and SIGHUP close the box as OK does; after one of them no box is
// shown (the program is ending).
void ShowWarningBox(const std::string& title, const std::string& text);
// A Yes/No question; without a display the answer is yes (nobody can be asked). A termination
// signal, before or while it is asked, answers yes and closes the box.
bool AskYesNo(const std::string& title, const std::string& text);
// Tests: the answer AskYesNo gives without a display from now on, and how many questions it
// was asked so far.
void SetAnswerWithoutDisplay(bool yes);
int QuestionsAsked();
// True when message boxes cannot be shown (dummy video driver, no display).
bool MessageBoxesDisabled();

}  // namespace tam::platform
