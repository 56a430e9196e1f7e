#pragma once
#include "audio/audio_buffer.h"
#include "audio/sound_recipe.h"

namespace tam::tools {

// Renders a recipe: every layer from its start with its envelope, glide, modulation and
// filters, panned and summed, then the echo, a raised-cosine fade over the last `fade`
// seconds, and last a gain that sets the peak to the recipe's level. The same recipe always
// gives the same samples (noise comes from a seeded generator).
AudioBuffer RenderSound(const SoundRecipe& recipe);

}  // namespace tam::tools
