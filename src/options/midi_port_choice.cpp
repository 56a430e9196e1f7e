/*
 * Forwards the port dialog's questions to the sound engine and, when there is none, answers with
 * an empty list, index 0 and a refused choice.
 */
#include "options/midi_port_choice.h"

#include "sound/ear_ds.h"

namespace tam {

int EnginePortChoice::Count() const { return engine_ ? engine_->PortCount() : 0; }

std::string EnginePortChoice::Description(int index) const {
  return engine_ ? engine_->PortDescription(index) : std::string();
}

int EnginePortChoice::Current() const { return engine_ ? engine_->CurrentPortIndex() : 0; }

bool EnginePortChoice::Select(int index) { return engine_ && engine_->SelectPort(index) == 1; }

}  // namespace tam
