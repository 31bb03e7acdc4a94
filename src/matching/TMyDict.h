#pragma once

#include <QString>

// The word dictionary ("Dict.dat") used to cut questions into keywords.
class TMyDict
{
public:
    TMyDict() = default;
    TMyDict(const TMyDict&) = delete;
    TMyDict& operator=(const TMyDict&) = delete;
};
