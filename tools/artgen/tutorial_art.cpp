// The tutorial's pictures: the captions that teach the game (its real keys and screens) and the
// screens the tutorial shows, composed from the real screens' pictures with the texts the
// program draws on them, and cut into the pieces the tutorial's script puts back one by one.
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "art/canvas.h"
#include "art/compose.h"
#include "art/preview_png.h"
#include "art/text.h"
#include "art_set.h"
#include "game_layout.h"
#include "game_preview.h"
#include "mascot_cast.h"
#include "post_layout.h"
#include "preview_draw.h"
#include "scene_kit.h"
#include "screen_kit.h"
#include "select_layout.h"
#include "stages/tutorial_keys.h"

namespace tam::tools::artgen {
namespace {

using art::Align;
using art::Hex;
using art::Rect;
using platform::Bitmap;

// The song the tutorial chooses: one of the songs that ship with the game, as its entry shows.
constexpr const char* kSongFolder = "Originals";
// Rows of the opened song folder, in list order. ComposeSelect puts [..] above them, so entry i
// lies on cursor i + 1: Paper Lanterns is entry 2 and cursor 3. MakeSelectScene passes those
// cursor numbers as plain constants, so a reordered list needs them changed too.
constexpr const char* kSongs[] = {"Blue Alley Walk", "Neon Circuit", "Paper Lanterns", "Starfield Run"};
constexpr const char* kSongTitle = "Paper Lanterns";
constexpr const char* kSongGenre = "Pop";
constexpr const char* kSongArtist = "Brasswood Studio";
constexpr const char* kSongLength = "Length 02:07";
// Counted from 0, while the pictures count from 1: ComposeSelect adds one, and level 4 loads
// Level05.bmp.
constexpr int kSongLevel = 4;
// Its first two parts (program 2 and program 49 of the General MIDI list) of five.
struct Part {
  const char* counter;
  const char* name;
  // Number in the picture's name: 4 gives Inst4.bmp.
  int instrument_class;
  // Palette index in which the part's name is written.
  int colour;
};
// SelectState::part indexes this table, so its order is the order in which the tutorial steps
// through the parts.
constexpr Part kSongParts[] = {{"1/5", "Bright Acoustic Piano", 0, 139}, {"2/5", "String Ensemble 1", 4, 134}};
// The typing frames in MakeSelectScene are counted for these eight letters. A name of another
// length shifts the frame on which the typing is complete.
constexpr const char* kPlayerName = "NEWCOMER";

// Looks up a picture the set already holds. An unknown name gives a shared empty bitmap instead of
// an error, so a wrong name is not reported here. The result refers to the set's own bitmap:
// callers that draw on a picture first copy it into a Bitmap of their own.
const Bitmap& Pic(const ArtSet& set, const std::string& name) {
  static const Bitmap kNothing;
  const Picture* p = set.Find(name);
  return p ? p->bitmap : kNothing;
}

// A screen being composed: the 8-bit pictures first, then the texts in their palette colours.
class Screen {
 public:
  // Takes the base by value, so drawing on it leaves the set's picture as it was. The set is held
  // by reference and must outlive the screen.
  Screen(const ArtSet& set, Bitmap base) : set_(set), base_(std::move(base)) {}
  // Gives direct access to the 8-bit layer. Blits made here end up below the texts even when they
  // come after a Text call, because the texts wait until Image.
  Bitmap& Pixels() { return base_; }
  // Text with its top at `top`, like the program's top-aligned texts.
  void Text(const std::string& text, double x, double top, int colour, double size = 9,
            Align align = Align::kLeft, bool bold = false) {
    texts_.push_back([=, this](cairo_t* cr) {
      const art::Font font{bold ? set_.Fonts().Bold() : set_.Fonts().Regular(), size};
      // The label is placed 0.8 of the font size below the wanted top: size 10 at top 20 is drawn
      // at y 28.
      art::DrawLabel(cr, font, text, x, top + size * 0.8, align,
                     {.fill = art::FromPalette(set_.Palette().colours, colour)});
    });
  }
  // Queues free drawing in the same list as the texts, so it runs in call order with them. The
  // callback runs inside Image, and what it captures by reference must still exist then.
  void Paint(std::function<void(cairo_t*)> paint) { texts_.push_back(std::move(paint)); }
  // Turns the base into a fresh RGBA canvas and replays the queue on it, first call first. Later
  // texts cover earlier ones, which the shadowed texts below depend on. The base itself stays free
  // of text, so calling it again gives the same picture.
  art::RgbaImage Image() const {
    art::Canvas canvas = art::CanvasFromImage(art::BitmapToImage(base_));
    for (const auto& t : texts_) t(canvas.Cr());
    return canvas.ToImage();
  }

