#include "shell/controller_message.h"

namespace tam {
namespace {

// Key messages of the navigation keys the controller can send.
platform::PadTranslation Key(uint32_t message) {
  platform::PadTranslation t;
  t.key_message = message;
  return t;
}

// A key-down whose parameters are passed on unchanged: the scan code is bits 16-23 of l and
// the character is what the system's translation of virtual key w gives.
platform::PadTranslation Unchanged(uint32_t w, uint32_t l) {
  uint32_t character = 0;
  if (w == 0x1B) character = 0x1B;
  else if (w == 0x0D) character = 0x0D;
  return Key(((l >> 16) & 0xFF) * 256 + character);
}

}  // namespace

platform::PadTranslation TranslateControllerMessage(uint32_t w, uint32_t l) {
  platform::PadTranslation ends;
  ends.ends_pass = true;
  if (w <= 11) return Key(0);  // a controller key: virtual key 12, scan code 0
  if (w == 12) return ends;
  if (w == 15) {
    switch (l) {
      case 1: return Key(0x011B);
      case 2: return Key(0x1C0D);
      case 4: return Key(0x4B00);
      case 5: return Key(0x5000);
      case 6: return Key(0x4800);
      case 7: return Key(0x4D00);
      case 3:
      case 11: return ends;
      default: return Unchanged(w, l);
    }
  }
  if (w >= 128 && w <= 139) {
    const uint32_t scan = w <= 137 ? w - 69 : (w == 138 ? 0x57 : 0x58);
    return Key(scan * 256);
  }
  return Unchanged(w, l);
}

}  // namespace tam
