#pragma once

#include <QtGlobal>

// Header of the dictionary file "Dict.dat" (12 bytes, little-endian).
struct TDictH
{
    qint32 DictLength = 0; // length in characters of the longest word
    qint32 DictCount = 0;  // number of words
    float Version = 0.0f;  // format version, 1.0
};

// The first-character index covers U+4E00..U+9FBF (20928 ordinals) plus one
// end mark for the last ordinal.
inline constexpr int kDictOrdinals = 20928;
inline constexpr int kDictIndexSlots = kDictOrdinals + 1;
inline constexpr int kDictHeaderBytes = 12;
inline constexpr int kDictIndexBytes = kDictIndexSlots * 4;

// Ordinal of a character in the first-character index, or -1 when the
// character has none.
inline constexpr int dictCharOrdinal(char16_t c)
{
    return (c >= 0x4E00 && c <= 0x9FBF) ? int(c) - 0x4E00 : -1;
}

// A common CJK ideograph: the only characters segmentation starts a word at.
inline constexpr bool isCommonIdeograph(char16_t c)
{
    return c >= 0x4E00 && c <= 0x9FA5;
}
