#include "shell/stage_table.h"

#include <functional>
#include <memory>

#include "options/option_stage.h"
#include "play/stages/game_bmx_stage.h"
#include "play/stages/game_skin_stage.h"
#include "play/stages/game_stage.h"
#include "results/post_stage.h"
#include "select/select_stage.h"
#include "shell/app.h"
#include "shell/fatal.h"
#include "shell/stages/main_menu_stage.h"
#include "shell/stages/open_stage.h"
#include "shell/tam_stage.h"
#include "stages/calibration_stage.h"
#include "stages/credit_stage.h"
#include "stages/pre_game_stage.h"
#include "stages/tutorial_stage.h"

namespace tam {

void CreateStages(App& app) {
  // The creation order; stages this build does not have yet are absent from the list.
  const std::pair<StageId, std::function<std::unique_ptr<TamStage>()>> order[] = {
      {STAGE_MAIN_MENU, [&] { return std::make_unique<MainMenuStage>(app); }},
      {STAGE_SELECT, [&] { return std::make_unique<SelectStage>(app); }},
      {STAGE_PRE_GAME, [&] { return std::make_unique<PreGameStage>(app); }},
      {STAGE_GAME, [&] { return std::make_unique<GameStage>(app); }},
      {STAGE_GAME_BMX, [&] { return std::make_unique<GameBmxStage>(app); }},
      {STAGE_GAME_SKIN, [&] { return std::make_unique<GameSkinStage>(app); }},
      {STAGE_POST, [&] { return std::make_unique<PostStage>(app); }},
      {STAGE_CREDIT, [&] { return std::make_unique<CreditStage>(app); }},
      {STAGE_OPEN, [&] { return std::make_unique<OpenStage>(app); }},
      {STAGE_TUTORIAL, [&] { return std::make_unique<TutorialStage>(app); }},
      {STAGE_OPTION, [&] { return std::make_unique<OptionStage>(app); }},
      {STAGE_CALIBRATE, [&] { return std::make_unique<CalibrationStage>(app); }},
  };
  for (const auto& [id, make] : order) {
    app.stages[id] = make();
    if (!app.stages[id]->Create()) FatalError(StageCreationFailureText(id));
  }
}

void DestroyStages(App& app) {
  const StageId order[] = {STAGE_MAIN_MENU, STAGE_OPTION,   STAGE_SELECT, STAGE_GAME,
                           STAGE_GAME_BMX,  STAGE_GAME_SKIN, STAGE_PRE_GAME, STAGE_POST,
                           STAGE_CREDIT,    STAGE_OPEN,     STAGE_TUTORIAL, STAGE_CALIBRATE};
  app.current_stage = nullptr;
  for (StageId id : order) app.stages[id].reset();
}

}  // namespace tam
