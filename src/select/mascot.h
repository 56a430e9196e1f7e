#pragma once
#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "play/mascot_sink.h"
#include "platform/bitmap.h"
#include "select/character_records.h"

namespace tam {

class GraphicManager;
class Sprite;

// The mascot of the game screen: dances its idle row and answers judgements with a reaction
// row until none has come for 2000 ticks.
class Mascot : public MascotSink {
 public:
  static constexpr int kX = 478;
  static constexpr int kY = 240;
  static constexpr int32_t kStepInterval = 500;
  static constexpr int32_t kBackToIdle = 2000;

  // Reads the eight names (and records) at start-up.
  void LoadNames(std::FILE* stream);
  // Loads the current character's frames "C%02d%02d.bmp" as transparent sprites.
  void LoadFrames(GraphicManager& graphics, const std::function<platform::Bitmap(const std::string&)>& load);
  void Reset();
  void SetPosition(int x, int y) { x_ = x; y_ = y; }
  // One frame: steps every 500 clock units and draws the frame of the table.
  void Animate(GraphicManager& graphics, int32_t clock);
  void PreviousCharacter() { current_ = static_cast<int16_t>((current_ + kCharacterCount - 1) % kCharacterCount); }
  void NextCharacter() { current_ = static_cast<int16_t>((current_ + 1) % kCharacterCount); }
  void SetCurrent(int character) { current_ = static_cast<int16_t>(((character % 8) + 8) % 8); }
  int Current() const { return current_; }
  const std::string& Name(int character) const { return records_[static_cast<size_t>(character & 7)].name; }

  // A judgement's reaction (from play, under its lock).
  void React(MascotReaction row, int frame, int32_t song_clock) override;

  int Row() const { return row_; }
  int Step() const { return step_; }

 private:
  std::array<CharacterRecord, kCharacterCount> records_{};
  int16_t current_ = 0;
  int x_ = kX;
  int y_ = kY;
  std::vector<Sprite*> frames_;
  int32_t last_step_time_ = 0;
  int16_t step_ = 0;
  int16_t row_ = 0;
  int32_t last_judgement_ = -1'000'000;
  std::mutex reaction_mutex_;  // React comes from the play lock, Animate from the frame
};

}  // namespace tam
