#include "PinyinTable.h"

namespace PinyinData {
extern const char16_t kFirst;
extern const int kCount;
extern const unsigned short kSetOf[];
extern const int kSetCount;
extern const char* const kSets[];
} // namespace PinyinData

namespace {
// The reading sets split once into their syllables; the texts stay in the
// generated table, so the views stay valid.
const std::vector<PinyinTable::Readings>& sets()
{
    static const std::vector<PinyinTable::Readings> all = [] {
        std::vector<PinyinTable::Readings> result(std::size_t(PinyinData::kSetCount));
        for (int i = 0; i < PinyinData::kSetCount; ++i) {
            const std::string_view text(PinyinData::kSets[i]);
            std::size_t start = 0;
            while (start < text.size()) {
                std::size_t end = text.find(',', start);
                if (end == std::string_view::npos)
                    end = text.size();
                result[std::size_t(i)].push_back(text.substr(start, end - start));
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
    if (at < 0 || at >= PinyinData::kCount)
        return sets().front();
    return sets()[PinyinData::kSetOf[at]];
}

bool PinyinTable::available()
{
    return PinyinData::kSetCount > 1;
}
