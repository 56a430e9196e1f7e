#pragma once

namespace tam {

// What the music keyboard's controller thread calls in direct mode: the play state of a game
// stage. Each call takes the receiver's own play lock; a receiver whose game is not current
// ignores presses and releases.
class PadReceiver {
 public:
  virtual ~PadReceiver() = default;
  // A device key of `velocity` (1..15) pressed on `lane` (0..6).
  virtual void OnPadKeyDown(int lane, int velocity) = 0;
  // The device key of `lane` released.
  virtual void OnPadKeyUp(int lane) = 0;
  // The special key: every lane of the human part is free again.
  virtual void ClearLaneKeys() = 0;
  // No device key holds a lane any more (direct mode changes).
  virtual void ClearLaneVelocities() = 0;
};

}  // namespace tam
