// Alt+Enter switches between full screen and a window without reaching the stages as Enter; the
// setting follows and the next start opens in it unless the command line says otherwise; the
// window's title names the edition.
#include "shell/window_mode.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/keyboard_map.h"
#include "shell/app.h"
#include "shell/tam_stage.h"
#include "support/headless_app.h"

namespace tam {
namespace {

using platform::WindowMode;

// A stage that keeps the key messages the shell hands it.
class KeyRecordingStage : public TamStage {
 public:
  KeyRecordingStage(App& app, std::vector<std::string>& log) : TamStage(app), log_(log) {}
  StageId OnKeyDown(uint32_t message) override {
    log_.push_back("down " + std::to_string(message));
    return STAGE_STAY;
  }
  StageId OnKeyUp(uint32_t message) override {
    log_.push_back("up " + std::to_string(message));
    return STAGE_STAY;
  }

 private:
  std::vector<std::string>& log_;
};

void PushKey(SDL_Scancode code, bool down, uint16_t mod = KMOD_NONE, bool repeat = false) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.repeat = repeat ? 1 : 0;
  e.key.keysym.scancode = code;
  e.key.keysym.mod = mod;
  SDL_PushEvent(&e);
}

class WindowModeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App& app = headless_.app();
    app.stages[STAGE_CREDIT] = std::make_unique<KeyRecordingStage>(app, log_);
    app.ChangeStage(STAGE_CREDIT, Fade::kNo);
  }
  App& app() { return headless_.app(); }
  testing_support::HeadlessApp headless_;
  std::vector<std::string> log_;
};

constexpr uint32_t kEnterMessage = 0x1C0D;

TEST_F(WindowModeTest, AltEnterSwitchesBothWaysAndNeverReachesTheStageAsEnter) {
  const std::string enter_down = "down " + std::to_string(kEnterMessage);
  const std::string enter_up = "up " + std::to_string(kEnterMessage);
  const struct {
    const char* what;
    SDL_Scancode alt;     // the Alt key pressed around Enter (UNKNOWN: only SDL's modifier state)
    uint16_t mod;         // SDL's modifier state on the Enter event
    SDL_Scancode enter;
  } cases[] = {
      {"left Alt held", SDL_SCANCODE_LALT, KMOD_NONE, SDL_SCANCODE_RETURN},
      {"right Alt held", SDL_SCANCODE_RALT, KMOD_NONE, SDL_SCANCODE_RETURN},
      {"SDL's Alt modifier", SDL_SCANCODE_UNKNOWN, KMOD_LALT, SDL_SCANCODE_RETURN},
      {"the keypad's Enter", SDL_SCANCODE_LALT, KMOD_NONE, SDL_SCANCODE_KP_ENTER},
  };
  ASSERT_EQ(app().display->Mode(), WindowMode::kFullscreen) << "headless runs start as the default does";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const WindowMode expected : {WindowMode::kWindowed, WindowMode::kFullscreen}) {
      log_.clear();
      if (c.alt != SDL_SCANCODE_UNKNOWN) PushKey(c.alt, true);
      PushKey(c.enter, true, c.mod);
      PushKey(c.enter, true, c.mod, true);  // held: a repeat switches nothing more
      PushKey(c.enter, false, c.mod);
      if (c.alt != SDL_SCANCODE_UNKNOWN) PushKey(c.alt, false);
      headless_.Iterate();
      EXPECT_EQ(app().display->Mode(), expected);
      EXPECT_EQ(app().settings.windowed, expected == WindowMode::kWindowed ? 1 : 0);
      for (const std::string& entry : log_) {
        EXPECT_NE(entry, enter_down) << "no Enter for the stage";
        EXPECT_NE(entry, enter_up) << "nor its release";
      }
      EXPECT_FALSE(app().keys.IsDown(13)) << "Enter is not held for the stages either";
    }
  }
  // Enter alone is Enter, pressed and released, and switches nothing.
  log_.clear();
  PushKey(SDL_SCANCODE_RETURN, true);
  PushKey(SDL_SCANCODE_RETURN, false);
  headless_.Iterate();
  EXPECT_EQ(log_, (std::vector<std::string>{enter_down, enter_up}));
  EXPECT_EQ(app().display->Mode(), WindowMode::kFullscreen);
  // Alt goes to the stage as it always did (it can be a lane key).
  log_.clear();
  PushKey(SDL_SCANCODE_LALT, true);
  PushKey(SDL_SCANCODE_LALT, false);
  headless_.Iterate();
  EXPECT_EQ(log_.size(), 2u);
}

TEST(WindowModeStartTest, TheCommandLineWinsOverTheSettingAtTheNextStart) {
  const struct {
    std::optional<WindowMode> command_line;
    bool switched_before;  // the run before switched to a window, so the setting says windowed
    WindowMode opens;
  } cases[] = {
      {std::nullopt, false, WindowMode::kFullscreen},
      {std::nullopt, true, WindowMode::kWindowed},
      {WindowMode::kFullscreen, true, WindowMode::kFullscreen},
      {WindowMode::kWindowed, false, WindowMode::kWindowed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "command line " << (c.command_line ? static_cast<int>(*c.command_line) : -1)
                                    << ", switched before " << c.switched_before);
    res::TempDirectory home;
    {
      testing_support::HeadlessApp first(kEdition10P, home.Path());
      if (c.switched_before) {
        PushKey(SDL_SCANCODE_LALT, true);
        PushKey(SDL_SCANCODE_RETURN, true);
        PushKey(SDL_SCANCODE_RETURN, false);
        PushKey(SDL_SCANCODE_LALT, false);
        first.Iterate();
        ASSERT_EQ(first.app().display->Mode(), WindowMode::kWindowed);
      }
    }  // its end saves the settings
    ProgramOptions options;
    options.window_mode = c.command_line;
    EXPECT_EQ(StartUpWindowMode(options, kEdition10P.program_name), c.opens);
    EXPECT_EQ(StartUpWindowMode(options, kEdition10Easy.program_name), c.command_line.value_or(WindowMode::kFullscreen))
        << "the other edition keeps its own setting";
    testing_support::HeadlessApp next(kEdition10P, home.Path());
    EXPECT_EQ(next.app().display->Mode(), c.switched_before ? WindowMode::kWindowed : WindowMode::kFullscreen)
        << "a start without a window option opens in the kept mode";
  }
}

TEST(WindowTitleTest, NamesTheEdition) {
  for (const Edition* edition : {&kEdition10P, &kEdition10Easy}) {
    testing_support::HeadlessApp headless(*edition);
    EXPECT_STREQ(SDL_GetWindowTitle(headless.app().display->Window()), edition->title);
  }
  EXPECT_STREQ(kEdition10P.title, "Tambala");
  EXPECT_STREQ(kEdition10Easy.title, "Tambala Easy");
}

}  // namespace
}  // namespace tam
