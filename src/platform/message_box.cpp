#include "platform/message_box.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstring>

#include "platform/signal_ends_box.h"
#include "platform/termination_signals.h"

namespace tam::platform {

bool MessageBoxesDisabled() {
  const char* driver = SDL_GetCurrentVideoDriver();
  // Once SDL video is running, its actual driver decides; the environment is consulted only before
  // that.
  if (driver) return std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0;
  const char* wanted = SDL_getenv("SDL_VIDEODRIVER");
  if (wanted && (std::strcmp(wanted, "dummy") == 0 || std::strcmp(wanted, "offscreen") == 0)) return true;
  return !SDL_getenv("DISPLAY") && !SDL_getenv("WAYLAND_DISPLAY");
}

void ShowWarningBox(const std::string& title, const std::string& text) {
  std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
  // A program that a signal is ending shows no box: nobody may be there to press OK.
  if (MessageBoxesDisabled() || TerminationSignalReceived()) return;
  SignalEndsBox signal_ends_box;
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_WARNING, title.c_str(), text.c_str(), nullptr);
}

namespace {
// Shared by all callers and kept until the next SetAnswerWithoutDisplay.
bool answer_without_display = true;
int questions_asked = 0;
}  // namespace

void SetAnswerWithoutDisplay(bool yes) { answer_without_display = yes; }

int QuestionsAsked() { return questions_asked; }

bool AskYesNo(const std::string& title, const std::string& text) {
  ++questions_asked;
  if (MessageBoxesDisabled()) return answer_without_display;
  const SDL_MessageBoxButtonData buttons[] = {
      {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "No"},
      {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "Yes"},
  };
  SDL_MessageBoxData data{SDL_MESSAGEBOX_INFORMATION, nullptr, title.c_str(), text.c_str(), 2, buttons, nullptr};
  // A termination signal, before the question or while it is up, answers yes: the program ends.
  if (TerminationSignalReceived()) return true;
  SignalEndsBox signal_ends_box;
  int answer = 1;
  if (SDL_ShowMessageBox(&data, &answer) != 0) return true;
  return answer == 1 || signal_ends_box.Ended();
}

}  // namespace tam::platform
