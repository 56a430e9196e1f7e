#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "platform/png_file.h"
#include "res/file_paths.h"
#include "res/temp_directory.h"
#include "results/post_stage.h"
#include "results/vdlg_send.h"
#include "shell/app.h"
#include "song/song_entry.h"
#include "song/tam_music.h"
#include "support/headless_app.h"
#include "support/short_song.h"

namespace tam::testing_support {

// The result screen of a finished mix-mode play of a ranking song (the short song, with the
// ranking codes 2004, 3, 15), ready to open the record and send dialog.
class SendDialogFixture : public ::testing::Test {
 protected:
  static constexpr int32_t kScore = 700;
  static constexpr int32_t kMax = 1000;

  void SetUp() override {
    App& a = app();
    const std::string path = dir_.Path() + "short.tam";
    auto bytes = ShortSong(1);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    entry_ = ReadSongEntryFromFile(path);
    ASSERT_TRUE(entry_);
    entry_->ranking_code1 = 2004;
    entry_->ranking_code2 = 3;
    entry_->ranking_code3 = 15;
    entry_->chosen_part = static_cast<int16_t>(entry_->part_count - 1);
    a.music->song_entry = entry_.get();
    a.music->Scores().SetDirectory(dir_.Path());
    ASSERT_TRUE(a.music->LoadSong());
    a.music->human_track->score.Set(kScore);
    a.music->human_track->max_score = kMax;
    a.settings.user_id = "ME";
    a.ChangeStage(STAGE_POST, Fade::kNo);
    post_ = static_cast<PostStage*>(a.current_stage);
    ASSERT_EQ(post_, a.stages[STAGE_POST].get());
    while (!post_->Finished()) post_->CountUpStep();
    ASSERT_TRUE(post_->RankingAllowed());
    dialog_ = post_->SendDialog();
    ASSERT_NE(dialog_, nullptr);
  }

  App& app() { return headless_.app(); }
  void Open(int mode) {
    Key(mode == VDLgSend::kRecordMode ? 0x3B00 : 0x3D00);  // F1 / F3
    ASSERT_EQ(post_->ActiveDialog(), dialog_);
    ASSERT_EQ(dialog_->Mode(), mode);
  }
  void Key(uint32_t message) { post_->OnKeyDown(message); }
  void Type(const std::string& text) {
    for (char c : text) Key(static_cast<uint32_t>(static_cast<unsigned char>(c)));
  }
  platform::InputEvent At(int x, int y) {
    platform::InputEvent e{};
    e.x = x;
    e.y = y;
    return e;
  }
  void Move(int x, int y) {
    app().mouse_x = x;
    app().mouse_y = y;
    post_->OnMouseMove(At(x, y));
  }
  // Moves onto the control and clicks it.
  void Click(const platform::Rect& r) {
    Move(r.left + 2, r.top + 2);
    post_->OnMouseDown(At(r.left + 2, r.top + 2));
  }
  // One frame of the result screen, 20 ms later.
  void Frame() {
    headless_.clock().Advance(20000);
    post_->Draw();
  }
  // Frames (each with a little real time for the worker) until `done` or 30 s.
  template <typename Done>
  bool WaitFor(Done done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
      if (std::chrono::steady_clock::now() > until) return false;
      Frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }
  std::string RecordPath() { return app().user_data_dir + "Ranking.dat"; }
  // How often `needle` is in `text` (a trace, a server's log).
  static size_t Count(const std::string& text, const std::string& needle) {
    size_t n = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
    return n;
  }
  // Writes the screen as it is now; with TAMBALA_KEEP_SHOTS set, a copy goes there too.
  bool Shot(const std::string& path) {
    if (!platform::WritePngFile(path, app().display->Snapshot())) return false;
    if (const char* keep = std::getenv("TAMBALA_KEEP_SHOTS"))
      std::filesystem::copy_file(path, std::string(keep) + "/" + std::filesystem::path(path).filename().string(),
                                 std::filesystem::copy_options::overwrite_existing);
    return true;
  }

  res::TempDirectory dir_;
  std::unique_ptr<SongEntry> entry_;
  HeadlessApp headless_;
  PostStage* post_ = nullptr;
  VDLgSend* dialog_ = nullptr;
};

}  // namespace tam::testing_support
