#pragma once

#include <string_view>
#include <vector>

// The Mandarin readings of CJK ideographs (U+3400..U+9FFF), without tones
// and with u-umlaut written v, the most common reading first. The table is
// generated at build time from the Unihan readings of the unicode-data
// package; a character it does not know has no readings.
class PinyinTable
{
public:
    using Readings = std::vector<std::string_view>;

    // The readings of a UTF-16 code unit; empty for anything but an ideograph.
    static const Readings& readings(char16_t c);
    // The first letters of its readings, bit 0 for 'a' to bit 25 for 'z':
    // a search can pass over a character in one step.
    static unsigned initials(char16_t c);
    // Whether the table holds any readings (it is empty when the build had
    // no Unihan data).
    static bool available();
};
