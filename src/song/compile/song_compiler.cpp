/*
 * Builds a song from a MIDI sequence in one pass over its collected parts. Each part fills the
 * track block of its own slot, and the events marked as player notes are also copied to a shared
 * list. After the pass that list is sorted, checked, laid out in lanes and moved into the mix
 * slot. Summaries come last, because they count what the finished blocks hold. Each failure leaves
 * through an empty optional with the reason in `error`, so a partly built song never reaches the
 * caller.
 */
#include "song/compile/song_compiler.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "song/tam_music.h"
#include "song/compile/lane_layout.h"
#include "song/compile/midi_parts.h"
#include "song/compile/tune_part.h"

namespace tam {
namespace {

// The lane a note asks for before any collision is solved; `playable` is false for drum notes
// that the player never plays.
int16_t WantedLane(const MidiPart& part, uint8_t note, bool* playable) {
  *playable = true;
  // Only the drum lookup is handed `playable` and can clear it; a pitched note leaves it true.
  return part.IsDrums() ? DrumLane(note, playable) : PitchLane(note);
}

bool StartsEarlier(const SongEvent& a, const SongEvent& b) {
  // Notes equal in both start and key compare as equal, so their order is left to the sort; both
  // callers use a stable one.
  return a.start != b.start ? a.start < b.start : a.note < b.note;
}

// Which parts make the mix part; nullopt (with the reason) when a chosen channel has no notes.
std::optional<std::vector<bool>> ChooseMixParts(const std::vector<MidiPart>& parts, const CompileOptions& options,
                                                std::string* error) {
  std::vector<bool> chosen(parts.size(), false);
  // DefaultPart needs at least one part, which CompileSong has checked before it calls here.
  if (options.mix_channels.empty()) {
    chosen[DefaultPart(parts)] = true;
    return chosen;
  }
  for (uint8_t channel : options.mix_channels) {
    bool any = false;
    for (size_t i = 0; i < parts.size(); ++i) {
      // Several tracks can use the same channel, so one chosen channel may mark several parts.
      // Naming a channel twice changes nothing.
      if (parts[i].channel == channel) chosen[i] = any = true;
    }
    if (!any) {
      *error = "--mix: MIDI channel " + std::to_string(channel + 1) + " has no notes";
      return std::nullopt;
    }
  }
  return chosen;
}

std::string LaneWarning(const std::string& what, int stuck) {
  return what + ": " + std::to_string(stuck) +
         (stuck == 1 ? " note shares" : " notes share") +
         " a lane with another note at the same moment (all seven lanes were busy)";
}

// `part` is null for the mix, which has no single source; its track and channel then stay 0.
PartSummary Summarise(int slot, const MidiPart* part, const TamTrackBlock& block) {
  PartSummary summary;
  summary.slot = slot;
  if (part) {
    summary.track = part->track;
    summary.channel = part->channel;
  }
  summary.program_code = block.program_code;
  summary.notes = block.events.size();
  for (const SongEvent& e : block.events) {
    summary.holds += e.hold ? 1 : 0;
    summary.player_notes += e.player_note ? 1 : 0;
  }
  return summary;
}

}  // namespace

std::optional<CompiledSong> CompileSong(const MidiSequence& sequence, const CompileOptions& options,
                                        std::string* error) {
  std::string ignored;
  // A caller may pass no `error`. Pointing it at a local string lets the code below write reasons
  // without testing for null, and must come before `fail` copies the pointer.
  if (!error) error = &ignored;
  auto fail = [error](std::string reason) {
    *error = std::move(reason);
    return std::nullopt;
  };
  DroppedParts dropped;
  const std::vector<MidiPart> all_parts = CollectParts(sequence, &dropped);
  const std::vector<MidiPart>* parts = &all_parts;
  if (parts->empty()) return fail("the MIDI file has no notes");
  auto in_mix = ChooseMixParts(*parts, options, error);
  // ChooseMixParts has already written the reason, so `fail` would overwrite it.
  if (!in_mix) return std::nullopt;

  CompiledSong song;
  if (dropped.parts > 0) {
    // Parts are dropped only once all kMaxSongParts places are filled, so the sum is the count
    // before dropping: with 16 places and 2 dropped, the text says 18.
    song.warnings.push_back(std::to_string(kMaxSongParts + dropped.parts) + " parts (track and channel pairs with notes); the " +
                            std::to_string(kMaxSongParts) + " with the most notes are kept, " +
                            std::to_string(dropped.parts) + (dropped.parts == 1 ? " part" : " parts") + " of " +
                            std::to_string(dropped.notes) + (dropped.notes == 1 ? " note" : " notes") + " left out");
  }
  // All blocks exist from the start, so a slot without a part keeps a default block and the mix
  // slot can be filled by index.
  song.tracks.resize(kTrackSlots);
  std::vector<SongEvent> mix;
  for (size_t slot = 0; slot < parts->size(); ++slot) {
    const MidiPart& part = (*parts)[slot];
    if (part.notes.size() > kMaxPartNotes) {
      return fail("part " + std::to_string(slot) + " (track " + std::to_string(part.track) +
                                 ", channel " + std::to_string(part.channel + 1) + ") has " +
                                 std::to_string(part.notes.size()) + " notes; a part holds at most " +
                                 std::to_string(kMaxPartNotes));
    }
    TamTrackBlock& block = song.tracks[slot];
    block.program_code = part.program_code;
    block.events.reserve(part.notes.size());
    for (const PartNote& note : part.notes) {
      SongEvent e;
      e.start = note.start;
      e.length = note.length;
      // The channel fills the low four bits of a note-on status: channel 10, stored as 9, gives
      // 0x99.
      e.status = static_cast<uint8_t>(0x90 | part.channel);
      e.note = note.note;
      e.velocity = note.velocity;
      bool playable = true;
      e.lane = WantedLane(part, note.note, &playable);
      // The limit itself counts as a hold: with the default of 1152 ticks, a length of 1152 is
      // held and 1151 is not.
      e.hold = !part.IsDrums() && note.length >= options.hold_ticks ? 1 : 0;
      e.lane_code = static_cast<int16_t>(slot);
      e.black_key = IsBlackKey(note.note) ? 1 : 0;
      e.player_note = (*in_mix)[slot] && playable ? 1 : 0;
      block.events.push_back(e);
    }
    // Sorting comes before the layout, so that lanes are given out in time order, and before the
    // copies for the mix are taken.
    std::stable_sort(block.events.begin(), block.events.end(), StartsEarlier);
    if (!part.IsDrums()) {
      if (int stuck = LayOutLanes(block.events); stuck > 0) {
        song.warnings.push_back(LaneWarning("part " + std::to_string(slot), stuck));
      }
    }
    for (const SongEvent& e : block.events) {
      if (!e.player_note) continue;
      SongEvent copy = e;
      bool playable = true;
      // The layout above may have moved the note to solve a collision inside its own part. The mix
      // has other neighbours, so the copy goes back to the lane its pitch or drum asks for.
      // `playable` needs no second look, since a player note has already passed it.
      copy.lane = WantedLane(part, e.note, &playable);
      mix.push_back(copy);
    }
  }

  // Parts were visited in slot order, so a stable sort leaves equal notes in slot order.
  std::stable_sort(mix.begin(), mix.end(), StartsEarlier);
  if (mix.empty()) {
    return fail("the mix part has no notes to play (drum notes outside the drum lane table "
                               "are played by the game, not the player)");
  }
  // Parts that each fit can still be too many together: two of 40000 notes make a mix of 80000.
  if (mix.size() > kMaxPartNotes) {
    return fail("the mix part has " + std::to_string(mix.size()) +
                               " notes; a part holds at most " + std::to_string(kMaxPartNotes) +
                               ": choose fewer channels with --mix");
  }
  if (int stuck = LayOutLanes(mix); stuck > 0) song.warnings.push_back(LaneWarning("mix part", stuck));
  // The move empties `mix`, so the size checks and the layout have to come before it.
  song.tracks[kMixSlot].events = std::move(mix);
  // The mix part shows the instrument of the first part it takes notes from.
  const size_t first_chosen = static_cast<size_t>(std::find(in_mix->begin(), in_mix->end(), true) - in_mix->begin());
  song.tracks[kMixSlot].program_code = (*parts)[first_chosen].program_code;

  // Slots without a part get no summary, and a player note is counted twice in the report: in its
  // own part and in the mix.
  for (size_t slot = 0; slot < parts->size(); ++slot) {
    song.parts.push_back(Summarise(static_cast<int>(slot), &(*parts)[slot], song.tracks[slot]));
  }
  song.parts.push_back(Summarise(kMixSlot, nullptr, song.tracks[kMixSlot]));
  return song;
}

}  // namespace tam
