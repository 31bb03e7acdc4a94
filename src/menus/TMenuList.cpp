/*
 * Turns a folder's menu files into loaded TMenuInfo objects, or just into their names. Both routes
 * use one filter, so for the same folder they differ only by files that fail to load. GetMenuList
 * drops the old objects first, so pointers from Item end with the next call.
 */
#include "TMenuList.h"

#include "MenuNames.h"
#include "TMenuInfo.h"

#include <QDir>
#include <QFileInfo>

namespace {
// Menu files of a folder whose names are usable as menu names; a file whose
// name could not be bound (e.g. "-.xml") is left out.
QFileInfoList menuFiles(const QString& path)
{
    QFileInfoList result;
    // QDir reads an empty path as the current directory, whose files must not pass for menus.
    if (path.isEmpty())
        return result;
    const QFileInfoList files =
        QDir(path).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& file : files) {
        const QString name = file.fileName();
        // The match is case-sensitive, so "a.XML" is skipped; "a.b.xml" gives the name "a.b".
        if (!name.endsWith(QLatin1String(".xml")))
            continue;
        if (isSafeMenuName(name.left(name.size() - 4)))
            result.append(file);
    }
    return result;
}
} // namespace

TMenuList::TMenuList() = default;
TMenuList::~TMenuList() = default;

void TMenuList::GetMenuList(const QString& Path)
{
    m_items.clear();
    for (const QFileInfo& file : menuFiles(Path)) {
        const QString name = file.fileName().left(file.fileName().size() - 4);
        auto menu = std::make_unique<TMenuInfo>(name);
        if (menu->LoadXmlFile(file.absoluteFilePath()))
            m_items.push_back(std::move(menu));
    }
}

void TMenuList::GetMenuListStr(const QString& Path, QStringList& MenuListStr)
{
    // Appends, so names already in the caller's list stay.
    for (const QFileInfo& file : menuFiles(Path))
        MenuListStr.append(file.fileName().left(file.fileName().size() - 4));
}

TMenuInfo* TMenuList::Item(int index) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    return m_items[static_cast<size_t>(index)].get();
}
