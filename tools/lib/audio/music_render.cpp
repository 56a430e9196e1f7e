#include "audio/music_render.h"

#include <algorithm>
#include <cmath>

#include "audio/composition_events.h"
#include "audio/fluid_synth.h"

namespace tam::tools {
namespace {

constexpr size_t kTailBlockFrames = 1024;

void Apply(FluidSynth& synth, const MidiEvent& e) {
  switch (e.kind) {
    case MidiEventKind::kProgram: synth.Program(e.channel, e.data1); break;
    case MidiEventKind::kControl: synth.Control(e.channel, e.data1, e.data2); break;
    case MidiEventKind::kNoteOff: synth.NoteOff(e.channel, e.data1); break;
    case MidiEventKind::kNoteOn: synth.NoteOn(e.channel, e.data1, e.data2); break;
  }
}

}  // namespace

Result<RenderedMusic> RenderComposition(const Composition& song, const std::string& soundfont,
                                        const MusicRenderOptions& options) {
  using R = Result<RenderedMusic>;
  auto events = ExpandComposition(song);
  if (!events) return R::Fail(events.Error());
  FluidOptions fluid{options.sample_rate, 0.3, song.reverb, song.chorus};
  auto synth = FluidSynth::Create(fluid, soundfont);
  if (!synth) return R::Fail(synth.Error());

  const int rate = options.sample_rate;
  auto frame_of = [&](int64_t tick) {
    return static_cast<size_t>(std::llround(TickToSeconds(song, tick) * rate));
  };
  const size_t body_frames = frame_of(events->length);
  std::vector<float> out;  // interleaved stereo, the body and then the ring-out
  out.reserve(body_frames * 2);
  auto render_to = [&](size_t frame) {
    if (frame * 2 <= out.size()) return true;
    const size_t from = out.size();
    out.resize(frame * 2, 0.0f);
    return (*synth)->Render(std::span<float>(out).subspan(from));
  };
  // Events are applied at the frame they fall on; releases that fall past the end are part of
  // the ring-out and are sent there.
  for (const auto& e : events->events) {
    if (!render_to(frame_of(e.tick))) return R::Fail("FluidSynth failed while rendering");
    Apply(**synth, e);
  }
  if (!render_to(body_frames)) return R::Fail("FluidSynth failed while rendering");

  double peak = 0.0;
  for (float s : out) peak = std::max(peak, static_cast<double>(std::fabs(s)));
  const double floor = peak * FromDecibels(options.tail_floor_db);
  const size_t max_frames = body_frames + static_cast<size_t>(options.max_tail_seconds * rate);
  size_t quiet_blocks = 0;
  while (out.size() / 2 < max_frames && quiet_blocks < 8) {
    const size_t from = out.size();
    if (!render_to(out.size() / 2 + kTailBlockFrames)) return R::Fail("FluidSynth failed while rendering");
    double block_peak = 0.0;
    for (size_t i = from; i < out.size(); ++i) block_peak = std::max(block_peak, static_cast<double>(std::fabs(out[i])));
    quiet_blocks = block_peak < floor ? quiet_blocks + 1 : 0;
  }

  RenderedMusic music;
  music.audio.sample_rate = rate;
  music.audio.channels = 2;
  music.body_seconds = static_cast<double>(body_frames) / rate;
  music.tail_seconds = static_cast<double>(out.size() / 2 - body_frames) / rate;
  if (song.loop && body_frames > 0) {
    // Loop: what rings past the end sounds again over the start, as it would when the
    // player jumps back there.
    const size_t body_values = body_frames * 2;
    for (size_t i = body_values; i < out.size(); ++i) out[(i - body_values) % body_values] += out[i];
    out.resize(body_values);
  }
  music.audio.samples = std::move(out);
  // Some soundfont samples carry a DC offset; a 12 Hz high-pass takes it out.
  BlockDc(music.audio, 12.0, song.loop ? Looping::kYes : Looping::kNo);
  music.gain_db = ToDecibels(NormalizeLevel(music.audio, song.level_db, song.peak_db));
  return R::Ok(std::move(music));
}

}  // namespace tam::tools
