/*
 * Receives key presses and releases from one ALSA sequencer port. Open creates a client with one
 * port of its own, subscribes that port to the wanted source and returns the object only when both
 * steps succeed; on failure the smart pointer closes the half-built client. ReadNotes then drains
 * what has arrived into the caller's vector, so a caller can wait on the poll descriptor first.
 */
#include "platform/alsa_midi_input.h"

#include <alsa/asoundlib.h>
#include <poll.h>

namespace tam::platform {

void AlsaMidiInput::SeqCloser::operator()(snd_seq_t* seq) const { snd_seq_close(seq); }

AlsaMidiInput::~AlsaMidiInput() = default;

std::unique_ptr<AlsaMidiInput> AlsaMidiInput::Open(const AlsaPortInfo& port, std::string* error) {
  std::unique_ptr<AlsaMidiInput> input(new AlsaMidiInput());
  input->seq_.reset(OpenAlsaSequencer(SND_SEQ_OPEN_INPUT, error));
  if (!input->seq_) return nullptr;
  snd_seq_t* seq = input->seq_.get();
  // Writable, because the subscribed keyboard writes its events into this port.
  const int own_port = snd_seq_create_simple_port(seq, "Tambala keyboard in", SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
                                                  SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
  if (own_port < 0) {
    if (error) *error = std::string("cannot create an ALSA sequencer port: ") + snd_strerror(own_port);
    return nullptr;
  }
  const int connected = snd_seq_connect_from(seq, own_port, port.client, port.port);
  if (connected < 0) {
    if (error) {
      *error = "cannot subscribe to " + port.name + " (" + std::to_string(port.client) + ":" +
               std::to_string(port.port) + "): " + snd_strerror(connected);
    }
    return nullptr;
  }
  pollfd fd{};
  // Without exactly one descriptor, poll_fd_ stays -1. The descriptor belongs to the sequencer
  // handle, so it must not be used after this object is gone.
  if (snd_seq_poll_descriptors(seq, &fd, 1, POLLIN) == 1) input->poll_fd_ = fd.fd;
  input->name_ = port.name;
  return input;
}

void AlsaMidiInput::ReadNotes(std::vector<MidiNoteEvent>& out) {
  snd_seq_t* seq = seq_.get();
  for (;;) {
    snd_seq_event_t* event = nullptr;
    const int result = snd_seq_event_input(seq, &event);
    if (result == -ENOSPC) continue;  // the input overran: what follows still counts
    // The handle is non-blocking, so an empty queue also gives a negative result and ends the
    // loop.
    if (result < 0 || !event) return;
    // Note-off velocity is discarded: key 60 released with velocity 64 becomes {60, 0}, the same
    // as a note-on with velocity 0.
    if (event->type == SND_SEQ_EVENT_NOTEON) out.push_back({event->data.note.note, event->data.note.velocity});
    else if (event->type == SND_SEQ_EVENT_NOTEOFF) out.push_back({event->data.note.note, 0});
  }
}

}  // namespace tam::platform
