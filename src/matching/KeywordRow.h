#pragma once

#include "base/Currency.h"

#include <QtGlobal>

// One tWordList row of a keyword the question holds: what the answer search
// reads of it and sums per entry.
struct KeywordRow
{
    qint64 iSmartId = 0;
    Currency score;     // fScore
    Currency frequency; // iFrequency, 0 when null
};
