#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TMenuInfo;

// The menus of a folder, each loaded; owns them.
class TMenuList
{
public:
    TMenuList();
    ~TMenuList();
    TMenuList(const TMenuList&) = delete;
    TMenuList& operator=(const TMenuList&) = delete;

    // Replaces the list with every "*.xml" file of the folder that loads, each
    // named after its file without the extension, in name order.
    void GetMenuList(const QString& Path);
    // The names of the menu files of a folder (whether or not they load).
    static void GetMenuListStr(const QString& Path, QStringList& MenuListStr);

    int Count() const { return static_cast<int>(m_items.size()); }
    TMenuInfo* Item(int index) const;

private:
    std::vector<std::unique_ptr<TMenuInfo>> m_items;
};
