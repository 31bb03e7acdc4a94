#pragma once

// The profiles of all served seller accounts.
class tAccProfileList
{
public:
    tAccProfileList() = default;
    tAccProfileList(const tAccProfileList&) = delete;
    tAccProfileList& operator=(const tAccProfileList&) = delete;
};
