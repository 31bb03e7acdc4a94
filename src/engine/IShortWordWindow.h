#pragma once

#include <QString>

// What the conversation workers ask of the quick-phrase window. Main thread only.
class IShortWordWindow
{
public:
    virtual ~IShortWordWindow() = default;

    virtual bool isVisible() const = 0;
    virtual bool isForeground() const = 0;
    virtual void showWindow() = 0;
    virtual void setCaption(const QString& caption) = 0;
    // Expands the short keys in what the seller typed; the text unchanged
    // when there is nothing to expand.
    virtual QString RepShortKey(const QString& text) = 0;
};
