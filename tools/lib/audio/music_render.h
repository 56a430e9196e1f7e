#pragma once
#include <string>

#include "audio/audio_buffer.h"
#include "audio/composition.h"
#include "common/result.h"

namespace tam::tools {

struct MusicRenderOptions {
  int sample_rate = 44100;
  double max_tail_seconds = 12.0;  // the ring-out is cut here at the latest
  double tail_floor_db = -80.0;    // the ring-out ends once it stays this far below the peak
};

struct RenderedMusic {
  AudioBuffer audio;           // stereo, at the composition's level (or its peak ceiling)
  double body_seconds = 0.0;   // the composition's own length
  double tail_seconds = 0.0;   // how long it rang past its end
  double gain_db = 0.0;        // the gain that brought the synthesiser's output to that level
};

// Renders the composition through FluidSynth with the given soundfont, then keeps rendering
// past the end until the reverb and the releases have died away. For a looping composition the
// ring-out is added onto the start (wrapping if it is longer than the piece), so the file is
// exactly the composition's length and its end flows into its start without a gap or a click;
// otherwise the ring-out is appended.
Result<RenderedMusic> RenderComposition(const Composition& song, const std::string& soundfont,
                                        const MusicRenderOptions& options = {});

}  // namespace tam::tools
