/*
 * Checks the song select screen on two levels: first the plain list functions for cursor,
 * scrollbar, line under the mouse, double press and name typing, then the stage itself on a
 * headless program. A list position is a cursor and a top line, where cursor 0 stands for [..],
 * entries count from 1 and 21 lines are visible. The stage tests hand key codes and mouse events
 * straight to the handlers, which return the stage to go to, and then read back the position, the
 * highlight and the chosen song. Their fixture puts a small fixed library in place of the scanned
 * one before the stage is entered, so the cursor numbers and titles depend on that library's
 * order. The last tests draw the page and measure pixels and fitted texts.
 */
#include "select/select_stage.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/byte_io.h"
#include "res/temp_directory.h"
#include "select/mascot.h"
#include "select/select_list.h"
#include "shell/app.h"
#include "song/midi_song_cache.h"
#include "song/song_entry.h"
#include "song/song_library.h"
#include "song/sorted_tree.h"
#include "sound/smf_builder.h"
#include "support/headless_app.h"
#include "support/screen_names.h"

namespace tam {
namespace {

using select_list::kListRect;

// ---- list movement and scrollbar ----

TEST(SelectListTest, KeysMoveCursorAndTopInThirtyEntries) {
  // Thirty entries and [..] make 31 lines, so the last full page starts at top 10. Top moves just
  // far enough to keep the cursor between top and top + 20: Down from {20, 0} scrolls to {21, 1},
  // while Down from {19, 0} leaves top alone. A page is 20 lines, so a page up from {5, 3} stops
  // at 0 and a page down from {20, 0} stops at 30. End from {28, 12} keeps top 12, since entry 30
  // is already visible there.
  const struct {
    ListPosition from;
    ListMove move;
    ListPosition to;
  } cases[] = {
      {{0, 0}, ListMove::kEnd, {30, 10}},        {{30, 10}, ListMove::kDown, {30, 10}},
      {{0, 0}, ListMove::kUp, {0, 0}},           {{20, 0}, ListMove::kDown, {21, 1}},
      {{19, 0}, ListMove::kDown, {20, 0}},       {{10, 10}, ListMove::kUp, {9, 9}},
      {{0, 0}, ListMove::kPageDown, {20, 0}},    {{20, 0}, ListMove::kPageDown, {30, 10}},
      {{30, 10}, ListMove::kPageUp, {10, 10}},   {{5, 3}, ListMove::kPageUp, {0, 0}},
      {{25, 9}, ListMove::kHome, {0, 0}},        {{3, 0}, ListMove::kEnd, {30, 10}},
      {{28, 12}, ListMove::kEnd, {30, 12}},
  };
  for (const auto& c : cases) {
    ListPosition p = c.from;
    MoveList(p, c.move, 30);
    EXPECT_EQ(p.cursor, c.to.cursor) << c.from.cursor << "," << c.from.top << " move " << static_cast<int>(c.move);
    EXPECT_EQ(p.top, c.to.top) << c.from.cursor << "," << c.from.top << " move " << static_cast<int>(c.move);
  }
}

// With a count of 0 the single line is [..], so the last page must not be computed as a negative
// top such as 0 - 20.
TEST(SelectListTest, EmptyFolderKeepsTheCursorOnGoUp) {
  for (ListMove move : {ListMove::kEnd, ListMove::kDown, ListMove::kPageDown, ListMove::kUp}) {
    ListPosition p;
    MoveList(p, move, 0);
    EXPECT_EQ(p.cursor, 0);
    EXPECT_EQ(p.top, 0);
  }
}

// The track runs from y 128 to 426, which is 298 pixels, and the expected heights fit a share in
// 128ths that is rounded down before it is scaled. For 30 entries 21 * 128 / 31 is 86, and 86 *
// 298 / 128 is 200. Up to 20 entries all lines fit and the height is 0. At 2688 entries the share
// 2688 / 2689 rounds down to nothing, so the height is 0 again.
TEST(SelectListTest, ThumbHeightAndPosition) {
  const struct {
    int count;
    int height;
  } heights[] = {{0, 0}, {10, 0}, {20, 0}, {21, 284}, {30, 200}, {100, 60}, {2688, 0}};
  for (const auto& h : heights) EXPECT_EQ(ThumbHeight(h.count), h.height) << h.count;
  EXPECT_EQ(ThumbTop(0, 30), 128);
  // The position uses the same 128ths: 10 * 128 / 31 is 41, which puts the thumb at 223, and 99 *
  // 128 / 101 is 125, which puts it at 419.
  EXPECT_EQ(ThumbTop(10, 30), 128 + 41 * 298 / 128);
  EXPECT_EQ(ThumbTop(99, 100), 128 + 125 * 298 / 128);
  // Dragging the thumb of 30 entries to the track's end shows the last 21 lines.
  const int bottom = ClampThumbTop(1000, ThumbHeight(30));
  // This limit is 226, three pixels below the 223 that ThumbTop gives for the same top of 10. A
  // dragged thumb and one computed from the list can therefore stand at different heights.
  EXPECT_EQ(bottom, 426 - 200);
  EXPECT_EQ(TopFromThumb(bottom, 30), 10);
  EXPECT_EQ(ClampThumbTop(0, 200), 128);
  EXPECT_EQ(TopFromThumb(128, 30), 0);
}

// The row is the cursor minus top, valid from 0 to 20. A cursor above or below those lines gives
// an empty result, which a caller must handle before it uses the row.
TEST(SelectListTest, HighlightRowOnlyInsideTheVisibleLines) {
  EXPECT_EQ(HighlightRow({30, 10}), 20);
  EXPECT_EQ(HighlightRow({10, 10}), 0);
  EXPECT_EQ(HighlightRow({9, 10}), std::nullopt);
  EXPECT_EQ(HighlightRow({31, 10}), std::nullopt);
}

// Rows are 14 pixels high from y 127, and the line is top plus the row: 127 + 42 + 13 is still the
// last pixel of row 3. A line beyond the count is refused, so with top 0 and 4 entries a press on
// row 5 hits nothing.
TEST(SelectListTest, PressedLineFollowsTopAndStopsAfterTheLastEntry) {
  EXPECT_EQ(LineAt(0, 127, 30), 0);
  EXPECT_EQ(LineAt(0, 127 + 14 * 3 + 13, 30), 3);
  EXPECT_EQ(LineAt(10, 127 + 14 * 20, 30), 30);
  EXPECT_EQ(LineAt(10, 127 + 14 * 20 + 14, 30), std::nullopt) << "the line below the last entry";
  EXPECT_EQ(LineAt(0, 127 + 14 * 5, 4), std::nullopt);
}

// The limit is exclusive: a gap of 249,999 microseconds counts and one of 250,000 does not.
// Unsigned 32-bit subtraction keeps the gap right across the wrap, where 100 - 0xFFFFFFF0 is 116.
// Without an earlier press there is nothing to pair with.
TEST(SelectListTest, DoublePressWithinAQuarterSecond) {
  EXPECT_FALSE(IsDoublePress(std::nullopt, 10));
  EXPECT_TRUE(IsDoublePress(1'000'000u, 1'249'999u));
  EXPECT_FALSE(IsDoublePress(1'000'000u, 1'250'000u));
  EXPECT_TRUE(IsDoublePress(0xFFFF'FFF0u, 100u)) << "the timer wraps";
}

// A refused character returns false and leaves the name as it was. The zero character has to be
// refused as well, because key codes such as Down (0x5000) have a zero low byte.
TEST(SelectListTest, NameTakesEightLettersOrDigits) {
  std::string name;
  for (char c : std::string("Abc12345X")) AppendNameCharacter(name, c);
  EXPECT_EQ(name, "Abc12345") << "a ninth character is ignored";
  std::string other = "ab";
  EXPECT_FALSE(AppendNameCharacter(other, ' '));
  EXPECT_FALSE(AppendNameCharacter(other, '\0'));
  EXPECT_EQ(other, "ab");
  std::string empty;
  RemoveNameCharacter(empty);
  EXPECT_EQ(empty, "");
  RemoveNameCharacter(other);
  EXPECT_EQ(other, "a");
}

// Parts count from 0, so with 4 parts a step up from 3 gives 0 and a step down from 0 gives 3. A
// count of 0 has no range to wrap in and must still give 0.
TEST(SelectListTest, PartStepsWrap) {
  EXPECT_EQ(StepPart(3, +1, 4), 0);
  EXPECT_EQ(StepPart(0, -1, 4), 3);
  EXPECT_EQ(StepPart(1, +1, 4), 2);
  EXPECT_EQ(StepPart(0, +1, 0), 0);
}

// ---- the song panel's maker line ----

TEST(SelectMakerTextTest, AnEmptyMakerOrSequencerIsLeftOut) {
  // The comma belongs between two present halves, so it has to vanish together with either one,
  // and two empty halves give an empty line.
  const struct {
    const char* maker;
    const char* sequencer;
    const char* text;
  } cases[] = {
      {"Someone", "tamc", "Made by Someone, Sequencer tamc"},
      {"", "tamc", "Sequencer tamc"},
      {"Someone", "", "Made by Someone"},
      {"", "", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(SelectStage::MakerText(c.maker, c.sequencer), c.text) << c.maker << "|" << c.sequencer;
}

// Takes the maker's text the whole way from the MIDI bytes through the converted song file into
// the song entry. The (C) mark and the blanks around it are stripped, so a notice of nothing else
// must end up like no notice.
TEST(SelectMakerTextTest, AMidiFileWithoutACopyrightNoticeShowsOnlyItsSequencer) {
  const struct {
    const char* what;
    std::optional<std::string> copyright;  // the copyright notice's text; none: no notice
    const char* text;
  } cases[] = {
      {"a notice", "(C) 2024 Someone", "Made by 2024 Someone, Sequencer tamc"},
      {"no notice", std::nullopt, "Sequencer tamc"},
      {"an empty notice", "", "Sequencer tamc"},
      {"a notice of blanks and a mark", " (C)  ", "Sequencer tamc"},
  };
  res::TempDirectory dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Meta event 0x03 is the track name, here with its length of 4 written out.
    test::Bytes head = test::Event(0, {0xFF, 0x03, 4, 'T', 'u', 'n', 'e'});
    if (c.copyright) {
      // The length of a meta event is a variable-length number, so this one-byte form holds for
      // texts of up to 127 bytes. The texts above are far shorter.
      test::Bytes notice = {0xFF, 0x02, static_cast<uint8_t>(c.copyright->size())};
      notice.insert(notice.end(), c.copyright->begin(), c.copyright->end());
      head = test::Cat({test::Event(0, notice), head});
    }
    // Two notes of 96 ticks each, one quarter note at the 96 ticks per quarter given in the
    // header, so the file has something to play.
    const test::Bytes notes = test::Cat({test::Event(0, {0x90, 60, 100}), test::Event(96, {0x80, 60, 0}),
                                         test::Event(0, {0x90, 62, 100}), test::Event(96, {0x80, 62, 0})});
    const test::Bytes midi =
        test::SmfBuilder().Header(0, 1, 96).Track(test::Cat({head, notes, test::EndOfTrack(0)})).bytes();
    // Each case writes a file of its own name, so no case can read the song made for another.
    const std::string path = dir.Path() + c.what + ".mid";
    ASSERT_TRUE(platform::WriteFileAtomically(path, midi));
    const MidiSongLookup song = FindMidiSong(path, dir.Path() + "cache/");
    ASSERT_TRUE(song.song_file) << song.fault;
    const std::unique_ptr<SongEntry> entry = ReadSongEntryFromFile(*song.song_file);
    ASSERT_TRUE(entry);
    EXPECT_EQ(SelectStage::MakerText(entry->maker, entry->sequencer), c.text);
  }
}

// ---- the stage on the headless program ----

template <typename Entry>
Entry* AddChild(Entry& parent, const std::string& title, bool folder,
                int (*compare)(const Entry&, const Entry&)) {
  // The tree is made with the first child and keeps that comparison, so later children of the same
  // parent are sorted by it too.
  if (!parent.children) parent.children = std::make_unique<SortedTree<Entry>>(compare);
  auto entry = std::make_unique<Entry>();
  entry->title = title;
  entry->path = parent.path + "/" + title;
  entry->is_folder = folder ? 1 : 0;
  entry->parent = &parent;
  // The plain pointer is taken before the insert, because the tree becomes the owner there and the
  // local pointer can no longer be relied on. The result 1 means the entry went in; anything else
  // would shift the cursor numbers the tests use.
  Entry* raw = entry.get();
  EXPECT_EQ(parent.children->Insert(entry), 1) << title;
  return raw;
}

// "ROOT" > "Album": the folder "Extra" (two songs) and songs "Song 02" .. "Song 30"; every song
// has three parts and the mix part, the mix part chosen.
std::unique_ptr<SongEntry> ThirtyEntryLibrary() {
  // One folder and 29 songs make the 30 entries.
  auto root = std::make_unique<SongEntry>();
  root->title = "ROOT";
  root->is_folder = 1;
  SongEntry* album = AddChild(*root, "Album", true, CompareSongEntries);
  SongEntry* extra = AddChild(*album, "Extra", true, CompareSongEntries);
  AddChild(*extra, "Inner A", false, CompareSongEntries);
  AddChild(*extra, "Inner B", false, CompareSongEntries);
  // Numbering starts at 2 because the folder "Extra" sorts first and takes cursor 1, so "Song 02"
  // stands at cursor 2 and "Song 30" at cursor 30. The two-digit form keeps text order equal to
  // number order.
  for (int i = 2; i <= 30; ++i) {
    char title[16];
    std::snprintf(title, sizeof title, "Song %02d", i);
    SongEntry* song = AddChild(*album, title, false, CompareSongEntries);
    // Valid parts are 0 to 3, so the chosen part 3 is the last one and a step to the right wraps
    // at once.
    song->part_count = 4;
    song->chosen_part = 3;
  }
  return root;
}

// Two charts and [..] fit the visible lines, so this list has no thumb, and one page down lands on
// its last entry.
std::unique_ptr<BmsEntry> TwoScriptLibrary() {
  auto root = std::make_unique<BmsEntry>();
  root->title = "ROOT";
  root->is_folder = 1;
  BmsEntry* album = AddChild(*root, "BMAlbum", true, CompareBmsEntries);
  AddChild(*album, "Beat One", false, CompareBmsEntries);
  AddChild(*album, "Beat Two", false, CompareBmsEntries);
  return root;
}

// No time is set in the event. Tests that depend on the gap between two presses move the headless
// clock instead.
platform::InputEvent Mouse(platform::EventKind kind, int x, int y) {
  platform::InputEvent e;
  e.kind = kind;
  e.x = x;
  e.y = y;
  e.button = 1;
  return e;
}

// Gives a y inside a visible row, not the place of an entry: with top 10, LineY(20) hits entry 30.
// The 5 keeps the point off the border between two rows.
int LineY(int line) { return kListRect.top + 14 * line + 5; }

// The low byte of a code is the character, if the key has one: Enter ends in 0x0D and Backspace in
// 0x08, while arrows and function keys end in 0.
constexpr uint32_t kEnd = 0x4F00, kHome = 0x4700, kDown = 0x5000, kEnter = 0x1C0D, kEscape = 0x011B,
                   kBackspace = 0x0E08, kLeft = 0x4B00, kRight = 0x4D00, kF7 = 0x4100, kF8 = 0x4200,
                   kF4 = 0x3E00, kPageDown = 0x5100;

// Owns the headless program and enters the select stage on the fixed library. The program owns the
// stage, and stage_ is a plain pointer that is valid as long as headless_ lives.
class SelectStageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto stage = std::make_unique<SelectStage>(app());
    ASSERT_TRUE(stage->Create()) << "the real library scan of the program's folders";
    ASSERT_NE(stage->SongFolder(), nullptr);
    // This must follow Create, so that the fixed library replaces the result of the scan, and come
    // before ChangeStage, so that the stage is entered with it.
    stage->UseLibrary(ThirtyEntryLibrary(), TwoScriptLibrary());
    // Taken before the move below, which leaves the local pointer empty.
    stage_ = stage.get();
    app().stages[STAGE_SELECT] = std::move(stage);
    app().ChangeStage(STAGE_SELECT, Fade::kNo);
    ASSERT_EQ(app().current_stage, stage_);
  }
  void TearDown() override {
    // The music holds plain pointers to entries of the stage's library. They are cleared while the
    // program is still whole, so its teardown cannot follow one into a library that is already
    // gone.
    app().music->song_entry = nullptr;
    app().music->bms_entry = nullptr;
  }
  App& app() { return headless_.app(); }
  // Calls the handler directly, so a returned stage is not entered. A test can therefore go on
  // with the select stage after STAGE_PRE_GAME.
  StageId Press(int x, int y) { return stage_->OnMouseDown(Mouse(platform::EventKind::kMouseDown, x, y)); }

  testing_support::HeadlessApp headless_;
  SelectStage* stage_ = nullptr;
};

TEST_F(SelectStageTest, KeysBrowseTheThirtyEntryFolder) {
  EXPECT_EQ(stage_->SongFolder()->title, "Album");
  EXPECT_EQ(stage_->EntryCount(), 30);
  EXPECT_EQ(stage_->ThumbHeightPixels(), 200);
  EXPECT_EQ(stage_->OnKeyDown(kEnd), STAGE_STAY);
  EXPECT_EQ(stage_->Position().cursor, 30);
  EXPECT_EQ(stage_->Position().top, 10);
  ASSERT_NE(stage_->HighlightedSong(), nullptr);
  EXPECT_EQ(stage_->HighlightedSong()->title, "Song 30");
  EXPECT_EQ(stage_->ThumbTopY(), ThumbTop(10, 30));
  stage_->OnKeyDown(kDown);
  EXPECT_EQ(stage_->Position().cursor, 30) << "Down at the last entry does not move";
  for (int i = 0; i < 5; ++i) headless_.Iterate();  // draws the list with the bar at its last row

  stage_->OnKeyDown(kHome);
  EXPECT_EQ(stage_->HighlightedSong(), nullptr) << "cursor 0 is [..]";
  // "Album" has the parent "ROOT", but the stage treats it as the top folder, so going up stops
  // here.
  EXPECT_EQ(stage_->OnKeyDown(kEnter), STAGE_STAY);
  EXPECT_EQ(stage_->SongFolder()->title, "Album") << "[..] in the top folder goes nowhere";

  stage_->OnKeyDown(kDown);
  ASSERT_NE(stage_->HighlightedSong(), nullptr);
  EXPECT_EQ(stage_->HighlightedSong()->title, "Extra") << "folders come first";
  EXPECT_EQ(stage_->OnKeyDown(kEnter), STAGE_STAY);
  EXPECT_EQ(stage_->SongFolder()->title, "Extra");
  stage_->OnKeyDown(kEnd);
  EXPECT_EQ(stage_->Position().cursor, 2);
  // Position belongs to the folder, not to the stage: "Album" comes back at cursor 1, where it was
  // left, and "Extra" later at 2.
  stage_->OnKeyDown(kBackspace);
  EXPECT_EQ(stage_->SongFolder()->title, "Album");
  EXPECT_EQ(stage_->Position().cursor, 1) << "the folder kept its position";
  stage_->OnKeyDown(kEnter);
  EXPECT_EQ(stage_->Position().cursor, 2) << "and so did the inner one";
}

TEST_F(SelectStageTest, PartsWrapAndASongIsHandedOn) {
  stage_->OnKeyDown(kDown);
  stage_->OnKeyDown(kDown);
  SongEntry* song = stage_->HighlightedSong();
  ASSERT_NE(song, nullptr);
  EXPECT_EQ(song->title, "Song 02");
  stage_->OnKeyDown(kRight);
  EXPECT_EQ(song->chosen_part, 0) << "right on the last part wraps to 0";
  headless_.Iterate();  // the solo-part panel
  stage_->OnKeyDown(kLeft);
  EXPECT_EQ(song->chosen_part, 3) << "left on part 0 goes to the mix part";
  stage_->OnKeyDown(kF4);
  // Read after F4, so the check below holds Enter to storing the mascot that stands at that
  // moment.
  const int mascot = app().mascot->Current();
  EXPECT_EQ(stage_->OnKeyDown(kEnter), STAGE_PRE_GAME);
  EXPECT_EQ(app().music->song_entry, song);
  EXPECT_EQ(app().music->song_kind, SongKind::kTam);
  EXPECT_EQ(app().settings.mascot, mascot);
}

// F9 practises the highlighted song or chart; choosing it plainly is no practice, a folder is
// opened by neither, and the select screen entered again ends the practice play.
TEST_F(SelectStageTest, F9ChoosesAPracticePlayWhichEndsWhenTheScreenIsBack) {
  constexpr uint32_t kF9 = 0x4300;
  CTamMusic& music = *app().music;
  stage_->OnKeyDown(kDown);  // the folder "Extra"
  EXPECT_EQ(stage_->OnKeyDown(kF9), STAGE_STAY);
  EXPECT_EQ(stage_->SongFolder()->title, "Album") << "F9 opens no folder";
  EXPECT_FALSE(music.IsPracticePlay());
  stage_->OnKeyDown(kDown);  // "Song 02"
  EXPECT_EQ(stage_->OnKeyDown(kF9), STAGE_PRE_GAME);
  EXPECT_TRUE(music.IsPracticePlay());
  EXPECT_EQ(music.song_entry, stage_->HighlightedSong());
  // The handlers only returned the next stage, so the stage change that ends the practice play is
  // made here by hand.
  app().ChangeStage(STAGE_SELECT, Fade::kNo);
  EXPECT_FALSE(music.IsPracticePlay()) << "back at the select screen";
  EXPECT_EQ(stage_->OnKeyDown(kF9), STAGE_PRE_GAME);
  // No stage change lies between F9 and this Enter, so Enter itself has to clear the practice play
  // that F9 has just set.
  EXPECT_EQ(stage_->OnKeyDown(kEnter), STAGE_PRE_GAME);
  EXPECT_FALSE(music.IsPracticePlay()) << "Enter plays it as it is";
  stage_->OnKeyDown(kF8);  // the charts
  stage_->OnKeyDown(kDown);
  EXPECT_EQ(stage_->OnKeyDown(kF9), STAGE_PRE_GAME);
  EXPECT_TRUE(music.IsPracticePlay());
  EXPECT_EQ(music.song_kind, SongKind::kBms);
}

TEST_F(SelectStageTest, NameEditing) {
  app().settings.user_id = "";
  EXPECT_EQ(stage_->OnKeyDown(kF7), STAGE_STAY);
  EXPECT_TRUE(stage_->Editing());
  stage_->OnKeyDown(kBackspace);
  EXPECT_EQ(app().settings.user_id, "") << "Backspace on an empty name";
  EXPECT_EQ(stage_->SongFolder()->title, "Album") << "and it does not go up";
  // Typed characters arrive as a bare character code with an empty high byte.
  for (char c : std::string("player123")) stage_->OnKeyDown(static_cast<uint32_t>(c));
  EXPECT_EQ(app().settings.user_id, "player12") << "a ninth character is ignored";
  headless_.Iterate();
  // While a name is edited, Esc ends the editing and stays on the screen. The same key at the end
  // of the test, with no editing, leaves for the main menu.
  EXPECT_EQ(stage_->OnKeyDown(kEscape), STAGE_STAY);
  EXPECT_FALSE(stage_->Editing());
  Press(337, 224);
  EXPECT_TRUE(stage_->Editing()) << "a press on the name field";
  Press(5, 5);
  EXPECT_FALSE(stage_->Editing()) << "any other press ends editing";
  EXPECT_EQ(stage_->OnKeyDown(kEscape), STAGE_MAIN_MENU);
}

TEST_F(SelectStageTest, MousePressesDoublePressAndTheThumb) {
  EXPECT_EQ(Press(500, LineY(3)), STAGE_STAY);
  EXPECT_EQ(stage_->Position().cursor, 3);
  SongEntry* song = stage_->HighlightedSong();
  ASSERT_NE(song, nullptr);
  // 300 ms is past the quarter second, so the next press counts as a first press again; the 100 ms
  // further down are within it.
  headless_.clock().Advance(300'000);
  EXPECT_EQ(Press(500, LineY(4)), STAGE_STAY) << "too late for a double press";
  EXPECT_EQ(stage_->Position().cursor, 4);
  headless_.clock().Advance(100'000);
  EXPECT_EQ(Press(500, LineY(4)), STAGE_PRE_GAME) << "the second press within a quarter second";
  EXPECT_EQ(app().music->song_entry, stage_->HighlightedSong());
  app().music->song_entry = nullptr;

  // The thumb of 30 entries dragged to the end of the track.
  headless_.clock().Advance(1'000'000);
  // The thumb is held 10 pixels below its top, and the drag has to keep that distance.
  const int grab = stage_->ThumbTopY() + 10;
  Press(619, grab);
  EXPECT_TRUE(stage_->Dragging());
  // The mouse at 470 would put the thumb's top at 460, and the clamp stops it at 426 - 200 = 226,
  // which stands for top 10.
  stage_->OnMouseMove(Mouse(platform::EventKind::kMouseMove, 619, 470));
  EXPECT_EQ(stage_->ThumbTopY(), 226);
  EXPECT_EQ(stage_->Position().top, 10);
  stage_->OnMouseUp(Mouse(platform::EventKind::kMouseUp, 619, 470));
  EXPECT_FALSE(stage_->Dragging());
  // With top 10, row 20 is entry 30. The clock has not been advanced since the press on the thumb,
  // so STAGE_STAY also shows that a press there is not the first half of a double press.
  EXPECT_EQ(Press(500, LineY(20)), STAGE_STAY);
  EXPECT_EQ(stage_->Position().cursor, 30);

  // A press on the track above the thumb pages up.
  stage_->OnKeyDown(kEnd);
  headless_.clock().Advance(1'000'000);
  // The thumb stands at 223 after End, so y 130 is on the track above it. One page up takes the
  // cursor from 30 to 10, which is still visible at top 10.
  Press(619, 130);
  EXPECT_EQ(stage_->Position().cursor, 10);
}

TEST_F(SelectStageTest, DoublePressOnGoUpLine) {
  stage_->OnKeyDown(kDown);
  stage_->OnKeyDown(kEnter);
  ASSERT_EQ(stage_->SongFolder()->title, "Extra");
  // "Extra" has two entries, so its lines are 0 to 2 and row 3 is empty.
  EXPECT_EQ(Press(500, LineY(3)), STAGE_STAY);
  EXPECT_EQ(stage_->Position().cursor, 0) << "a press on the line below the last entry does nothing";
  Press(500, LineY(0));
  headless_.clock().Advance(50'000);
  // On [..] a double press goes up a folder, as Enter does there, and it returns STAGE_STAY
  // because no song was chosen.
  EXPECT_EQ(Press(500, LineY(0)), STAGE_STAY);
  EXPECT_EQ(stage_->SongFolder()->title, "Album");
}

TEST_F(SelectStageTest, HoverButtonsAndSongKinds) {
  stage_->OnMouseMove(Mouse(platform::EventKind::kMouseMove, 480, 450));
  EXPECT_EQ(stage_->Hovered(), SelectStage::kStartButton);
  stage_->OnMouseMove(Mouse(platform::EventKind::kMouseMove, 295, 300));
  EXPECT_EQ(stage_->Hovered(), SelectStage::kMascotLeft);
  stage_->OnMouseMove(Mouse(platform::EventKind::kMouseMove, 200, 200));
  EXPECT_EQ(stage_->Hovered(), SelectStage::kNoButton);
  const int mascot = app().mascot->Current();
  Press(360, 300);
  // There are eight mascots in a ring, so the expected number wraps from 7 to 0, and the left
  // button takes the same step back.
  EXPECT_EQ(app().mascot->Current(), (mascot + 1) % 8);
  Press(295, 300);
  EXPECT_EQ(app().mascot->Current(), mascot);

  Press(40, 200);
  EXPECT_EQ(stage_->Kind(), SongKind::kBms);
  EXPECT_EQ(stage_->BmsFolder()->title, "BMAlbum");
  EXPECT_EQ(stage_->EntryCount(), 2);
  EXPECT_EQ(stage_->ThumbHeightPixels(), 0);
  EXPECT_EQ(Press(480, 450), STAGE_STAY) << "Start with [..] highlighted does nothing";
  // A page is longer than this list, so the cursor stops at entry 2.
  stage_->OnKeyDown(kPageDown);
  ASSERT_NE(stage_->HighlightedScript(), nullptr);
  EXPECT_EQ(stage_->HighlightedScript()->title, "Beat Two");
  headless_.Iterate();  // the script panel
  EXPECT_EQ(Press(480, 450), STAGE_PRE_GAME);
  EXPECT_EQ(app().music->bms_entry, stage_->HighlightedScript());
  EXPECT_EQ(app().music->song_kind, SongKind::kBms);
  stage_->OnKeyDown(kF8);
  EXPECT_EQ(stage_->Kind(), SongKind::kTam);
  EXPECT_EQ(Press(580, 450), STAGE_MAIN_MENU);
}

// Where the texts of the highlighted song are drawn on the info board: the page with the song's
// texts against the page with them emptied.
testing_support::PageChange InfoBoardChange(App& app, SelectStage& stage, const std::function<void(bool)>& fill) {
  // The empty page has to be drawn first: the last draw then has the texts on, and PanelShown,
  // read afterwards, describes the filled page.
  fill(false);
  stage.Draw();
  const platform::Bitmap empty = app.display->Snapshot();
  fill(true);
  stage.Draw();
  return testing_support::ChangedPixels(empty, app.display->Snapshot(), {0, 0, 436, 122});
}

TEST_F(SelectStageTest, TheSongsTextsStayOnTheInfoBoardAndShowWholeWhereTheyFit) {
  const platform::Rect board_texts{25, 0, 25 + SelectStage::kInfoTextWidth, 122};
  // The artist's line of a chart has to end earlier than the others, so it is checked against this
  // narrower area.
  const platform::Rect beside_level{25, 0, 25 + SelectStage::kBesideLevelWidth, 122};
  stage_->OnKeyDown(kDown);
  stage_->OnKeyDown(kDown);
  SongEntry* song = stage_->HighlightedSong();
  ASSERT_NE(song, nullptr);
  ASSERT_FALSE(song->is_folder);
  for (const auto& name : testing_support::ScreenNames()) {
    const testing_support::PageChange change = InfoBoardChange(app(), *stage_, [&](bool shown) {
      song->genre = shown ? name.text : "";
      song->artist = shown ? name.text : "";
      song->maker = shown ? name.text : "";
    });
    const SelectStage::PanelTexts& texts = stage_->PanelShown();
    // Without a changed pixel the check of the bounds below would prove nothing.
    EXPECT_GT(change.count, 0) << name.what;
    EXPECT_TRUE(testing_support::Inside(change.bounds, board_texts))
        << name.what << " drawn from x " << change.bounds.left << " to " << change.bounds.right;
    EXPECT_LE(app().large_font->Width(texts.genre), SelectStage::kInfoTextWidth) << name.what;
    EXPECT_LE(app().small_font->Width(texts.artist), SelectStage::kInfoTextWidth) << name.what;
    EXPECT_LE(app().small_font->Width(texts.maker), SelectStage::kInfoTextWidth) << name.what;
    EXPECT_TRUE(texts.artist.whole) << name.what << ": the small font holds every name on the board";
    if (name.what == std::string("short")) {
      EXPECT_EQ(texts.genre.text, "Short");
      EXPECT_EQ(texts.genre.face, 0u) << "a name that fits keeps the face asked for";
    }
  }

  Press(40, 200);  // the script list
  stage_->OnKeyDown(kPageDown);
  BmsEntry* chart = stage_->HighlightedScript();
  ASSERT_NE(chart, nullptr);
  for (const auto& name : testing_support::ScreenNames()) {
    const testing_support::PageChange change = InfoBoardChange(app(), *stage_, [&](bool shown) {
      chart->title = shown ? name.text : "";
      chart->genre = shown ? name.text : "";
      chart->leader = shown ? name.text : "";
    });
    const SelectStage::PanelTexts& texts = stage_->PanelShown();
    EXPECT_TRUE(testing_support::Inside(change.bounds, board_texts)) << name.what;
    EXPECT_LE(stage_->TitleFont()->Width(texts.title), SelectStage::kInfoTextWidth) << name.what;
    EXPECT_LE(app().small_font->Width(texts.leader), SelectStage::kInfoTextWidth) << name.what;
    // The long Latin name may be cut in the title, while each other name has to appear unchanged.
    if (name.what != std::string("long Latin")) {
      EXPECT_TRUE(texts.title.whole) << name.what << " shown as " << texts.title.text;
      EXPECT_EQ(texts.title.text, name.text);
    }
    // The artist's line passes the level picture.
    const testing_support::PageChange artist = InfoBoardChange(app(), *stage_, [&](bool shown) {
      // The name is doubled to make the line press against its limit. The chart's other texts stay
      // the same in both draws, so the change comes from the artist's line.
      chart->artist = shown ? name.text + name.text : "";
    });
    EXPECT_TRUE(testing_support::Inside(artist.bounds, beside_level))
        << name.what << " drawn up to x " << artist.bounds.right;
  }
}

TEST_F(SelectStageTest, ListLinesShowWholeNamesInANarrowerFaceAndCutTheRestInsideTheList) {
  // Line 0 is "[..]", line 1 the folder "[Extra]", line 2 the song "Song 02".
  stage_->OnKeyDown(kDown);
  stage_->OnKeyDown(kDown);
  SongEntry* song = stage_->HighlightedSong();
  ASSERT_NE(song, nullptr);
  const struct {
    const char* title;
    bool whole;
  } cases[] = {
      {"Blue Alley Walk in the Long Rain", true},  // too wide for the face asked for, not for its condensed cut
      {"푸른 골목길을 걷는 긴 여름밤의 노래", true},  // too wide for the face asked for, not for a smaller one
      {"夜明けの街を走る長い長い夏の歌", true},
      {"Blue Alley Walk in the Long Summer Rain Tonight Again", false},
  };
  for (const auto& c : cases) {
    song->title = c.title;
    stage_->Draw();
    // The shown lines are those of the last draw, so they are read after it. With top 0 the index
    // is also the entry's number.
    const std::vector<FittedText>& lines = stage_->ListShown();
    ASSERT_GT(lines.size(), 2u);
    EXPECT_EQ(lines[1].text, "[Extra]");
    const FittedText* line = &lines[2];
    EXPECT_EQ(line->whole, c.whole) << c.title << " shown as " << line->text;
    EXPECT_LE(app().small_font->Width(*line), SelectStage::kListTextWidth) << c.title;
    if (c.whole) {
      // Makes sure that the unfitted title is really too wide; otherwise a whole line would not
      // show that a narrower or smaller face was used.
      EXPECT_GT(app().small_font->TextWidth(c.title), SelectStage::kListTextWidth)
          << c.title << ": wider than the list in the face asked for";
    }
  }
}

}  // namespace
}  // namespace tam
