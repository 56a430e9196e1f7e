#pragma once
#include <string>

namespace tam::platform {

// A warning box with an OK button; without a display the text goes to standard error.
void ShowWarningBox(const std::string& title, const std::string& text);
// A Yes/No question; without a display the answer is yes (nobody can be asked).
bool AskYesNo(const std::string& title, const std::string& text);
// Tests: the answer AskYesNo gives without a display from now on, and how many questions it
// was asked so far.
void SetAnswerWithoutDisplay(bool yes);
int QuestionsAsked();
// True when message boxes cannot be shown (dummy video driver, no display).
bool MessageBoxesDisabled();

}  // namespace tam::platform
