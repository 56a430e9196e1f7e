/*
 * Decides whether bytes can be a song by working inwards: directory, member bounds, the music's
 * first four bytes, the info head, then the track blocks. The order matters, because the members
 * are cut out only once their offsets are known to ascend and to lie within the file. The first
 * failure ends the check with its reason and empty spans. A pass returns spans that point into the
 * caller's bytes, so those must outlive the result.
 */
#include "song/song_file_check.h"

#include <strings.h>

#include <algorithm>
#include <string>

#include "platform/byte_io.h"
#include "song/tam_format.h"

namespace tam {
namespace {

constexpr uint32_t kMemberCount = 3;
constexpr size_t kNameField = 16;
constexpr size_t kNameCompare = 13;  // names are told apart by their first 13 characters
constexpr int kMaxGenreIndex = static_cast<int>(kGenreNames.size()) - 1;
constexpr int kMaxLevel = 99;

struct Member {
  uint32_t offset = 0;
  std::string name;
};

SongFileCheck Fault(std::string fault) {
  SongFileCheck check;
  check.fault = std::move(fault);
  return check;
}

// Letter case is ignored and the ending NUL takes part in the comparison: "INF" matches "inf",
// "info" does not.
bool NamedAs(const Member& member, const char* name) {
  return strncasecmp(member.name.c_str(), name, kNameCompare) == 0;
}

// A text of the info block as a song would hold it: no control characters (tab, line breaks,
// NUL and DEL included). Bytes from 0x80 up belong to the system's code page.
bool Printable(const std::string& text) {
  return std::none_of(text.begin(), text.end(), [](char c) {
    // Where char is signed, bytes from 0x80 up would be negative without this cast and count as
    // below 0x20.
    const auto byte = static_cast<uint8_t>(c);
    return byte < 0x20 || byte == 0x7F;
  });
}

}  // namespace

SongFileCheck CheckSongFile(std::span<const uint8_t> bytes) {
  // The container: its directory ends where the info block starts.
  if (bytes.size() < kInfoDataOffset) return Fault("too short for a song file");
  // The reads below are dereferenced untested because the size check covers them: 4 + 3 * (4 + 16)
  // = 64 bytes.
  platform::ByteReader directory(bytes.first(kInfoDataOffset));
  const uint32_t count = *directory.U32();
  if (count != kMemberCount) return Fault("its directory lists " + std::to_string(count) + " members, not 3");
  Member members[kMemberCount];
  for (Member& member : members) {
    member.offset = *directory.U32();
    const auto name = *directory.Bytes(kNameField);
    // A name that fills its field has no NUL; the search then returns the field's end and all 16
    // characters are kept.
    const auto end = std::find(name.begin(), name.end(), uint8_t{0});
    member.name.assign(name.begin(), end);
  }
  if (!NamedAs(members[0], "inf") || !NamedAs(members[1], "mid"))
    return Fault("its directory does not list the members inf and mid");
  // Ascending offsets keep the subtractions below from wrapping, and let the last offset alone
  // stand for all in the test against the file's size.
  if (members[0].offset != kInfoDataOffset || members[1].offset < members[0].offset ||
      members[2].offset < members[1].offset)
    return Fault("its directory's offsets are out of order");
  if (members[2].offset > bytes.size())
    return Fault("it is cut short: its members end at byte " + std::to_string(members[2].offset) + " of " +
                 std::to_string(bytes.size()));

  SongFileCheck check;
  // Offsets 64, 1000 and 5000 give 936 bytes of info and 4000 of music.
  check.info = bytes.subspan(members[0].offset, members[1].offset - members[0].offset);
  check.midi = bytes.subspan(members[1].offset, members[2].offset - members[1].offset);
  const auto starts_with = [&check](const char* tag) {
    // The size is tested first so that a shorter member is not read past its end.
    return check.midi.size() >= 4 && std::equal(tag, tag + 4, check.midi.begin());
  };
  if (check.midi.empty()) return Fault("its music member is empty");
  if (!starts_with("MThd") && !starts_with("RIFF")) return Fault("its music member is not a Standard MIDI File");

  // The info block.
  platform::ByteReader in(check.info);
  TamInfo info;
  if (!ReadTamInfoInto(in, info)) return Fault("its info block is cut short");
  for (const std::string* text : {&info.sequencer, &info.title, &info.artist, &info.genre_text, &info.maker}) {
    if (!Printable(*text)) return Fault("its info texts hold control characters");
  }
  if (info.genre_index < 0 || info.genre_index > kMaxGenreIndex)
    return Fault("its genre index " + std::to_string(info.genre_index) + " is outside 0.." +
                 std::to_string(kMaxGenreIndex));
  if (info.level < 0 || info.level > kMaxLevel)
    return Fault("its level " + std::to_string(info.level) + " is outside 0.." + std::to_string(kMaxLevel));

  // The track blocks: as many as there are (up to 17), each whole.
  int parts = 0;
  // Fewer than 4 bytes left over end the list quietly; from 4 up they must form a whole block.
  for (int slot = 0; slot < kTrackSlots && in.Remaining() >= 4; ++slot) {
    uint16_t events = 0;
    if (!SkipWholeTamTrackBlock(in, events)) return Fault("its part " + std::to_string(slot) + " is cut short");
    if (events > 0) ++parts;
  }
  if (parts == 0) return Fault("it holds no parts");
  return check;
}

}  // namespace tam
