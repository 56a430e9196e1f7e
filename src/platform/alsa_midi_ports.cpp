/*
 * Finds the ports of the ALSA sequencer and sends MIDI to one of them. Each operation starts with
 * OpenAlsaSequencer, which hands out a raw non-blocking handle: the listing closes it before
 * returning, while an AlsaMidiOutput keeps it for its lifetime. Open connects a source port to the
 * chosen destination, and Send and SysEx then address their events to that port's subscribers, so
 * they never name the destination themselves.
 */
#include "platform/alsa_midi_ports.h"

#include <alsa/asoundlib.h>
#include <unistd.h>

#include <vector>

namespace tam::platform {

namespace {

constexpr const char* kSequencerDevice = "/dev/snd/seq";

// ALSA prints its own errors to standard error; ours are returned instead.
void QuietAlsaError(const char*, int, const char*, int, const char*, ...) {}

// Also false when the device exists but this process may not both read and write it.
bool HasSequencer() { return access(kSequencerDevice, R_OK | W_OK) == 0; }

}  // namespace

// The caller owns the returned handle and must close it with snd_seq_close. A null `error` is
// allowed and only loses the reason.
snd_seq_t* OpenAlsaSequencer(int streams, std::string* error) {
  // The handler is global to the process, so it silences ALSA's messages for other users of the
  // library too. It is set before the first call that could print.
  snd_lib_error_set_handler(&QuietAlsaError);
  if (!HasSequencer()) {
    if (error) *error = std::string("no ALSA sequencer (") + kSequencerDevice + " is missing)";
    return nullptr;
  }
  snd_seq_t* seq = nullptr;
  const int result = snd_seq_open(&seq, "default", streams, SND_SEQ_NONBLOCK);
  if (result < 0) {
    if (error) *error = std::string("cannot open the ALSA sequencer: ") + snd_strerror(result);
    return nullptr;
  }
  snd_seq_set_client_name(seq, "Tambala");
  return seq;
}

void AlsaMidiOutput::SeqCloser::operator()(snd_seq_t* seq) const { snd_seq_close(seq); }

// Opens a temporary client for the walk and closes it at the end, so the numbers returned are a
// snapshot: a device unplugged later makes a subsequent Open fail at its connect step.
std::vector<AlsaPortInfo> ListAlsaMidiPorts(AlsaPortDirection direction) {
  std::vector<AlsaPortInfo> ports;
  snd_seq_t* seq = OpenAlsaSequencer(SND_SEQ_OPEN_DUPLEX, nullptr);
  if (!seq) return ports;
  const int own_client = snd_seq_client_id(seq);
  snd_seq_client_info_t* client_info = nullptr;
  snd_seq_port_info_t* port_info = nullptr;
  snd_seq_client_info_malloc(&client_info);
  snd_seq_port_info_malloc(&port_info);
  if (client_info && port_info) {
    // The query looks for the next client above the stored number, so -1 starts before client 0.
    snd_seq_client_info_set_client(client_info, -1);
    while (snd_seq_query_next_client(seq, client_info) >= 0) {
      const int client = snd_seq_client_info_get_client(client_info);
      if (client == SND_SEQ_CLIENT_SYSTEM || client == own_client) continue;
      snd_seq_port_info_set_client(port_info, client);
      // The port number must be reset for each client; otherwise the search would go on from the
      // last port of the previous one.
      snd_seq_port_info_set_port(port_info, -1);
      while (snd_seq_query_next_port(seq, port_info) >= 0) {
        const unsigned caps = snd_seq_port_info_get_capability(port_info);
        const unsigned wanted = direction == AlsaPortDirection::kWritable
                                    ? SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE
                                    : SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ;
        // Both bits are needed: a port with only the plain read or write capability accepts no
        // subscription, so Open could not connect to it. Ports marked as not for export are left
        // out as well.
        if ((caps & wanted) != wanted || (caps & SND_SEQ_PORT_CAP_NO_EXPORT) != 0) continue;
        ports.push_back({std::string(snd_seq_client_info_get_name(client_info)) + ": " +
                             snd_seq_port_info_get_name(port_info),
                         client, snd_seq_port_info_get_port(port_info),
                         (snd_seq_port_info_get_type(port_info) & SND_SEQ_PORT_TYPE_HARDWARE) != 0});
      }
    }
  }
  snd_seq_port_info_free(port_info);
  snd_seq_client_info_free(client_info);
  snd_seq_close(seq);
  return ports;
}

// Each early return destroys `output`, whose deleter closes the handle if one was opened, and the
// client's port goes with it.
std::unique_ptr<AlsaMidiOutput> AlsaMidiOutput::Open(const AlsaPortInfo& port, std::string* error) {
  std::unique_ptr<AlsaMidiOutput> output(new AlsaMidiOutput());
  output->seq_.reset(OpenAlsaSequencer(SND_SEQ_OPEN_OUTPUT, error));
  if (!output->seq_) return nullptr;
  snd_seq_t* seq = output->seq_.get();
  // Readable, because the connected destination takes events from this port.
  output->source_port_ = snd_seq_create_simple_port(
      seq, "Tambala music", SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
      SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
  if (output->source_port_ < 0) {
    if (error) *error = std::string("cannot create an ALSA sequencer port: ") + snd_strerror(output->source_port_);
    return nullptr;
  }
  const int connected = snd_seq_connect_to(seq, output->source_port_, port.client, port.port);
  if (connected < 0) {
    if (error) {
      *error = "cannot connect to " + port.name + " (" + std::to_string(port.client) + ":" +
               std::to_string(port.port) + "): " + snd_strerror(connected);
    }
    return nullptr;
  }
  return output;
}

AlsaMidiOutput::~AlsaMidiOutput() = default;

// Splits the status byte into message kind (high four bits) and channel (low four): 0x93 is a
// note-on for channel 3, counted from 0. Program change and channel pressure carry one data byte,
// so `data2` is ignored for them.
void AlsaMidiOutput::Send(uint8_t status, uint8_t data1, uint8_t data2) {
  snd_seq_event_t event;
  snd_seq_ev_clear(&event);
  const int channel = status & 0x0F;
  switch (status & 0xF0) {
    case 0x80: snd_seq_ev_set_noteoff(&event, channel, data1, data2); break;
    case 0x90: snd_seq_ev_set_noteon(&event, channel, data1, data2); break;
    case 0xA0: snd_seq_ev_set_keypress(&event, channel, data1, data2); break;
    case 0xB0: snd_seq_ev_set_controller(&event, channel, data1, data2); break;
    case 0xC0: snd_seq_ev_set_pgmchange(&event, channel, data1); break;
    case 0xD0: snd_seq_ev_set_chanpress(&event, channel, data1); break;
    // Two 7-bit halves, low one first, are shifted to ALSA's signed range: 0 and 64 give 8192 -
    // 8192 = 0 (centre), 127 and 127 give 8191, and 0 and 0 give -8192.
    case 0xE0: snd_seq_ev_set_pitchbend(&event, channel, (data1 | (data2 << 7)) - 8192); break;
    // System messages (0xF0 and up) and bytes below 0x80 have no channel form and are dropped.
    default: return;
  }
  snd_seq_ev_set_source(&event, source_port_);
  // Goes to the subscribers of the source port, which is the connection made in Open. Direct
  // delivery bypasses ALSA's queues, and the direct output call bypasses the library's buffer, so
  // no drain call is needed.
  snd_seq_ev_set_subs(&event);
  snd_seq_ev_set_direct(&event);
  snd_seq_event_output_direct(seq_.get(), &event);
}

// The event only points at the caller's bytes; they are written within this call, so `message`
// need not live longer than that.
void AlsaMidiOutput::SysEx(std::span<const uint8_t> message) {
  if (message.empty()) return;
  snd_seq_event_t event;
  snd_seq_ev_clear(&event);
  // ALSA takes a non-const pointer but only reads the bytes.
  snd_seq_ev_set_sysex(&event, static_cast<unsigned>(message.size()), const_cast<uint8_t*>(message.data()));
  snd_seq_ev_set_source(&event, source_port_);
  snd_seq_ev_set_subs(&event);
  snd_seq_ev_set_direct(&event);
  snd_seq_event_output_direct(seq_.get(), &event);
}

}  // namespace tam::platform
