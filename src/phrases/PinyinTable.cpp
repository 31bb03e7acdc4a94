/*
 * Finds the readings and initial letters of a character in a generated table. The distance of a
 * code unit from kFirst selects a set number in kSetOf, and characters with the same number share
 * a set. The sets are split into syllables once, on first use, and later look-ups only index the
 * result.
 */
#include "PinyinTable.h"

namespace PinyinData {
extern const char16_t kFirst;
extern const int kCount;
// One set number per code unit, kCount in all; each must be below kSetCount.
extern const unsigned short kSetOf[];
extern const int kSetCount;
extern const char* const kSets[];
} // namespace PinyinData

namespace {
// The reading sets split once into their syllables; the texts stay in the
// generated table, so the views stay valid.
struct Sets
{
    std::vector<PinyinTable::Readings> readings;
    std::vector<unsigned> initials;
};

const Sets& sets()
{
    static const Sets all = [] {
        Sets result;
        result.readings.resize(std::size_t(PinyinData::kSetCount));
        result.initials.resize(std::size_t(PinyinData::kSetCount));
        for (int i = 0; i < PinyinData::kSetCount; ++i) {
            const std::string_view text(PinyinData::kSets[i]);
            std::size_t start = 0;
            while (start < text.size()) {
                std::size_t end = text.find(',', start);
                if (end == std::string_view::npos)
                    end = text.size();
                const std::string_view syllable = text.substr(start, end - start);
                result.readings[std::size_t(i)].push_back(syllable);
                // "zhong,chong" sets bits 25 and 2. A syllable starting outside a to z is kept as
                // a reading but sets no bit.
                if (!syllable.empty() && syllable[0] >= 'a' && syllable[0] <= 'z')
                    result.initials[std::size_t(i)] |= 1u << unsigned(syllable[0] - 'a');
                start = end + 1;
            }
        }
        return result;
    }();
    return all;
}
} // namespace

const PinyinTable::Readings& PinyinTable::readings(char16_t c)
{
    const int at = int(c) - int(PinyinData::kFirst);
    // Set 0 doubles as the answer for characters outside the table, so it has to exist and hold no
    // readings.
    if (at < 0 || at >= PinyinData::kCount)
        return sets().readings.front();
    return sets().readings[PinyinData::kSetOf[at]];
}

unsigned PinyinTable::initials(char16_t c)
{
    const int at = int(c) - int(PinyinData::kFirst);
    if (at < 0 || at >= PinyinData::kCount)
        return 0;
    return sets().initials[PinyinData::kSetOf[at]];
}

bool PinyinTable::available()
{
    // Set 0 is the one without readings, so real data needs at least a second set.
    return PinyinData::kSetCount > 1;
}
