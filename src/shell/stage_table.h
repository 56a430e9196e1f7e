#pragma once

namespace tam {

class App;

// Constructs every stage in its creation order and calls its Create; a failure ends the
// program with the stage's numbered text.
void CreateStages(App& app);
// Destroys the stages in the shutdown order.
void DestroyStages(App& app);

}  // namespace tam
