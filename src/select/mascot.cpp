/*
 * Turns a character's 4 x 5 table into a looping animation that judgements can interrupt.
 * LoadNames has to run before LoadFrames, which takes the frame count and transparent colour from
 * the records. React then sets row and step, and Animate advances and draws them, sharing that
 * state under reaction_mutex_.
 */
#include "select/mascot.h"

#include "gfx/graphic_manager.h"

namespace tam {

void Mascot::LoadNames(std::FILE* stream) { records_ = ReadCharacterRecords(stream); }

void Mascot::Reset() {
  std::lock_guard lock(reaction_mutex_);
  step_ = 0;
  last_step_time_ = 0;
  row_ = 0;
  last_judgement_ = -1'000'000;
}

void Mascot::LoadFrames(GraphicManager& graphics, const std::function<platform::Bitmap(const std::string&)>& load) {
  Reset();
  frames_.clear();
  const CharacterRecord& record = records_[static_cast<size_t>(current_)];
  for (int frame = 0; frame < record.frame_count; ++frame) {
    char name[32];
    std::snprintf(name, sizeof name, "C%02d%02d.bmp", current_, frame);
    frames_.push_back(graphics.AddTransparent(load(name), record.transparent));
  }
}

void Mascot::React(MascotReaction row, int frame, int32_t song_clock) {
  std::lock_guard lock(reaction_mutex_);
  row_ = static_cast<int16_t>(row);
  step_ = static_cast<int16_t>(frame % 5);
  last_judgement_ = song_clock;
}

void Mascot::Animate(GraphicManager& graphics, int32_t clock) {
  int row, step;
  {
    std::lock_guard lock(reaction_mutex_);
    if (clock - last_step_time_ > kStepInterval) {
      if (++step_ >= 5) {
        step_ = 0;
        // Tested only when the step wraps, so a reaction row plays to its end before the idle row
        // returns.
        if (clock - last_judgement_ > kBackToIdle) row_ = 0;
      }
      last_step_time_ = clock;
    }
    row = row_;
    step = step_;
  }
  const CharacterRecord& record = records_[static_cast<size_t>(current_)];
  const int frame = record.table[static_cast<size_t>(row)][static_cast<size_t>(step)];
  // A table value without a loaded frame draws nothing.
  if (frame < static_cast<int>(frames_.size())) graphics.DrawSprite(frames_[static_cast<size_t>(frame)], x_, y_);
}

}  // namespace tam
