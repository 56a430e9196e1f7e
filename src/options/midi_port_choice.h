#pragma once
#include <string>

namespace tam {

class CEarDS;

// The MIDI output ports as the port dialog sees them: a list of descriptions, the one in use,
// and the choice of another.
class MidiPortChoice {
 public:
  virtual ~MidiPortChoice() = default;
  virtual int Count() const = 0;
  // The description of port `index` (0 <= index < Count()).
  virtual std::string Description(int index) const = 0;
  // The index of the port in use.
  virtual int Current() const = 0;
  // Makes port `index` the output; true when it is in use afterwards.
  virtual bool Select(int index) = 0;
};

// The sound engine's port list: the built-in synthesizer and every ALSA sequencer port.
class EnginePortChoice final : public MidiPortChoice {
 public:
  // `engine` may be null (no sound device): the list is then empty.
  explicit EnginePortChoice(CEarDS* engine) : engine_(engine) {}
  int Count() const override;
  std::string Description(int index) const override;
  int Current() const override;
  bool Select(int index) override;

 private:
  CEarDS* engine_;
};

}  // namespace tam
