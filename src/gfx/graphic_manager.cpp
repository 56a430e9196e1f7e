/*
 * Owns the sprites and draws them on whatever surface target_ gives at that moment. The two Add
 * methods wrap a bitmap in a sprite, and List files it by whether it is valid and returns a plain
 * pointer, while ownership stays here. Empty destroys the listed sprites, so pointers to them must
 * not be used afterwards; invalid ones live as long as the manager.
 */
#include "gfx/graphic_manager.h"

#include "shell/fatal.h"

namespace tam {
namespace {

class HostOpaqueSprite final : public Sprite {
 public:
  explicit HostOpaqueSprite(platform::Bitmap bitmap) : bitmap_(std::move(bitmap)) {}
  void DrawAt(platform::Surface& target, int x, int y) const override { target.PutBitmap(bitmap_, x, y); }
  bool IsValid() const override { return !bitmap_.Empty(); }
  int Width() const override { return bitmap_.width; }
  int Height() const override { return bitmap_.height; }

 private:
  platform::Bitmap bitmap_;
};

class HostTransparentSprite final : public Sprite {
 public:
  HostTransparentSprite(platform::Bitmap bitmap, uint8_t transparent, bool compact)
      : transparent_(transparent) {
    // An empty bitmap is never compacted: has_compact_ would make IsValid answer true for a sprite
    // with nothing to draw.
    if (compact && !bitmap.Empty()) {
      compact_ = platform::MakeRleBitmap(bitmap, transparent);
      has_compact_ = true;
    } else {
      bitmap_ = std::move(bitmap);
    }
  }
  void DrawAt(platform::Surface& target, int x, int y) const override {
    if (has_compact_) target.PutRle(compact_, x, y);
    else target.PutBitmapTransparent(bitmap_, x, y, transparent_);
  }
  bool IsValid() const override { return has_compact_ || !bitmap_.Empty(); }
  int Width() const override { return has_compact_ ? compact_.width : bitmap_.width; }
  int Height() const override { return has_compact_ ? compact_.height : bitmap_.height; }

 private:
  // Only one of the two forms is filled, and has_compact_ tells which; drawing and the size must
  // read from that one.
  platform::Bitmap bitmap_;
  platform::RleBitmap compact_;
  bool has_compact_ = false;
  uint8_t transparent_;
};

}  // namespace

GraphicManager::GraphicManager(std::function<platform::Surface&()> target, bool compact_transparent,
                               bool use_video_memory)
    : target_(std::move(target)), compact_transparent_(compact_transparent), use_video_memory_(use_video_memory) {}

GraphicManager::~GraphicManager() = default;

void GraphicManager::Empty() { sprites_.clear(); }

void GraphicManager::ReloadAll() {
  for (auto& s : sprites_) s->Reload();
}

// The returned pointer stays good while the list grows, because each sprite is its own heap
// object.
Sprite* GraphicManager::List(std::unique_ptr<Sprite> sprite) {
  if (!sprite->IsValid()) {
    // The caller still gets a pointer that isn't null, but the sprite is left out of Count and
    // ReloadAll.
    unlisted_.push_back(std::move(sprite));
    return unlisted_.back().get();
  }
  // Reloading before listing lets a sprite that overrides Reload prepare itself before its first
  // draw; the two kinds here inherit the empty one.
  sprite->Reload();
  sprites_.push_back(std::move(sprite));
  return sprites_.back().get();
}

Sprite* GraphicManager::AddOpaque(platform::Bitmap bitmap, bool host_only) {
  (void)host_only;  // without video memory every sprite is a system-memory sprite
  if (bitmap.Empty()) KitFatalError("이미지 로딩에 실패했습니다");
  return List(std::make_unique<HostOpaqueSprite>(std::move(bitmap)));
}

Sprite* GraphicManager::AddTransparent(platform::Bitmap bitmap, uint8_t transparent) {
  // Unlike AddOpaque, an empty bitmap doesn't end the program here; List sets the sprite aside as
  // invalid.
  return List(std::make_unique<HostTransparentSprite>(std::move(bitmap), transparent, compact_transparent_));
}

void GraphicManager::DrawSprite(const Sprite* sprite, int x, int y) {
  // The surface is asked for at each draw, so a change of the drawing context takes effect with
  // the next sprite.
  if (sprite) sprite->DrawAt(target_(), x, y);
}

}  // namespace tam
