/*
 * Converts between the bytes of a song's info block and the structs TamInfo, TamTrackBlock and
 * SongEvent. A caller reads the head first and then one track block after another from the same
 * ByteReader, since no block carries an offset and each starts where the last one ended. The order
 * of the read calls is the layout. BuildTamFile writes the same order back, so a field changed on
 * one side has to change on the other.
 */
#include "song/tam_format.h"

#include <algorithm>

#include "res/pack_writer.h"

namespace tam {
namespace {

constexpr char kMagic[5] = {'T', 'A', 'M', '1', '\0'};

std::optional<std::string> ReadString(platform::ByteReader& in) {
  auto length = in.U8();
  if (!length) return std::nullopt;
  auto bytes = in.Bytes(*length);
  if (!bytes) return std::nullopt;
  std::string text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  // The stored bytes are all consumed before the cut, so the reader lands on the next field: a
  // length of 100 moves it 101 bytes and keeps 63 characters.
  if (text.size() > kSongTextSize - 1) text.resize(kSongTextSize - 1);
  return text;
}

// Cuts at 127 bytes, more than ReadString keeps: a text of 100 is written whole and read back as
// 63.
void PutString(std::vector<uint8_t>& out, const std::string& text) {
  const size_t n = std::min<size_t>(text.size(), 127);
  out.push_back(static_cast<uint8_t>(n));
  out.insert(out.end(), text.begin(), text.begin() + static_cast<long>(n));
}

// Going through int8_t extends the sign: 0xFF becomes -1, not 255.
int16_t Signed(uint8_t b) { return static_cast<int16_t>(static_cast<int8_t>(b)); }

}  // namespace

const char* GenreName(int index) {
  if (index < 0 || index >= static_cast<int>(kGenreNames.size())) return "Other";
  return kGenreNames[static_cast<size_t>(index)];
}

bool ReadTamInfoInto(platform::ByteReader& in, TamInfo& info) {
  const size_t start = in.Position();
  auto magic = in.Bytes(5);
  if (magic && std::equal(magic->begin(), magic->end(), kMagic)) {
    info.has_header = true;
    // Only the presence of the byte is tested, so a 0 passes as well as the 1 that BuildTamFile
    // writes.
    if (!in.U8() || !in.Skip(64)) return false;
    auto sequencer = ReadString(in);
    if (!sequencer) return false;
    info.sequencer = *sequencer;
  } else {
    // Without the magic these bytes already belong to the title, so they have to be read again as
    // such.
    in.Seek(start);
    info.sequencer = "Unknown";
  }
  for (std::string* field : {&info.title, &info.artist, &info.genre_text, &info.maker}) {
    auto text = ReadString(in);
    if (!text) return false;
    *field = *text;
  }
  auto genre_index = in.U8();
  if (!genre_index) return false;
  info.genre_index = Signed(*genre_index);
  auto spare = in.U8();
  if (!spare) return false;
  info.spare = Signed(*spare);
  auto length = in.U32();
  if (!length) return false;
  info.length_ms = *length;
  auto level = in.U8();
  if (!level) return false;
  info.level = Signed(*level);
  if (!in.Skip(4)) return false;
  auto ranking = in.U8();
  if (!ranking) return false;
  info.ranking_flag = Signed(*ranking);
  for (int16_t& code : info.ranking_codes) {
    auto value = in.U8();
    if (!value) return false;
    code = Signed(*value);
  }
  return in.Skip(kInfoReservedRun);
}

std::optional<TamInfo> ReadTamInfo(platform::ByteReader& in) {
  TamInfo info;
  if (!ReadTamInfoInto(in, info)) return std::nullopt;
  return info;
}

SongEvent DecodeTamEvent(std::span<const uint8_t, 13> b) {
  SongEvent e;
  // b[3] is widened before its shift, because as an int a value of 0x80 or more would reach the
  // sign bit.
  e.start = static_cast<uint32_t>(b[0] | (b[1] << 8) | (b[2] << 16)) | (static_cast<uint32_t>(b[3]) << 24);
  e.length = static_cast<uint32_t>(b[4] | (b[5] << 8) | (b[6] << 16)) | (static_cast<uint32_t>(b[7]) << 24);
  e.status = b[8];
  e.note = b[9];
  e.velocity = b[10];
  // The byte splits into 1, 3 and 4 bits: 0xB9 gives player_note 1, lane 3 and lane_code 9.
  e.player_note = (b[11] >> 7) & 1;
  e.lane = static_cast<int16_t>((b[11] >> 4) & 7);
  e.lane_code = static_cast<int16_t>(b[11] & 0x0F);
  e.hold = (b[12] >> 7) & 1;
  e.black_key = IsBlackKey(e.note) ? 1 : 0;
  return e;
}

void EncodeTamEvent(const SongEvent& e, std::vector<uint8_t>& out) {
  platform::PutU32(out, e.start);
  platform::PutU32(out, e.length);
  out.push_back(e.status);
  out.push_back(e.note);
  out.push_back(e.velocity);
  // The masks keep a large lane out of the neighbouring bits: lane 9 is stored as 1.
  out.push_back(static_cast<uint8_t>((e.player_note ? 0x80 : 0) | ((e.lane & 7) << 4) | (e.lane_code & 0x0F)));
  out.push_back(static_cast<uint8_t>(e.hold ? 0x80 : 0));
}

bool ReadTamTrackBlock(platform::ByteReader& in, bool skip_events, TamTrackBlock& block, uint16_t& event_count) {
  block = {};
  event_count = 0;
  auto code = in.U32();
  if (!code) return false;
  block.program_code = *code;
  auto count = in.U16();
  if (!count) return true;  // the block ends after its code: no events
  event_count = *count;
  in.Skip(std::min<size_t>(16, in.Remaining()));
  if (skip_events) {
    in.Skip(std::min<size_t>(size_t{13} * *count, in.Remaining()));
    return true;
  }
  // Room is bounded by the bytes really left: a count of 65535 with 26 bytes remaining reserves 2
  // events.
  block.events.reserve(std::min<size_t>(*count, in.Remaining() / 13));
  for (uint16_t i = 0; i < *count; ++i) {
    auto raw = in.Bytes(13);
    if (!raw) break;
    block.events.push_back(DecodeTamEvent(std::span<const uint8_t, 13>(raw->data(), 13)));
  }
  return true;
}

// Stricter than ReadTamTrackBlock, which accepts a block that ends right after its code; here that
// answers false.
bool SkipWholeTamTrackBlock(platform::ByteReader& in, uint16_t& event_count) {
  event_count = 0;
  if (!in.U32()) return false;
  auto count = in.U16();
  if (!count) return false;
  event_count = *count;
  return in.Skip(16) && in.Skip(size_t{13} * *count);
}

std::vector<uint8_t> BuildTamFile(const TamInfo& info, const std::vector<TamTrackBlock>& tracks,
                                  const std::vector<uint8_t>& midi) {
  std::vector<uint8_t> inf;
  if (info.has_header) {
    inf.insert(inf.end(), kMagic, kMagic + 5);
    inf.push_back(1);
    inf.insert(inf.end(), 64, 0);
    PutString(inf, info.sequencer);
  }
  PutString(inf, info.title);
  PutString(inf, info.artist);
  PutString(inf, info.genre_text);
  PutString(inf, info.maker);
  inf.push_back(static_cast<uint8_t>(info.genre_index));
  inf.push_back(static_cast<uint8_t>(info.spare));
  platform::PutU32(inf, info.length_ms);
  inf.push_back(static_cast<uint8_t>(info.level));
  inf.insert(inf.end(), 4, 0);
  inf.push_back(static_cast<uint8_t>(info.ranking_flag));
  for (int16_t code : info.ranking_codes) inf.push_back(static_cast<uint8_t>(code));
  inf.insert(inf.end(), kInfoReservedRun, 0);
  for (int slot = 0; slot < kTrackSlots; ++slot) {
    const TamTrackBlock empty;
    const TamTrackBlock& t = slot < static_cast<int>(tracks.size()) ? tracks[static_cast<size_t>(slot)] : empty;
    platform::PutU32(inf, t.program_code);
    // The count field has 16 bits, so it and the loop below stop at the same 65535; if they
    // differed, a reader would look for the next block in the wrong place.
    platform::PutU16(inf, static_cast<uint16_t>(std::min<size_t>(t.events.size(), 65535)));
    inf.insert(inf.end(), 16, 0);
    for (size_t i = 0; i < t.events.size() && i < 65535; ++i) EncodeTamEvent(t.events[i], inf);
  }
  std::vector<uint8_t> out;
  res::BuildContainer({{"inf", inf}, {"mid", midi}}, 16, out);
  return out;
}

}  // namespace tam
