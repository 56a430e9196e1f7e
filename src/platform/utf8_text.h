#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace tam::platform {

// `text` up to its first NUL, cut to at most `max_bytes` bytes; the cut never splits a UTF-8
// sequence, so a cut name still draws.
std::string FitToField(std::string_view text, size_t max_bytes);

// Whether `text` is strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsStrictUtf8(std::string_view text);

// The longest beginning of `text` of at most `max_bytes` bytes that ends at a character
// boundary: never inside a UTF-8 sequence, never between a letter and its joining accent.
size_t CharacterCut(std::string_view text, size_t max_bytes);

// The code point that starts at byte `pos` of `text`; `pos` moves past it. A malformed or
// truncated sequence is one U+FFFD per byte, so every byte is consumed exactly once.
char32_t NextCodePoint(std::string_view text, size_t& pos);

// True for code points that join the character before them and take no cell of their own:
// combining accents, the kana voicing marks, variation selectors, the zero-width joiner.
bool JoinsPrevious(char32_t c);

// The number of characters of `text` as the screen gives each a cell: code points, without the
// ones that join the character before them.
size_t CountCharacters(std::string_view text);

// The byte offset where the character that ends at byte `end` starts (its joining marks
// included); 0 when `end` is 0.
size_t PreviousCharacterStart(std::string_view text, size_t end);

}  // namespace tam::platform