 private:
  const ArtSet& set_;
  Bitmap base_;
  // Drawing calls waiting for Image. Their order is their stacking order.
  std::vector<std::function<void(cairo_t*)>> texts_;
};

// ---- Captions ----

struct Caption {
  // Name under which MakeTutorialArt adds the finished picture to the set.
  std::string name;
  int width, height;
  std::string heading;
  // Broken by hand: PaintCaption draws one label per entry and does no wrapping, so an entry has
  // to fit the board's width from x 12 on.
  std::vector<std::string> lines;
  int keycap_top = 0;  // a row of seven blank key caps at this height, for the player's keys
};

// A blank key cap: the tutorial writes the player's key on it.
void PaintKeycap(cairo_t* cr, Rect r) {
  // The half-pixel inset centres the one-pixel outline on whole pixels. On the integer edge it
  // would smear over two rows of pixels.
  art::RoundedRectPath(cr, r.Inset(0.5), 3);
  auto face = art::LinearGradient(0, r.y, 0, r.Bottom(), {{0, Hex(0xfff3d6)}, {1, Hex(0xc9a66a)}});
  face.Use(cr);
  // Keeps the path after filling, because the stroke on the next line outlines the same shape. A
  // plain fill would clear it.
  cairo_fill_preserve(cr);
  scene::Stroke(cr, Hex(0x3a2206), 1);
}

// Paints from back to front: board, two rims, heading, rule, text lines, then the key caps if the
// caption asks for them. The positions are fixed from the top edge and the size comes from the
// caption, so nothing here notices text that runs past the board.
art::RgbaImage PaintCaption(const art::FontFaces& fonts, const Caption& c) {
  art::Canvas canvas(c.width, c.height);
  cairo_t* cr = canvas.Cr();
  // A square lacquered board with a brass rim: opaque to its corners.
  art::FillVertical(cr, {0, 0, double(c.width), double(c.height)}, Hex(0x2a1a10), Hex(0x100806));
  // A line two pixels wide centred one pixel inside the edge covers exactly the outermost two
  // pixels on each side.
  cairo_rectangle(cr, 1, 1, c.width - 2, c.height - 2);
  scene::Stroke(cr, scene::kBrass, 2);
  // Starting at 4.5, the one-pixel line fills pixel 4 and leaves a gap of two pixels to the brass
  // rim.
  cairo_rectangle(cr, 4.5, 4.5, c.width - 9, c.height - 9);
  scene::Stroke(cr, scene::kBrassDark, 1);
  art::DrawLabel(cr, {fonts.Bold(), 11}, c.heading, 12, 20, Align::kLeft,
                 {.fill = Hex(0xffc860), .shadow_dy = 1, .shadow_alpha = 0.6, .tracking = 1});
  cairo_move_to(cr, 12, 25.5);
  cairo_line_to(cr, c.width - 12, 25.5);
  scene::Stroke(cr, scene::kBrassDark, 1);
  // Text lines are 14 pixels apart: four of them are drawn at y 40, 54, 68 and 82. A caption with
  // key caps needs a keycap_top below its last line.
  double y = 40;
  for (const std::string& line : c.lines) {
    art::DrawLabel(cr, {fonts.Regular(), 10}, line, 12, y, Align::kLeft, {.fill = Hex(0xf4ead2)});
    y += 14;
  }
  // Zero, the default, means that the caption has no key caps.
  if (c.keycap_top > 0) {
    for (int lane = 0; lane < 7; ++lane) {
      // The places come from the tutorial stage's own header and not from numbers here, so that
      // the caps and the keys written on them later can agree. The rectangle holds edges, while
      // PaintKeycap takes a position and a size, hence the differences.
      const platform::Rect cap = tutorial::KeycapRect(lane, c.keycap_top);
      PaintKeycap(cr, {double(cap.left), double(cap.top), double(cap.right - cap.left), double(cap.bottom - cap.top)});
    }
  }
  return canvas.ToImage();
}

// The table of the tutorial's words. The first digit of a name is one higher than the scene number
// in the comments: scene 2, the select screen, has the 300s, and the opening caption is 101. The
// last field is given just for the two captions that show the player's keys.
std::vector<Caption> Captions() {
  const int kRightW = 286, kRightH = 140;  // captions at (347, 332)
  // At x 30 these boards end at 420, left of the song list that MakeSelectScene cuts from x 433,
  // so list and caption can be seen together.
  const int kLeftW = 390, kLeftH = 112;    // captions at (30, 332)
  return {
      {"TUT_EVENT_101.bmp", 262, 116, "TAMBALA TUTORIAL",
       {"How to play, in eight short scenes.", "Sit back and watch, or press any key", "or click to go back to the main menu."}},
      // Scene 1: the options screen.
      {"TUT_EVENT_200.bmp", kRightW, kRightH, "THE OPTIONS",
       {"Options (F5 on the main menu) set the note", "speed, the volume, the MIDI output and the", "seven play keys. What you set here is kept", "for the next time you play."}},
      {"TUT_EVENT_201.bmp", kRightW, kRightH, "NOTE SPEED",
       {"How fast the notes fall towards the line.", "Faster notes stand further apart and are", "easier to tell apart. During a song the", "Up and Down keys change it too."}},
      {"TUT_EVENT_202.bmp", kRightW, kRightH, "VOLUME",
       {"The volume of the music and the sounds,", "in steps of 5. During a song the Left and", "Right keys change it too."}},
      {"TUT_EVENT_203.bmp", kRightW, kRightH, "MIDI OUTPUT",
       {"Where the music is played: the built-in", "synthesizer, or a MIDI instrument or", "program on an ALSA sequencer port."}},
      {"TUT_EVENT_204.bmp", kRightW, kRightH, "PLAY KEYS",
       {"The seven keys that play the lanes, from", "left to right. Click one and press the new", "key. Yours are:"},
       tutorial::kPlayKeysKeycapTop},
      {"TUT_EVENT_205.bmp", kRightW, kRightH, "BACK TO THE MENU",
       {"Esc or the back button returns to the", "main menu. Next: choosing a song on the", "select screen."}},
      // Scene 2: the select screen.
      {"TUT_EVENT_300.bmp", kLeftW, kLeftH, "CHOOSING A SONG",
       {"This is the select screen: Play (F1) on the main menu.", "The two buttons on the left choose the kind of songs:", "Tambala songs above, Be-Music Script songs below (F8)."}},
      {"TUT_EVENT_301.bmp", kLeftW, kLeftH, "THE SONG LIST",
       {"Folders and songs are listed on the right. Click a line", "to highlight it (or use Up and Down); click it twice or", "press Enter to open a folder. [..] goes back up."}},
      {"TUT_EVENT_302.bmp", kLeftW, kLeftH, "MOVING FASTER",
       {"PgUp and PgDn move a page, Home and End jump to the", "first and last line. A long list has a bar on the right", "that you can drag."}},
      {"TUT_EVENT_303.bmp", kLeftW, kLeftH, "YOUR MASCOT",
       {"The arrows under the mascot (or F2 and F4) choose", "who dances beside the notes while you play, and how", "it cheers or sulks at your playing."}},
      {"TUT_EVENT_304.bmp", kLeftW, kLeftH, "YOUR NAME",
       {"Click the name field above the mascot (or press F7)", "to type the name that goes into the score tables."}},
      {"TUT_EVENT_305.bmp", kLeftW, kLeftH, "TYPE, THEN ENTER",
       {"Up to 8 letters and digits; Backspace takes one", "back. Enter or Esc ends the typing."}},
      {"TUT_EVENT_306.bmp", kLeftW, kLeftH, "A SONG",
       {"Click a song: its genre, artist, length, level and the", "best player so far appear on the board at the top.", "Click it twice or press Enter to play it."}},
      {"TUT_EVENT_307.bmp", kLeftW, kLeftH, "YOUR PART",
       {"The board at the top right shows the instrument you", "will play. Left and Right choose another part of the", "song."}},
      {"TUT_EVENT_308.bmp", kLeftW, kLeftH, "THE MIX PART",
       {"The last choice, the mix part, is the tune and its", "counter-line together. Only a mix-part play goes on to", "the result screen and into the score table."}},
      {"TUT_EVENT_309.bmp", kLeftW, kLeftH, "START",
       {"Click Start (or press Enter) to load the song.", "Main (or Esc) goes back to the main menu."}},
      // Scene 3: the loading screen.
      {"TUT_EVENT_401.bmp", kLeftW, kLeftH, "LOADING",
       {"The song is loaded. When the corner reads \"Load", "Complete. Press Any Key\", press a key or click to", "start playing. Esc goes back to the select screen."}},
      // Scene 4: the play screen.
      {"TUT_EVENT_500.bmp", kRightW, kRightH, "THE PLAY SCREEN",
       {"The notes of your part fall in seven lanes.", "Play each note as it reaches the line at", "the bottom. The rest of the song plays", "by itself."}},
      {"TUT_EVENT_501.bmp", kRightW, kRightH, "THE NOTES",
       {"Each lane is one key. A long bar is a held", "note: press its key as the bar arrives and", "hold it down until the bar has passed."}},
      {"TUT_EVENT_502.bmp", kRightW, kRightH, "THE KEYS",
       {"The lanes are played, from left to right,", "with these keys (Options: play keys):"},
       tutorial::kTheKeysKeycapTop},
      {"TUT_EVENT_503.bmp", kRightW, kRightH, "JUDGEMENT",
       {"Hit, Good, Fault or Miss: the closer to the", "line, the more points. Hits in a row make a", "combo, and a run of them earns a bonus."}},
      {"TUT_EVENT_504.bmp", kRightW, kRightH, "F2: THE OTHER PARTS",
       {"F2 switches the rest of the band between", "soft, silent and full, so that you can hear", "your own part better while you learn it."}},
      {"TUT_EVENT_505.bmp", kRightW, kRightH, "F3: HIDDEN NOTES",
       {"F3 hides the notes over the last 100", "pixels before the line: play by ear.", "Press F3 again to see them."}},
      {"TUT_EVENT_506.bmp", kRightW, kRightH, "F5 AND F6",
       {"F5 hides or shows the judgement texts, F6", "the level bars of the other parts along", "the bottom of the screen."}},
      {"TUT_EVENT_507.bmp", kRightW, kRightH, "SPEED, VOLUME, END",
       {"Up and Down change the note speed (the", "digit here), Left and Right the volume.", "Esc ends the song early."}},
      // Scenes 5 to 7: playing, the result, the end.
      {"TUT_EVENT_601.bmp", kLeftW, kLeftH, "PLAY ALONG",
       {"Every note you play is judged at once; the mascot", "reacts, and the panel on the right shows the tempo,", "your part and the time. The song ends by itself."}},
      {"TUT_EVENT_701.bmp", kLeftW, kLeftH, "THE RESULT",
       {"Your score counts up (any key: faster) and takes its", "place among the song's 50 best. R plays the song", "again, S goes back to the select screen."}},
      {"TUT_EVENT_801.bmp", kLeftW, kLeftH, "THAT IS ALL",
       {"Choose Play on the main menu to begin, and Options", "to change the keys, speed and volume. The tutorial", "now returns to the main menu. Have fun!"}},
  };
}

// ---- The select screen ----

struct SelectState {
  bool in_folder = false;  // the song folder, else the Album folder
  // Highlighted row, counted from 0 with [..] as row 0.
  int cursor = 0;
  // Index into mascot::Cast() and also the number in the mascot's picture name, so both have to
  // follow the same order.
  int mascot = 0;
  std::string name = "PLAYER";
  // Adds an underscore as the typing mark and changes the name's colour.
  bool editing = false;
  bool song = false;      // the info board shows the song
  int part = -1;          // the part board shows this part of kSongParts, or the mix part (-2)
};

// Builds the whole select screen anew from one state, and the callers cut out the piece they need.
// Since nothing carries over from an earlier call, a state has to set just the fields that show
// inside its cut.
Screen ComposeSelect(const ArtSet& set, const SelectState& s) {
  using namespace select;
  Screen screen(set, Pic(set, "bgselect.bmp"));
  Bitmap& px = screen.Pixels();
  char mascot[16];
  // Two digits for the mascot and a fixed 00: mascot 3 loads C0300.bmp.
  std::snprintf(mascot, sizeof mascot, "C%02d00.bmp", s.mascot);
  Blit(px, Pic(set, mascot), kMascotX, kMascotY, mascot::kKey);
  Blit(px, Pic(set, "MODECD00.bmp"), kKindButtons[0].x, kKindButtons[0].y, std::nullopt);
  // The highlight bar goes into the pixel layer, so the row's text comes out on top of it. The
  // cursor is not checked against the number of rows: the song folder has rows 0 to 4, the Album
  // folder 0 to 2.
  FillRect(px, kBarLeft, kLineTop + kLineH * s.cursor, kBarRight, kLineTop + 14 + kLineH * s.cursor, 13);
  std::vector<std::string> lines = {"[..]"};
  if (s.in_folder)
    for (const char* song : kSongs) lines.push_back(song);
  else
    lines = {"[..]", "[Classics]", "[Originals]"};
  // Row j has its top at 128 + 14 * j, so row 3 starts at 170. The step has to match kLineH, which
  // places the bar.
  for (size_t j = 0; j < lines.size(); ++j) screen.Text(lines[j], 442, 129 + 14.0 * j - 1, 214);
  screen.Text(mascot::Cast()[static_cast<size_t>(s.mascot)].name, kMascotNameX, kMascotNameY - 5, 18, 8,
              Align::kCentre);
  // While editing, an empty name still shows the underscore, so the cleared field can be told from
  // one that is not being typed in.
  screen.Text(s.editing ? s.name + "_" : s.name, kNameCentreX, kNameCentreY - 4, s.editing ? 18 : 47, 7,
              Align::kCentre);
  if (s.song) {
    char level[16];
    std::snprintf(level, sizeof level, "Level%02d.bmp", kSongLevel + 1);
    Blit(px, Pic(set, level), kLevelX, kLevelY, std::nullopt);
    screen.Text(kSongGenre, 25, 21, 18, 18, Align::kLeft, true);
    screen.Text(kSongArtist, 25, 50, 18);
    screen.Text(kSongLength, 25, 74, 18, 8);
    screen.Text("Leader", 25, 86, 18, 8);
    screen.Text(std::string("Made by ") + kSongArtist + ", Sequencer tamc", 25, 98, 134);
  }
  // The part values -1 and -2 are markers and must not reach kSongParts. This line handles the mix
  // part, the next block takes indexes from 0 up, and -1 passes both and leaves the part board as
  // the background has it.
  if (s.song && s.part == -2) Blit(px, Pic(set, "select_synthmode.bmp"), kSynthModeX, kSynthModeY, std::nullopt);
  if (s.song && s.part >= 0) {
    const Part& part = kSongParts[s.part];
    const std::string inst = "Inst" + std::to_string(part.instrument_class) + ".bmp";
    // The same instrument picture appears in two places, on the part board and on the card.
    Blit(px, Pic(set, inst), kInstX, kInstY, 236);
    Blit(px, Pic(set, inst), kCardInstX, kCardInstY, 236);
    Blit(px, Pic(set, "select_instmode.bmp"), kInstModeX, kInstModeY, std::nullopt);
    screen.Text(part.counter, 614, 24, 18, 8, Align::kRight);
    screen.Text(part.name, 466, 24, part.colour, 8);
  }
  // The hint belongs to any chosen part, the mix part included, so the test is against -1 and not
  // for an index.
  if (s.song && s.part != -1) screen.Text("LEFT/RIGHT : Mode Change", 533, 101, 139, 8, Align::kCentre);
  return screen;
}

// ---- Adding pictures ----

bool AddOpaqueCut(ArtSet& set, const std::string& name, const art::RgbaImage& image, int x, int y, int w,
                  int h) {
  // x and y serve twice: as the corner of the cut in the composed image and, through screen::At,
  // as the place the piece has on the screen.
  return screen::AddCut(set, name, image, x, y, w, h, screen::At(set.ArtIndexes(), x, y));
}

// A full screen is simply a cut from the top left corner with the size of the screen.
bool AddScreen(ArtSet& set, const std::string& name, const art::RgbaImage& image) {
  return AddOpaqueCut(set, name, image, 0, 0, screen::kW, screen::kH);
}

// Adds the opening screen and then the pieces 3i00 to 3i25: 0 to 3 the list, 4 to 6 the mascots, 7
// to 19 the name, 20 to 22 the list again, 23 to 25 the boards. The first picture that cannot be
// added ends the work with false.
bool MakeSelectScene(ArtSet& set) {
  // Where the pieces go back on the screen (the tutorial's positions) and their sizes.
  constexpr int kListX = 433, kListY = 121, kListW = 192, kListH = 310;
  // Local to this function: the area to cut, not the point of the same name at which ComposeSelect
  // draws the mascot.
  constexpr int kMascotX = 291, kMascotY = 233, kMascotW = 76, kMascotH = 59;
  // The field ends at y 231 and the mascot's area begins at 233, so either piece can be put back
  // without touching the other.
  constexpr int kNameX = 313, kNameY = 220, kNameW = 54, kNameH = 11;
  // Lies inside the 640 by 118 information strip, reaching x 624 and y 114. Pieces 24 and 25 can
  // therefore change the part alone on top of piece 23.
  constexpr int kPartX = 434, kPartY = 10, kPartW = 190, kPartH = 104;
  constexpr int kInfoW = 640, kInfoH = 118;

  // The defaults are the state on entering: Album folder, [..] highlighted, first mascot, the name
  // PLAYER and empty boards.
  SelectState start;
  if (!AddScreen(set, "TUT_EVENT_301A.bmp", ComposeSelect(set, start).Image())) return false;
  // Composes a state and keeps just the list area. Mascot, name and boards lie outside the cut,
  // which is why the later list calls can leave them at their defaults although the scene has
  // moved on.
  auto list = [&](int n, SelectState s) {
    char name[32];
    std::snprintf(name, sizeof name, "TUT_EVENT_3i%02d.bmp", n);
    return AddOpaqueCut(set, name, ComposeSelect(set, s).Image(), kListX, kListY, kListW, kListH);
  };
  // The Album folder with [..] and then [Classics] highlighted; the song folder opened with
  // [..] and then its second song highlighted.
  if (!list(0, {.cursor = 0}) || !list(1, {.cursor = 1}) || !list(2, {.in_folder = true, .cursor = 0}) ||
      !list(3, {.in_folder = true, .cursor = 2}))
    return false;
  // The mascot arrows: the next three mascots (the last one stays for the rest of the scene).
  for (int i = 0; i < 3; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "TUT_EVENT_3i%02d.bmp", 4 + i);
    if (!AddOpaqueCut(set, name, ComposeSelect(set, {.mascot = 1 + i}).Image(), kMascotX, kMascotY, kMascotW,
                      kMascotH))
      return false;
  }
  // The name field: cleared for typing, the name typed letter by letter, a ninth letter that
  // is refused, and the name kept after Enter.
  const std::string typed = kPlayerName;
  // One frame per step: 7 is the empty field, 8 to 15 add a letter each, 16 to 18 repeat the full
  // name, and 19 shows it with the typing ended.
  for (int n = 7; n <= 19; ++n) {
    SelectState s{.mascot = 3, .editing = n < 19};
    // Frame n shows n - 7 letters: frame 10 gives NEW. Frame 16 asks for nine and the minimum
    // holds it at eight, which is the refused letter.
    s.name = n == 7 ? "" : typed.substr(0, std::min<size_t>(typed.size(), static_cast<size_t>(n - 7)));
    char name[32];
    std::snprintf(name, sizeof name, "TUT_EVENT_3i%02d.bmp", n);
    if (!AddOpaqueCut(set, name, ComposeSelect(set, s).Image(), kNameX, kNameY, kNameW, kNameH)) return false;
  }
  // The song folder: the last song highlighted twice (two single clicks), then the chosen song
  // with its information board.
  if (!list(20, {.in_folder = true, .cursor = 4}) || !list(21, {.in_folder = true, .cursor = 4}) ||
      !list(22, {.in_folder = true, .cursor = 3}))
    return false;
  // The chosen song: its boards across the top with the first part, then the next part and
  // the mix part on the part board.
  SelectState chosen{.in_folder = true, .cursor = 3, .mascot = 3, .name = typed, .song = true, .part = 0};
  // The first board piece takes the full width, since song details and part appear at the same
  // moment.
  if (!AddOpaqueCut(set, "TUT_EVENT_3i23.bmp", ComposeSelect(set, chosen).Image(), 0, 0, kInfoW, kInfoH))
    return false;
  chosen.part = 1;
  if (!AddOpaqueCut(set, "TUT_EVENT_3i24.bmp", ComposeSelect(set, chosen).Image(), kPartX, kPartY, kPartW, kPartH))
    return false;
  // The marker for the mix part: ComposeSelect then draws the mix picture instead of an
  // instrument.
  chosen.part = -2;
  return AddOpaqueCut(set, "TUT_EVENT_3i25.bmp", ComposeSelect(set, chosen).Image(), kPartX, kPartY, kPartW, kPartH);
}

// ---- The loading, play, result and menu screens ----

art::RgbaImage LoadingScreen(const ArtSet& set) {
  Screen s(set, Pic(set, "bgpre.bmp"));
  // Each text on this screen is written twice: the shadow in colour 0, one or two pixels further
  // right and down, then the face in colour 255. Swapping a pair would put the shadow on top.
  s.Text(kSongGenre, 12, 7, 0, 18, Align::kLeft, true);
  s.Text(kSongGenre, 10, 5, 255, 18, Align::kLeft, true);
  s.Text(kSongTitle, 320, 190, 0, 40, Align::kCentre, true);
  s.Text(kSongTitle, 318, 189, 255, 40, Align::kCentre, true);
  s.Text("Load Complete. Press Any Key", 626, 458, 0, 16, Align::kRight, true);
  s.Text("Load Complete. Press Any Key", 625, 457, 255, 16, Align::kRight, true);
  return s.Image();
}

// Draws one of two moments of the same song: before any judgement at 0:12, or, with judged set, at
// 0:48 with a combo and a Hit showing. The layout positions come from the game's own header, so
// the picture follows the real screen.
art::RgbaImage PlayScreen(const ArtSet& set, bool judged) {
  Screen s(set, ComposeGameScreen(set, 0, judged ? 5 : 0));
  const art::Font title{set.Fonts().Bold(), 17};
  // Uses Paint because the title is placed by its drawing height, without the 0.8 shift that Text
  // applies. The font is captured by value and the set by reference.
  s.Paint([&set, title](cairo_t* cr) {
    const auto& p = set.Palette().colours;
    art::DrawLabel(cr, title, kSongTitle, game::kTitleLeft + 1, game::kTitleTop + 18, Align::kLeft,
                   {.fill = art::FromPalette(p, 0)});
    art::DrawLabel(cr, title, kSongTitle, game::kTitleLeft, game::kTitleTop + 17, Align::kLeft,
                   {.fill = art::FromPalette(p, 255)});
  });
  s.Text(mascot::Cast()[0].name, game::kCharacterName.x, game::kCharacterName.y, 18, 8, Align::kCentre, true);
  s.Text(kPlayerName, game::kPlayerName.x, game::kPlayerName.y, 47, 8, Align::kCentre, true);
  s.Text("3", game::kSpeedDigit.x, game::kSpeedDigit.y, 58, 9, Align::kCentre, true);
  s.Text("Tempo 100", game::kTextX, game::kTextY[0], 18, 14, Align::kCentre, true);
  s.Text("1 Bright Acoustic Piano", game::kTextX, game::kTextY[1], 139, 10, Align::kCentre, true);
  s.Text(judged ? "0:48 / 02:07" : "0:12 / 02:07", game::kTextX, game::kTextY[2], 18, 14, Align::kCentre, true);
  // The names under the keys are the player's: the tutorial writes them.
  if (judged) {
    // Shadow first, one pixel right and down, then the face in the brighter place on top of it.
    s.Text("12", game::kCombo.x + 1, game::kCombo.y + 1, 207, 30, Align::kCentre, true);
    s.Text("12", game::kCombo.x, game::kCombo.y, 201, 30, Align::kCentre, true);
    s.Text("Hit", game::kJudgement.x + 1, game::kJudgement.y + 1, 207, 30, Align::kCentre, true);
    s.Text("Hit", game::kJudgement.x, game::kJudgement.y, 201, 30, Align::kCentre, true);
  }
  return s.Image();
}

art::RgbaImage ResultScreen(const ArtSet& set) {
  using namespace post;
  // A copy, so that the button and the score bar are not drawn into the set's own picture.
  Bitmap base = Pic(set, "bgpost.bmp");
  Blit(base, Pic(set, "post_btn2.bmp"), kButtons[2].left, kButtons[2].top, std::nullopt);
  // The tutorial's player on top of a fresh table: one row, 87 % of the maximum.
  Blit(base, Pic(set, "post_score_bar.bmp"), 252, 120 - 3, std::nullopt);
  // Whole-number arithmetic that must multiply first: 196 * 8712 / 10000 is 170, so the bar ends
  // at 422. Dividing first would give 0. The 87 % texts below are written by hand and have to be
  // changed together with this figure.
  FillRect(base, 254, 121, 252 + 196 * 8712 / 10000, 127, 32);
  // The screen takes its own copy here, so blits into base have to come before this line to be
  // seen.
  Screen s(set, base);
  s.Text("1", 125, 120, 32, 8, Align::kCentre);
  s.Text(kPlayerName, 170, 120, 32, 8, Align::kCentre);
  s.Text("48792", 218, 120, 32, 8, Align::kCentre);
  s.Text("87 %", 475, 120, 32, 8, Align::kCentre);
  const char* labels[] = {"Hit", "Good", "Fault", "Miss", "Clean Hit", "Bonus"};
  // Matched by position with labels and ys, six entries in each. The loop bound is a plain 6, so a
  // new row means changing all of them.
  const int values[] = {148, 37, 9, 6, 61, 2350};
  const int ys[] = {170, 185, 200, 215, 230, 255};
  for (int i = 0; i < 6; ++i) {
    // Row 4, Clean Hit, is set apart by its own colour.
    const int c = i == 4 ? 23 : 201;
    s.Text(labels[i], 523, ys[i] - 9, c, 8);
    s.Text(std::to_string(values[i]), 630, ys[i] - 9, c, 8, Align::kRight);
  }
  s.Text(kSongTitle, 35, 25, 201, 18, Align::kLeft, true);
  s.Text("You Got 1st! 87%", 300, 340, 201, 26, Align::kCentre, true);
  s.Text("You are a Best Ranker!", 300, 375, 201, 8, Align::kCentre);
  return s.Image();
}

// Has no texts to add; the Screen at the end just turns the composed bitmap into an RGBA image.
art::RgbaImage MenuScreen(const ArtSet& set) {
  Bitmap base = Pic(set, "bgmain.bmp");
  Blit(base, Pic(set, "logo.bmp"), 143, 24, std::nullopt);
  Blit(base, Pic(set, "logo2.bmp"), 143, 223, 255);
  Blit(base, Pic(set, "main_btn_0.bmp"), 75, 305, 0);
  return Screen(set, base).Image();
}

}  // namespace

// Entry point. The set must already hold its fonts, palette and the screens' pictures, since Pic
// gives an empty bitmap for a missing one. Returns false as soon as one picture cannot be added,
// leaving the rest unmade.
bool MakeTutorialArt(ArtSet& set) {
  for (const Caption& c : Captions()) {
    art::QuantizeOptions options;
    // Limits the captions to the set's art colours, the same indexes that AddOpaqueCut hands on
    // for the screens.
    options.allowed = set.ArtIndexes();
    if (!set.Add(c.name, PaintCaption(set.Fonts(), c), options)) return false;
  }
  // The chain stops at the first failure, so later screens are then not even composed.
  return MakeSelectScene(set) && AddScreen(set, "TUT_EVENT_401a.bmp", LoadingScreen(set)) &&
         AddScreen(set, "TUT_EVENT_501a.bmp", PlayScreen(set, false)) &&
         AddScreen(set, "TUT_EVENT_601a.bmp", PlayScreen(set, true)) &&
         AddScreen(set, "TUT_EVENT_701a.bmp", ResultScreen(set)) &&
         AddScreen(set, "TUT_EVENT_801a.bmp", MenuScreen(set));
}

}  // namespace tam::tools::artgen
