#pragma once
#include <functional>
#include <list>
#include <memory>

#include "platform/bitmap.h"
#include "platform/surface.h"

namespace tam {

// A bitmap registered with the sprite manager. Our display has no hardware blitter, so every
// sprite lives in system memory: opaque ones keep their bitmap, transparent ones keep the
// run-length compact form only.
class Sprite {
 public:
  virtual ~Sprite() = default;
  // Draws the sprite with its top-left corner at (x, y) on `target`.
  virtual void DrawAt(platform::Surface& target, int x, int y) const = 0;
  // Copies the bitmap into video memory again; nothing for system-memory sprites.
  virtual void Reload() {}
  // True when the sprite has what it needs to draw.
  virtual bool IsValid() const = 0;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
};

// The sprite manager every stage draws its bitmaps through.
class GraphicManager {
 public:
  // `target` answers the current drawing context (the back page, normally).
  GraphicManager(std::function<platform::Surface&()> target, bool compact_transparent, bool use_video_memory);
  ~GraphicManager();

  // Deletes every listed sprite and makes all (video) memory free again.
  void Empty();
  // Calls Reload on every listed sprite (after the program regains the focus).
  void ReloadAll();
  // Takes the bitmap; an empty one ends the program with the kit's fatal box.
  Sprite* AddOpaque(platform::Bitmap bitmap, bool host_only = false);
  // Takes the bitmap; pixels of `transparent` are not drawn.
  Sprite* AddTransparent(platform::Bitmap bitmap, uint8_t transparent);
  // Draws the sprite at (x, y) on the current drawing context; null draws nothing.
  void DrawSprite(const Sprite* sprite, int x, int y);

  size_t Count() const { return sprites_.size(); }
  bool HasHardwareBlitter() const { return false; }
  bool UsesVideoMemory() const { return use_video_memory_; }

 private:
  Sprite* List(std::unique_ptr<Sprite> sprite);

  std::function<platform::Surface&()> target_;
  bool compact_transparent_;
  bool use_video_memory_;
  std::list<std::unique_ptr<Sprite>> sprites_;
  std::list<std::unique_ptr<Sprite>> unlisted_;  // invalid sprites: returned, never drawn
};

}  // namespace tam
