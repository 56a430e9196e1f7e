#pragma once
#include <vector>

#include "shell/stage_id.h"

namespace tam {

class App;

// Constructs every stage in its creation order and calls its Create; a failure ends the
// program with the stage's numbered text.
void CreateStages(App& app);
// Constructs stage `id` and calls its Create (fatal as above); start-up makes the opening first
// and the others while it plays, each in the creation order.
void CreateStage(App& app, StageId id);
// The creation order.
const std::vector<StageId>& StageCreationOrder();
// Destroys the stages in the shutdown order.
void DestroyStages(App& app);

}  // namespace tam
