#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TMyIntfCls;

// The plug-in modules loaded from the menu folder; owns them, and releasing the
// list unloads every library. Filled once at start-up, then only read.
class TMyIntfList
{
public:
    TMyIntfList();
    ~TMyIntfList();
    TMyIntfList(const TMyIntfList&) = delete;
    TMyIntfList& operator=(const TMyIntfList&) = delete;

    // File-name ending of a module on this platform: ".so" (".dll" on Windows).
    static QString moduleSuffix();

    // Replaces the list with every module of MyMenuPath (or of `folder`) that
    // loads and opens; each is listed under its file name in lower case.
    // Returns the number of modules in the list.
    int LoadData();
    int LoadData(const QString& folder);

    // The first module whose DllFileName equals Name exactly; null otherwise.
    TMyIntfCls* GetTMyIntfCls(const QString& Name) const;

    int Count() const { return static_cast<int>(m_items.size()); }
    TMyIntfCls* Item(int index) const;
    QStringList names() const;

private:
    std::vector<std::unique_ptr<TMyIntfCls>> m_items;
};
