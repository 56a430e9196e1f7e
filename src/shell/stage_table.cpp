/*
 * Builds and tears down the stage objects held in app.stages, which is indexed by StageId.
 * CreateStages walks the creation order and hands each id to CreateStage, which picks the class,
 * stores the object and runs its Create. DestroyStages follows a separate list, so a new stage
 * needs an entry in both lists, a case in the switch and a failure text.
 */
#include "shell/stage_table.h"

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

const std::vector<StageId>& StageCreationOrder() {
  // Stages this build does not have yet are absent from the list.
  static const std::vector<StageId> order = {STAGE_MAIN_MENU, STAGE_SELECT, STAGE_PRE_GAME, STAGE_GAME,
                                             STAGE_GAME_BMX,  STAGE_GAME_SKIN, STAGE_POST, STAGE_CREDIT,
                                             STAGE_OPEN,      STAGE_TUTORIAL,  STAGE_OPTION, STAGE_CALIBRATE};
  return order;
}

void CreateStage(App& app, StageId id) {
  std::unique_ptr<TamStage> stage;
  switch (id) {
    case STAGE_MAIN_MENU: stage = std::make_unique<MainMenuStage>(app); break;
    case STAGE_SELECT: stage = std::make_unique<SelectStage>(app); break;
    case STAGE_PRE_GAME: stage = std::make_unique<PreGameStage>(app); break;
    case STAGE_GAME: stage = std::make_unique<GameStage>(app); break;
    case STAGE_GAME_BMX: stage = std::make_unique<GameBmxStage>(app); break;
    case STAGE_GAME_SKIN: stage = std::make_unique<GameSkinStage>(app); break;
    case STAGE_POST: stage = std::make_unique<PostStage>(app); break;
    case STAGE_CREDIT: stage = std::make_unique<CreditStage>(app); break;
    case STAGE_OPEN: stage = std::make_unique<OpenStage>(app); break;
    case STAGE_TUTORIAL: stage = std::make_unique<TutorialStage>(app); break;
    case STAGE_OPTION: stage = std::make_unique<OptionStage>(app); break;
    case STAGE_CALIBRATE: stage = std::make_unique<CalibrationStage>(app); break;
    // An id without a class leaves app.stages untouched and raises no error.
    default: return;
  }
  // The object is in its slot before Create runs, so a Create that looks up app.stages[id] finds
  // itself there.
  app.stages[id] = std::move(stage);
  if (!app.stages[id]->Create()) FatalError(StageCreationFailureText(id));
}

void CreateStages(App& app) {
  for (StageId id : StageCreationOrder()) CreateStage(app, id);
}

// Not the reverse of the creation order: STAGE_OPTION is created eleventh but destroyed second.
void DestroyStages(App& app) {
  const StageId order[] = {STAGE_MAIN_MENU, STAGE_OPTION,   STAGE_SELECT, STAGE_GAME,
                           STAGE_GAME_BMX,  STAGE_GAME_SKIN, STAGE_PRE_GAME, STAGE_POST,
                           STAGE_CREDIT,    STAGE_OPEN,     STAGE_TUTORIAL, STAGE_CALIBRATE};
  // Cleared first, so that current_stage never points at a destroyed stage.
  app.current_stage = nullptr;
  for (StageId id : order) app.stages[id].reset();
}

}  // namespace tam
