#pragma once

// The plug-in modules loaded from the menu folder.
class TMyIntfList
{
public:
    TMyIntfList() = default;
    TMyIntfList(const TMyIntfList&) = delete;
    TMyIntfList& operator=(const TMyIntfList&) = delete;
};
