#pragma once
#include <cstdint>

namespace tam {

// Stage identifiers; 0 means "stay on the current stage".
using StageId = int32_t;
inline constexpr StageId STAGE_STAY = 0;
inline constexpr StageId STAGE_QUIT = 1;
inline constexpr StageId STAGE_SELECT = 2;
inline constexpr StageId STAGE_NONE = 3;
inline constexpr StageId STAGE_MAIN_MENU = 4;
inline constexpr StageId STAGE_PRE_GAME = 5;
inline constexpr StageId STAGE_GAME = 6;
inline constexpr StageId STAGE_POST = 7;
inline constexpr StageId STAGE_OPTION = 8;
inline constexpr StageId STAGE_CREDIT = 9;
inline constexpr StageId STAGE_OPEN = 10;
inline constexpr StageId STAGE_GAME_BMX = 11;
inline constexpr StageId STAGE_TUTORIAL = 12;
inline constexpr StageId STAGE_GAME_SKIN = 13;
inline constexpr StageId STAGE_CALIBRATE = 14;
inline constexpr StageId kStageIdCount = 15;

// The numbered text shown when a stage cannot be created ("" for ids without a stage).
const char* StageCreationFailureText(StageId id);
// A short name of the stage for diagnostics ("select", "main menu"; "unknown" for other ids).
const char* StageName(StageId id);

}  // namespace tam
