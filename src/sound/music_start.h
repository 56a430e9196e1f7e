#pragma once

namespace tam {

// When the sound engine starts its music side: at once (InitMusic), or with the soundfont
// loading on a worker thread (StartMusic; FinishMusic completes it).
enum class MusicStart { kNow, kInBackground };
// Whether FinishMusic waits for the soundfont.
enum class MusicWait { kNo, kYes };

}  // namespace tam
