#pragma once
#include <array>

// Where the game screen draws its pictures and texts (screen 640 x 480, y grows down); the art
// is laid out around these numbers, and the pictures are made in these sizes.
namespace tam::tools::artgen::game {

struct Point {
  int x, y;
};

// The note field: seven lanes, notes 24 x 5 at x = 222 + 27 * lane, falling to the judgement
// line. The key beams are one pixel wider on each side of a note.
inline constexpr int kLaneCount = 7;
inline constexpr int kLaneX0 = 222, kLanePitch = 27;
inline constexpr int kNoteW = 24, kNoteH = 5, kHoldH = 410;
inline constexpr int kJudgeY = 436;
inline constexpr int kClipTop = 35, kClipBottom = 428, kHiddenClipBottom = 328;
inline constexpr int kBeamX0 = 221, kBeamW = 26;
// Beam 0 is drawn unclipped at y 138 while a key is held: it must end at the clip bottom.
inline constexpr int kBeamTop = 138, kBeamH = kClipBottom - kBeamTop;
inline constexpr int kBeamCount = 5;
// The field from the left edge of lane 0's beam to the right edge of lane 6's.
inline constexpr int kFieldLeft = kBeamX0, kFieldRight = kBeamX0 + 27 * 6 + kBeamW;

constexpr int LaneX(int lane) { return kLaneX0 + kLanePitch * lane; }
constexpr int LaneCentre(int lane) { return LaneX(lane) + kNoteW / 2; }
constexpr int BeamX(int lane) { return kBeamX0 + kLanePitch * lane; }

// Key pictures (pressed Key_o, released Key_n), drawn with their top-left here.
inline constexpr std::array<Point, kLaneCount> kKeys = {
    {{205, 439}, {234, 439}, {266, 439}, {298, 439}, {326, 439}, {354, 439}, {377, 439}}};
inline constexpr int kKeyH = 480 - 439;

// The left column: mode pictures in rows of 33 pixels, the speed digit inside the last one.
inline constexpr int kPlateW = 190, kPlateH = 33;
inline constexpr int kAccompY = 17, kHiddenY = 50, kPanelY = 83, kSpeedY = 116;
inline constexpr Point kSpeedDigit = {43, 132};  // centred, top-aligned, 8-pixel font

// The EQ meter: eight lamps along an arc, lamp i drawn at kEq[i] in a square of kEqSize[i].
inline constexpr std::array<Point, 8> kEq = {
    {{25, 170}, {20, 191}, {18, 216}, {26, 247}, {45, 278}, {76, 302}, {120, 317}, {166, 311}}};
inline constexpr std::array<int, 8> kEqSize = {16, 18, 21, 24, 27, 30, 33, 36};

// Gauges: progress, tempo, volume, shown up to x = 500 + 10 * ceil(p / 2) for p 0..22.
inline constexpr int kGaugeX = 501, kGaugeW = 109, kGaugeH = 12, kGaugeStep = 10;
inline constexpr std::array<int, 3> kGaugeY = {68, 84, 100};
// The half step is drawn at (edge - 9, y) over the last whole step.
inline constexpr int kHalfStepW = 9;

// The song title is drawn into the background inside this rectangle; the rows 18..49 of it
// are copied into the picture, so that part stays dark for the white title.
inline constexpr int kTitleLeft = 433, kTitleTop = 18, kTitleRight = 615, kTitleBottom = 68;
inline constexpr int kTitleCopyBottom = 50;

// Texts in the balloon (centred, 20-pixel font), the balloon, the names and the mascot.
inline constexpr int kTextX = 520;
inline constexpr std::array<int, 3> kTextY = {159, 177, 195};
inline constexpr int kBalloonX = 442, kBalloonY = 139, kBalloonW = 155, kBalloonH = 93;
inline constexpr Point kPlayerName = {526, 233};
inline constexpr Point kCharacterName = {515, 310};
inline constexpr int kMascotX = 478, kMascotY = 240, kMascotW = 76, kMascotH = 60;

// Instrument pictures: the current part's, and one under each part's level bar.
inline constexpr int kInstW = 22, kInstH = 18;
inline constexpr Point kCurrentInstrument = {474, 223};
inline constexpr std::array<int, 16> kPartSlotX = {171, 443, 148, 466, 125, 489, 102, 512,
                                                   79,  535, 56,  558, 33,  581, 10,  604};
inline constexpr int kBarBottom = 458, kBarW = 17, kBarH = 110, kBarMaxShown = 101;
inline constexpr int kInstRowY = 452;

// Judgement text and combo (centred over the field), hit rings on the judgement line.
inline constexpr Point kJudgement = {320, 300};
inline constexpr Point kCombo = {320, 270};
inline constexpr int kRingY = 434;

// A practice play's board, over the EQ meter of the left wing: a header with the bar being
// played, then rows of 24 pixels, each with its key caps, its caption and a window the program
// writes the row's state in (centred, 8-pixel font).
inline constexpr int kPracticeX = 4, kPracticeY = 152, kPracticeW = 198, kPracticeH = 196;
inline constexpr int kPracticeRowY = 176, kPracticeRowH = 24, kPracticeRows = 7;
struct Window {
  int x, y, w, h;  // relative to the row's top for the rows, to the screen for the header
};
inline constexpr Window kPracticeBarWindow = {144, 157, 52, 14};
inline constexpr Window kPracticeValue = {122, 3, 74, 16};       // of a row
inline constexpr Window kPracticeWideValue = {48, 3, 148, 16};   // of the pass row
// The pause sign over the middle of the field: its window holds the program's text and the
// count-in's beat.
inline constexpr int kPauseX = 232, kPauseY = 186, kPauseW = 166, kPauseH = 72;
inline constexpr Window kPauseWindow = {kPauseX + 9, kPauseY + 9, kPauseW - 18, kPauseH - 30};

}  // namespace tam::tools::artgen::game
