#pragma once
#include <cstdint>

#include "platform/event_pump.h"

namespace tam {

// The window message the controller thread posts to the main window.
inline constexpr uint32_t WM_PADKEY = 1035;

// Turns a controller message (parameters w and l) into what the event pump does with it:
// a key-down with a rewritten key message, nothing, or the end of the current pump pass.
platform::PadTranslation TranslateControllerMessage(uint32_t w, uint32_t l);

}  // namespace tam
