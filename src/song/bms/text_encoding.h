#pragma once
#include <string>
#include <string_view>

namespace tam::bms {

// The encodings a chart's texts come in.
enum class TextEncoding { kAscii, kUtf8, kShiftJis, kEucKr, kLatin1 };

// Name for reports: "ASCII", "UTF-8", "SHIFT_JIS", "EUC-KR", "LATIN-1".
const char* EncodingName(TextEncoding encoding);

// Decides one encoding for all the texts of a file from a sample of them (the header values
// concatenated). UTF-8 wins when the sample is valid UTF-8; otherwise Shift_JIS (code page 932)
// unless the sample does not decode as it, or decodes as Korean (code page 949) with clearly
// more Korean syllables than Japanese kana and kanji (see the .cpp for the scoring).
TextEncoding DetectEncoding(std::string_view sample);

// As DetectEncoding, for texts that may also be Western European (MIDI files' track names and
// copyright notices): a sample that is neither ASCII nor UTF-8 and does not read as Japanese or
// Korean text (a byte that does not decode, or no kana, kanji or common Hangul syllable at all)
// is Latin-1, read as Windows-1252.
TextEncoding DetectEncodingWithLatin1(std::string_view sample);

// The text in UTF-8; bytes that do not decode become U+FFFD. A leading byte-order mark is dropped.
std::string ToUtf8(std::string_view text, TextEncoding encoding);

}  // namespace tam::bms
