#include "TMyIntfList.h"

#include "TMyIntfCls.h"
#include "records/TMyComm.h"

#include <QDir>
#include <QFileInfo>

TMyIntfList::TMyIntfList() = default;
TMyIntfList::~TMyIntfList() = default;

QString TMyIntfList::moduleSuffix()
{
#ifdef Q_OS_WIN
    return QStringLiteral(".dll");
#else
    return QStringLiteral(".so");
#endif
}

int TMyIntfList::LoadData()
{
    return LoadData(MyComm ? MyComm->MyMenuPath.get() : QString());
}

int TMyIntfList::LoadData(const QString& folder)
{
    m_items.clear();
    if (folder.isEmpty())
        return 0;
    const QDir dir(folder);
    // Sorted by name so the order (and which of two names differing only in
    // case wins) does not depend on the file system.
    const QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    const QString suffix = moduleSuffix();
    for (const QFileInfo& file : files) {
        const QString lower = file.fileName().toLower();
        if (!lower.endsWith(suffix) || lower.size() == suffix.size())
            continue;
        // Menus name a module by its lower-case file name; the library itself is
        // loaded from the file as it is spelt on disk.
        auto module = std::make_unique<TMyIntfCls>(lower, file.absoluteFilePath());
        if (module->Open())
            m_items.push_back(std::move(module));
    }
    return Count();
}

TMyIntfCls* TMyIntfList::GetTMyIntfCls(const QString& Name) const
{
    for (const auto& module : m_items) {
        if (module->DllFileName() == Name)
            return module.get();
    }
    return nullptr;
}

TMyIntfCls* TMyIntfList::Item(int index) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    return m_items[static_cast<size_t>(index)].get();
}

QStringList TMyIntfList::names() const
{
    QStringList result;
    for (const auto& module : m_items)
        result.append(module->DllFileName());
    return result;
}
