#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "device/pad_key_source.h"
#include "device/pad_keys.h"
#include "device/pad_protocol.h"
#include "device/pad_receiver.h"
#include "platform/port_io.h"

namespace tam {

// The twelve-key music keyboard on the parallel port: finds it, and reads it on a polling thread
// for the life of the program. Every key is posted as a controller message (WM_PADKEY: key,
// velocity) for the menus; in direct mode the thread also plays the lanes on the receivers (the
// game stages' play states) itself. Other key sources (MIDI keyboards) are read on the same
// thread and take the same path. The thread shares state with the main thread only through the
// receivers' play locks, the posted messages, atomics and the direct-mode lock.
class PortKeyboard {
 public:
  using PostMessage = std::function<void(uint32_t key, uint32_t velocity)>;

  PortKeyboard(platform::PortIo& io, PostMessage post);
  ~PortKeyboard();  // stops and joins the thread
  PortKeyboard(const PortKeyboard&) = delete;
  PortKeyboard& operator=(const PortKeyboard&) = delete;

  // Delay count from the file `delay_file` (see ReadDelayCount), direct mode and shift state
  // off, then the port probed with that count. True when a port answered.
  bool Open(const std::string& delay_file);
  // Adds a game's play state to the direct calls. Before StartPolling.
  void AddReceiver(PadReceiver& receiver);
  // Adds a keyboard read on the polling thread. Before StartPolling.
  void AddKeySource(std::unique_ptr<PadKeySource> source);
  // Code run first on the polling thread (marks it as the controller thread). Before StartPolling.
  void SetThreadStart(std::function<void()> start) { thread_start_ = std::move(start); }
  // Starts the polling thread unless it runs: a pass every 3 ms in direct mode, 13 ms otherwise.
  void StartPolling();
  // Ends the polling thread after its current pass and waits for it (not when called on it).
  void StopPolling();
  // Waits until the polling thread has run a whole pass that began after this call (at once when
  // it does not run). Scripted runs on the test clock call it every frame, so that every key
  // due by the frame's time is read before the next frame, however fast the clock runs.
  void WaitForPass();
  // Whether the polling thread runs.
  bool Polling() const { return running_.load(); }

  // 1 when the last frame says 'A' '^' (the keyboard answers), -1 when 'A' and something else,
  // 0 otherwise. Without the thread, first probes with delay count 3 and reads a frame.
  int IsPresent();
  // Direct mode on or off. Either way no device key holds a lane afterwards.
  void SetDirectMode(bool on);
  // Whether the thread plays the lanes itself.
  bool DirectMode() const { return direct_.load(); }

  // One pass of the polling thread without its wait: a frame read and its keys handled, then
  // the other key sources. (The thread's body; tests call it directly.)
  void PollOnce();

  // The protocol's delay count and port in use; whether the keys are shifted (F1..F12).
  int DelayCount() const { return protocol_.DelayCount(); }
  uint16_t PortBase() const { return protocol_.Base(); }
  bool Shifted() const { return shifted_.load(); }

 private:
  void Run();
  void Post(const PadKey& key);
  void PlayDirect(const PadKey& key);

  PadProtocol protocol_;
  PostMessage post_;
  std::function<void()> thread_start_;
  std::vector<PadReceiver*> receivers_;
  std::vector<std::unique_ptr<PadKeySource>> sources_;
  PadKeyDecoder decoder_;  // polling thread (or the caller of IsPresent while it is stopped)
  std::atomic<bool> running_{false};
  std::atomic<uint64_t> passes_{0};
  std::atomic<bool> direct_{false};
  std::atomic<bool> shifted_{false};
  std::atomic<uint8_t> identity1_{0};
  std::atomic<uint8_t> identity2_{0};
  std::mutex direct_mutex_;  // a pass's direct calls against SetDirectMode
  std::thread thread_;
  std::vector<PadKey> scratch_;
};

}  // namespace tam
