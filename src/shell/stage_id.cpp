/*
 * Turns stage identifiers into fixed texts, one set for a stage that could not be created and one
 * for diagnostics. Both functions are plain switches over string literals, so the returned
 * pointers are never null, stay valid for the whole run and must not be freed.
 */
#include "shell/stage_id.h"

namespace tam {

// The number in a text is its own and does not follow the StageId value: STAGE_MAIN_MENU is 4 but
// reads 001.
const char* StageCreationFailureText(StageId id) {
  switch (id) {
    case STAGE_SELECT: return "003 Select Creation Fail";
    case STAGE_MAIN_MENU: return "001 MainMenu Creation Fail";
    case STAGE_PRE_GAME: return "004 PreGame Creation Fail";
    case STAGE_GAME: return "005 Game Creation Fail";
    case STAGE_POST: return "006 Post Creation Fail";
    case STAGE_OPTION: return "002 Option Creation Fail";
    case STAGE_CREDIT: return "007 Credit Creation Fail";
    case STAGE_OPEN: return "008 Open Creation Fail";
    case STAGE_GAME_BMX: return "009 Game BMX Creation Fail";
    case STAGE_TUTORIAL: return "010 Tutorial Creation Fail";
    case STAGE_GAME_SKIN: return "011 Game Skin Creation Fail";
    case STAGE_CALIBRATE: return "012 Calibration Creation Fail";
    default: return "";
  }
}

const char* StageName(StageId id) {
  switch (id) {
    case STAGE_QUIT: return "quit";
    case STAGE_SELECT: return "select";
    case STAGE_NONE: return "none";
    case STAGE_MAIN_MENU: return "main menu";
    case STAGE_PRE_GAME: return "loading";
    case STAGE_GAME: return "game";
    case STAGE_POST: return "result";
    case STAGE_OPTION: return "options";
    case STAGE_CREDIT: return "credits";
    case STAGE_OPEN: return "opening";
    case STAGE_GAME_BMX: return "chart game";
    case STAGE_TUTORIAL: return "tutorial";
    case STAGE_GAME_SKIN: return "skin game";
    case STAGE_CALIBRATE: return "latency";
    // STAGE_STAY (0) has no case and also lands here.
    default: return "unknown";
  }
}

}  // namespace tam
