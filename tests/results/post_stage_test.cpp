#include "results/post_stage.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/png_file.h"
#include "play/judgement.h"
#include "platform/trace.h"
#include "res/file_paths.h"
#include "res/temp_directory.h"
#include "shell/app.h"
#include "song/bms_entry.h"
#include "song/song_entry.h"
#include "song/tam_music.h"
#include "support/headless_app.h"
#include "support/screen_names.h"
#include "support/short_song.h"

namespace tam {
namespace {

class PostStageTest : public ::testing::Test {
 protected:
  // Loads the short song (part or mix), gives its human part `score` of `max`, and enters the
  // result screen with the score table `table_text` ("" for a new table).
  void Enter(bool mix, int32_t score, int32_t max, const std::string& table_text = "", int16_t ranking = 0) {
    App& app = headless_.app();
    path_ = dir_.Path() + "short.tam";
    const auto bytes = testing_support::ShortSong(ranking);
    std::ofstream(path_, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // entry_ owns the song and music gets only a raw pointer, so a repeated Enter has to hand over
    // the new entry before music is used again.
    entry_ = ReadSongEntryFromFile(path_);
    // The mix is the last part of the song.
    entry_->chosen_part = static_cast<int16_t>(mix ? entry_->part_count - 1 : 0);
    app.music->song_entry = entry_.get();
    app.music->Scores().SetDirectory(dir_.Path());
    // The table's name comes from the chosen song, so song_entry has to be set first.
    table_path_ = dir_.Path() + app.music->ScoreTableName() + ".sco";
    if (!table_text.empty()) std::ofstream(table_path_) << table_text;
    ASSERT_TRUE(app.music->LoadSong());
    // human_track is filled in by LoadSong, and the screen takes over the score on entry, so the
    // values are set between the two.
    app.music->human_track->score.Set(score);
    app.music->human_track->max_score = max;
    app.settings.user_id = "ME";
    app.ChangeStage(STAGE_POST, Fade::kNo);
    post_ = static_cast<PostStage*>(app.current_stage);
    // Proves that the cast above was right and that the stage change took effect at once. The app
    // owns the stage; post_ only points to it.
    ASSERT_EQ(post_, app.stages[STAGE_POST].get());
  }
  int StepsToFinish() {
    int steps = 0;
    // The cap turns a count-up that never ends into a failed test instead of a hang.
    while (!post_->Finished() && steps < 10000) {
      post_->UpdateLivePlace();
      post_->CountUpStep();
      ++steps;
    }
    return steps;
  }
  std::string TableText() {
    std::ifstream in(table_path_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static std::string Table(std::initializer_list<int> scores) {
    std::string text;
    int i = 0;
    for (int s : scores) {
      char line[64];
      // Scores are stored in hexadecimal: Table({500, 300, 100}) gives "p0 1f4", "p1 12c" and "p2
      // 64", one to a line.
      std::snprintf(line, sizeof line, "p%d %x\n", i++, s);
      text += line;
    }
    return text;
  }

  res::TempDirectory dir_;
  std::unique_ptr<SongEntry> entry_;
  testing_support::HeadlessApp headless_;
  std::string path_, table_path_;
  PostStage* post_ = nullptr;
};

TEST_F(PostStageTest, CountUpStepsForSixtyAndSixtyOnePoints) {
  for (int32_t score : {60, 61, 600}) {
    SCOPED_TRACE(score);
    Enter(false, score, 1000);
    EXPECT_EQ(post_->Remaining(), score);
    // 600 points go in 60 steps of 10, but 60 and 61 go one point at a time, so 61 needs one step
    // more.
    EXPECT_EQ(StepsToFinish(), score == 600 ? 60 : score);
    EXPECT_EQ(post_->Remaining(), 0);
  }
}

TEST_F(PostStageTest, PlacesReadAsEnglishOrdinals) {
  // A table of 45 scores 10000, 9800, ... 1200; the player's score is 20 below entry
  // `rank_pos - 1`, far enough above the next entry that the count-up's last step (the live
  // place is not updated after it) does not pass it.
  const struct {
    int rank_pos;
    const char* place;
    const char* need;
  } cases[] = {{20, "You Got 21st 61%", "You Need 20 Points to Get 20th Rank"},
               {21, "You Got 22nd 59%", "You Need 20 Points to Get 21st Rank"},
               {40, "You Got 41st 21%", "You Need 20 Points to Get 40th Rank"},
               {41, "You Got 42nd 19%", "You Need 20 Points to Get 41st Rank"},
               {3, "You Got 4th 95%", "You Need 20 Points to Get 3rd Rank"}};
  std::string table;
  for (int i = 0; i < 45; ++i) {
    char line[32];
    std::snprintf(line, sizeof line, "p%d %x\n", i, 10000 - 200 * i);
    table += line;
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rank_pos);
    Enter(true, 10000 - 200 * (c.rank_pos - 1) - 20, 10000, table);
    StepsToFinish();
    EXPECT_EQ(post_->RankPos(), c.rank_pos);
    EXPECT_EQ(post_->PlaceMessage(), c.place);
    EXPECT_EQ(post_->NeedMessage(), c.need);
  }
}

TEST_F(PostStageTest, AnEqualScoreIsPlacedBelowAndNeedsZeroPoints) {
  Enter(true, 300, 1000, Table({500, 300, 100}));
  StepsToFinish();
  // The table's own 300 keeps rank 1 and the new one goes below it, so reaching the place above
  // takes 0 more points.
  EXPECT_EQ(post_->RankPos(), 2);
  EXPECT_EQ(post_->NeedMessage(), "You Need 0 Points to Get 2nd Rank");
  EXPECT_EQ(post_->PlaceMessage(), "You Got 3rd! 30%");
  // 12c is 300 in hexadecimal.
  EXPECT_NE(TableText().find("ME 12c"), std::string::npos) << "a mix play is recorded";
}

// A part played alone is a practice: placed nowhere, the table file as it was.
TEST_F(PostStageTest, APlayThatIsNotInMixModeLeavesTheTableFileUnchanged) {
  const std::string table = Table({500, 300, 100});
  Enter(false, 400, 1000, table);
  EXPECT_TRUE(post_->Practice());
  StepsToFinish();
  EXPECT_EQ(post_->RankPos(), PostStage::kNotPlaced) << "no live place against the mix part's table";
  EXPECT_EQ(TableText(), table);
}

TEST_F(PostStageTest, AScoreOfZeroFinishesAtOnceWithMorePractice) {
  Enter(true, 0, 0, Table({5}));
  // No step has been taken yet: with nothing to count the screen is finished on entry.
  EXPECT_TRUE(post_->Finished());
  EXPECT_EQ(post_->PlaceMessage(), "More Practice! 00%") << "no division by a maximum of 0";
  post_->Draw();
}

TEST_F(PostStageTest, KeysDuringTheCountUpOnlySpeedItUpThenRetryAndSelect) {
  Enter(true, 600, 1000);
  EXPECT_EQ(post_->OnKeyDown(0x011B), STAGE_STAY);
  EXPECT_EQ(post_->OnKeyDown(0x1C0D), STAGE_STAY);
  // Either key switches to the short tick and leaves the stage alone; the same 0x011B leads to the
  // song list once the count-up is over.
  EXPECT_EQ(post_->TickInterval(), PostStage::kFastTick);
  StepsToFinish();
  const struct {
    uint32_t key;
    StageId result;
  } cases[] = {{0x1372, STAGE_PRE_GAME}, {0x1352, STAGE_PRE_GAME}, {0x1F73, STAGE_SELECT},
               {0x1F53, STAGE_SELECT},   {0x011B, STAGE_SELECT},   {0x3F00, STAGE_PRE_GAME}};
  for (const auto& c : cases) EXPECT_EQ(post_->OnKeyDown(c.key), c.result) << std::hex << c.key;
  // Enter was called with its default ranking of 0.
  EXPECT_EQ(post_->OnKeyDown(0x3B00), STAGE_STAY) << "no record button without the ranking flag";
}

TEST_F(PostStageTest, HostileScoresShowPercentagesBetweenZeroAndAHundred) {
  Enter(true, 0x7fffffff, 1500, Table({0x7fffffff, 750, -5}));
  EXPECT_EQ(post_->ShownPercent(0x7fffffff), 10000);
  EXPECT_EQ(post_->ShownPercent(750), 5000);
  EXPECT_EQ(post_->ShownPercent(-5), 0);
  EXPECT_EQ(post_->ShownPercent(INT32_MIN), 0);
  int steps = 0;
  while (!post_->Finished() && steps++ < 100) {
    post_->UpdateLivePlace();
    int pct = -1;
    const std::string message = post_->PlaceMessage();
    ASSERT_EQ(std::sscanf(message.substr(message.rfind(' ') + 1).c_str(), "%d%%", &pct), 1) << message;
    ASSERT_GE(pct, 0) << message;
    ASSERT_LE(pct, 100) << message;
    post_->CountUpStep();
  }
  EXPECT_EQ(post_->PlaceMessage(), "You Got 2nd! 100%");
  EXPECT_EQ(post_->NeedMessage(), "You Need 0 Points to Get 1st Rank");
  post_->Draw();
}

TEST_F(PostStageTest, AnEmptyNameIsRecordedAndLedUnderAPlaceholder) {
  Enter(true, 300, 1000, Table({500, 100}));
  // Enter sets the name to ME, so it is cleared afterwards; the name is read only when the score
  // is recorded.
  headless_.app().settings.user_id = "";
  StepsToFinish();
  EXPECT_EQ(post_->RankPos(), 1);
  // 300 (12c) goes between 500 (1f4) and 100 (64), and the other lines stay as they were.
  EXPECT_NE(TableText().find("p0 1f4\nNoName 12c\np1 64\n"), std::string::npos) << TableText();
  // TableText() is read before Enter writes the file again, so the second play starts from the
  // table the first one left.
  Enter(true, 900, 1000, TableText());
  headless_.app().settings.user_id = "";
  StepsToFinish();
  EXPECT_EQ(post_->RankPos(), 0);
  EXPECT_EQ(entry_->leader, "NoName") << "the song list shows the name the table holds";
}

// Colour-32 pixels of the band under the two messages, where the line of a failed save goes.
int WarningPixels(const platform::Surface& page) {
  int count = 0;
  // The band is 18 rows of 530 pixels; each comparison adds 1 when it holds.
  for (int y = 386; y < 404; ++y)
    for (int x = 0; x < 530; ++x) count += page.At(x, y) == 32;
  return count;
}

TEST_F(PostStageTest, ASaveThatFailsIsShownAndTraced) {
  int saved_pixels = 0;
  // The successful save runs first, because its pixel count is the baseline for the failing one.
  for (bool fail : {false, true}) {
    SCOPED_TRACE(fail ? "the save fails" : "the save succeeds");
    Enter(true, 300, 1000, Table({500, 100}));
    if (fail) {
      // A regular file where the folder should be: no write can succeed, whoever runs the test.
      std::ofstream(dir_.Path() + "blocked") << "a file";
      // Changed only after Enter, which sets the usable folder and needs it for the table; from
      // here on only the save is affected.
      headless_.app().music->Scores().SetDirectory(dir_.Path() + "blocked/");
    }
    // Created after Enter, so only messages from the count-up and the save are captured.
    platform::TraceCapture trace;
    StepsToFinish();
    EXPECT_EQ(post_->RankPos(), 1) << "the place is still reached";
    EXPECT_EQ(post_->SaveFailed(), fail);
    EXPECT_EQ(trace.Contains("was not saved"), fail);
    post_->Draw();
    const int pixels = WarningPixels(headless_.app().display->FrontPage());
    if (!fail) saved_pixels = pixels;
    else EXPECT_GT(pixels, saved_pixels + 50) << "the line under the messages";
  }
}

// The buttons' column of the page, where the record and send buttons are drawn when offered.
std::vector<uint8_t> ButtonColumn(App& app) {
  const platform::Bitmap page = app.display->Snapshot();
  std::vector<uint8_t> column;
  for (int y = 310; y < 395; ++y)
    for (int x = 530; x < page.width; ++x) column.push_back(page.At(x, y));
  return column;
}

// The page after the fade-in, as a player sees it; with TAMBALA_KEEP_SHOTS set, kept there too.
std::vector<uint8_t> Settled(testing_support::HeadlessApp& headless, PostStage& post, const char* shot) {
  for (int i = 0; i < 40; ++i) {
    headless.clock().Advance(20000);
    post.Draw();
  }
  if (const char* keep = std::getenv("TAMBALA_KEEP_SHOTS"))
    platform::WritePngFile(std::string(keep) + "/" + shot, headless.app().display->Snapshot());
  return ButtonColumn(headless.app());
}

// For a play that is never scored: the cursor stops at retry (record and send above it are
// not reached), a click on either opens nothing, no Ranking.dat is written, and r retries.
void ExpectRecordAndSendOutOfReachAndRetry(PostStage& post, const App& app) {
  for (int i = 0; i < 4; ++i) post.OnKeyDown(0x4800);  // Up stops at retry
  EXPECT_EQ(post.Cursor(), 2);
  for (const auto& button : {PostStage::kButtons[0], PostStage::kButtons[1]}) {
    platform::InputEvent at{};
    at.x = button.rect.left + 3;
    at.y = button.rect.top + 3;
    post.OnMouseMove(at);
    EXPECT_EQ(post.OnMouseDown(at), STAGE_STAY);
    EXPECT_EQ(post.ActiveDialog(), nullptr);
  }
  EXPECT_FALSE(res::PathExists(app.user_data_dir + "Ranking.dat"));
  EXPECT_EQ(post.OnKeyDown(0x1372), STAGE_PRE_GAME) << "r retries";
}

// A play the game made itself (the demonstration) is shown with "DEMO" and is never a score:
// in mix mode on a ranking song it writes no table row and no leader, offers neither record nor
// send (not drawn, F1, F3, the cursor and the mouse reach neither), and ends without a place's
// fanfare; retry and select are there as ever.
TEST_F(PostStageTest, ADemonstrationIsShownWithDemoAndNeverScored) {
  App& app = headless_.app();
  Enter(true, 900, 1000, Table({500, 100}), 0);
  StepsToFinish();
  const std::vector<uint8_t> not_offered = Settled(headless_, *post_, "result_not_ranking.png");

  app.autoplay = true;
  const std::string table = Table({500, 100});
  platform::TraceCapture trace;
  Enter(true, 900, 1000, table, 1);
  EXPECT_FALSE(post_->RankingAllowed());
  StepsToFinish();
  EXPECT_EQ(post_->RankPos(), 0) << "the live place is shown";
  EXPECT_EQ(post_->PlaceMessage(), "DEMO 90%");
  EXPECT_EQ(post_->NeedMessage(), "Played by the Game: Not Recorded");
  EXPECT_EQ(TableText(), table) << "no row in the table";
  EXPECT_EQ(entry_->leader, "") << "no leader on the song list";
  EXPECT_TRUE(trace.Contains("Result: a demonstration, not recorded\n")) << trace.Text();
  EXPECT_FALSE(trace.Contains("New Score Inserted")) << trace.Text();
  EXPECT_EQ(Settled(headless_, *post_, "result_demo.png"), not_offered) << "the buttons drawn as for a song without ranking";

  for (uint32_t key : {0x3B00u, 0x3D00u}) {  // F1, F3
    EXPECT_EQ(post_->OnKeyDown(key), STAGE_STAY);
    EXPECT_EQ(post_->ActiveDialog(), nullptr) << std::hex << key;
  }
  ExpectRecordAndSendOutOfReachAndRetry(*post_, app);
  app.autoplay = false;
}

// Pixels of the player's row colour in the list's band, where a play's own row is drawn.
int PlayerRowPixels(const platform::Surface& page) {
  int count = 0;
  for (int y = 115; y < 315; ++y)
    for (int x = 100; x < 500; ++x) count += page.At(x, y) == 32;
  return count;
}

// A part of a song played alone is a practice, never a score, and so is a play the player chose
// to practise (F9 on the select screen, --practice), of the mix part too: on a ranking song whose
// table it would lead, it shows its counts and "PRACTICE" beside the table as it stands (no row
// of its own, no place, no fanfare), writes no table row and no leader, offers neither record
// nor send (not drawn, F1, F3, the cursor and the mouse reach neither, no Ranking.dat), and
// retries.
TEST_F(PostStageTest, APartPlayedAloneOrAPracticePlayIsShownWithItsCountsAndNeverScored) {
  App& app = headless_.app();
  Enter(true, 900, 1000, Table({500, 100}), 0);
  EXPECT_EQ(post_->Kind(), PlayKind::kScored);
  StepsToFinish();
  const std::vector<uint8_t> not_offered = Settled(headless_, *post_, "result_not_ranking.png");
  EXPECT_GT(PlayerRowPixels(app.display->FrontPage()), 100) << "a scored play's row, to compare with";

  const struct {
    const char* what;
    bool mix;
    bool practice_play;
  } cases[] = {{"a part alone", false, false}, {"a practice play of the mix part", true, true},
               {"a practice play of a part", false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string table = Table({500, 100});
    platform::TraceCapture trace;
    app.music->practice.on = c.practice_play;
    Enter(c.mix, 900, 1000, table, 1);
    app.music->human_track->miss_count = 3;
    EXPECT_EQ(post_->Kind(), PlayKind::kPractice);
    EXPECT_FALSE(post_->RankingAllowed());
    StepsToFinish();
    EXPECT_EQ(post_->RankPos(), PostStage::kNotPlaced) << "placed nowhere, though 900 would lead";
    EXPECT_EQ(post_->PlaceMessage(), "PRACTICE 90%");
    EXPECT_EQ(post_->NeedMessage(), "A Practice Play: Not Recorded");
    EXPECT_EQ(TableText(), table) << "no row in the table";
    EXPECT_EQ(entry_->leader, "") << "no leader on the song list";
    EXPECT_TRUE(trace.Contains("Result: a practice, not recorded\n")) << trace.Text();
    EXPECT_FALSE(trace.Contains("New Score Inserted")) << trace.Text();
    EXPECT_EQ(Settled(headless_, *post_, "result_practice.png"), not_offered)
        << "the buttons drawn as for a song without ranking";
    EXPECT_EQ(PlayerRowPixels(app.display->FrontPage()), 0) << "the table's rows only";

    for (uint32_t key : {0x3B00u, 0x3D00u, 0x1C0Du}) {  // F1, F3, Enter on select
      EXPECT_EQ(post_->OnKeyDown(key), key == 0x1C0Du ? STAGE_SELECT : STAGE_STAY);
      EXPECT_EQ(post_->ActiveDialog(), nullptr) << std::hex << key;
    }
    ExpectRecordAndSendOutOfReachAndRetry(*post_, app);
    EXPECT_EQ(app.music->human_track->miss_count, 0) << "the part starts again from nothing";
    EXPECT_EQ(app.music->IsPracticePlay(), c.practice_play) << "a practice play's retry is one too";
    app.music->practice.on = false;
  }
}

// Retry plays the same part again from the loading screen; select, F6 and Esc go back to the song
// list.
TEST_F(PostStageTest, APracticeRetriesItsPartAndGoesBackToTheSongList) {
  App& app = headless_.app();
  Enter(false, 300, 1000, "", 1);
  StepsToFinish();
  ASSERT_EQ(post_->OnKeyDown(0x3F00), STAGE_PRE_GAME);  // F5
  app.ChangeStage(STAGE_PRE_GAME, Fade::kNo);
  ASSERT_EQ(app.current_stage, app.stages[STAGE_PRE_GAME].get());
  EXPECT_EQ(app.music->mix_mode, 0);
  EXPECT_EQ(app.music->human_track, &app.music->tracks[0]) << "the part played before";
  EXPECT_EQ(app.music->human_track->events.size(), 4u);
  EXPECT_EQ(app.music->human_track->score.Get(), 0);
  for (uint32_t key : {0x1F73u, 0x4000u, 0x011Bu}) {  // s, F6, Esc
    Enter(false, 300, 1000, "", 1);
    StepsToFinish();
    EXPECT_EQ(post_->OnKeyDown(key), STAGE_SELECT) << std::hex << key;
  }
}

TEST_F(PostStageTest, TheListScrollsFromPlaceFortyFive) {
  EXPECT_EQ(PostStage::ListOffset(0), 0);
  EXPECT_EQ(PostStage::ListOffset(5), 0);
  // The offsets here are the rank less 5, held between 0 and 40: 6 gives 1, 44 gives 39, and 49
  // stays at 40.
  EXPECT_EQ(PostStage::ListOffset(6), 1);
  EXPECT_EQ(PostStage::ListOffset(44), 39);
  EXPECT_EQ(PostStage::ListOffset(45), 40);
  EXPECT_EQ(PostStage::ListOffset(49), 40);
}

}  // namespace
}  // namespace tam

namespace tam {
namespace {

TEST_F(PostStageTest, TheTitleStaysOnTheTitleBoardBeforeItsLabel) {
  Enter(true, 0, 100);
  App& app = headless_.app();
  // The board's label "RESULT" ends at x 604; the title keeps clear of it.
  const platform::Rect title_box{PostStage::kTitleX, 12, PostStage::kTitleX + PostStage::kTitleWidth + 1, 62};
  for (const auto& name : testing_support::ScreenNames()) {
    app.music->title = name.text;
    post_->Draw();
    const platform::Bitmap titled = app.display->Snapshot();
    const FittedText shown = post_->TitleShown();
    app.music->title.clear();
    post_->Draw();
    const testing_support::PageChange change =
        testing_support::ChangedPixels(app.display->Snapshot(), titled, {0, 0, 640, 480});
    EXPECT_GT(change.count, 0) << name.what;
    EXPECT_TRUE(testing_support::Inside(change.bounds, title_box))
        << name.what << " drawn from x " << change.bounds.left << " to " << change.bounds.right;
    EXPECT_LE(app.large_font->Width(shown), PostStage::kTitleWidth) << name.what;
    if (name.what != std::string("long Latin")) {
      EXPECT_TRUE(shown.whole) << name.what << " shown as " << shown.text;
      EXPECT_EQ(shown.text, name.text);
    }
  }
}

// A chart's score goes into its own table under the player's name and leads its list; a practice
// play of it (F9, --practice) shows PRACTICE and puts nothing there.
TEST(PostStageScriptTest, AChartIsRecordedUnderItsBaseNameAndLevelAndItsLeaderIsTheChartsButNeverSent) {
  for (const bool practice : {false, true}) {
    SCOPED_TRACE(practice ? "practice" : "scored");
    res::TempDirectory dir;
    testing_support::HeadlessApp headless;
    App& app = headless.app();
    // The played chart: scores of a script never go to the ranking, but its own table keeps them.
    BmsEntry chart;
    chart.path = dir.Path() + "Night Drive/night_drive.bme";
    chart.level = 7;
    SongEntry other;  // a song of our own chosen before: its table and leader stay untouched
    app.music->song_entry = &other;
    app.music->bms_entry = &chart;
    app.music->song_kind = SongKind::kBms;
    app.music->mix_mode = 1;
    app.music->practice.on = practice;
    app.music->Scores().SetDirectory(dir.Path());
    EXPECT_EQ(app.music->ScoreTableName(), "night_drive7");
    app.music->SetHumanPlayer(0);
    app.music->human_track->score.Set(321);
    app.music->human_track->max_score = 1000;
    app.settings.user_id = "CHARTER";
    app.ChangeStage(STAGE_POST, Fade::kNo);
    auto* post = static_cast<PostStage*>(app.current_stage);
    EXPECT_EQ(post->Kind(), practice ? PlayKind::kPractice : PlayKind::kScored);
    EXPECT_FALSE(post->RankingAllowed());
    EXPECT_EQ(post->OnKeyDown(0x3B00), STAGE_STAY) << "F1 (record) is not offered";
    while (!post->Finished()) post->CountUpStep();
    std::ifstream in(dir.Path() + "night_drive7.sco");
    std::stringstream table;
    table << in.rdbuf();
    if (practice) {
      EXPECT_EQ(post->RankPos(), PostStage::kNotPlaced);
      EXPECT_EQ(post->PlaceMessage(), "PRACTICE 32%");
      EXPECT_EQ(table.str().find("CHARTER"), std::string::npos) << table.str();
      EXPECT_EQ(chart.leader, "");
    } else {
      EXPECT_EQ(post->RankPos(), 0);
      std::string name, hex;
      ASSERT_TRUE(table >> name >> hex);
      EXPECT_EQ(name, "CHARTER");
      EXPECT_EQ(std::stoul(hex, nullptr, 16), 321u);
      EXPECT_EQ(chart.leader, "CHARTER");
    }
    EXPECT_EQ(other.leader, "");
    app.music->practice.on = false;
    app.music->song_entry = nullptr;
    app.music->bms_entry = nullptr;
    app.music->song_kind = SongKind::kTam;
  }
}

}  // namespace
}  // namespace tam
