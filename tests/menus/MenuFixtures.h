#pragma once

#include "TestSupport.h"

#include "menus/IGuestbookSink.h"
#include "menus/IMenuPlatform.h"
#include "menus/TMenuInfo.h"

#include <QString>
#include <QStringList>

#include <vector>

// An entry to build a test menu from.
struct EntryDef
{
    QString caption;
    int type = 1;
    QStringList text;
    QString p1;
    QString p2;
    QString fun;
    std::vector<EntryDef> children;
};

// Writes the menu into MyMenuPath as <name>.xml through the program's own
// writer; false when saving fails.
bool writeMenu(const QString& name, const EntryDef& root, const QString& remark = {});

// Copies a built module into MyMenuPath under `fileName`; its path.
QString installModule(const QString& builtPath, const QString& fileName);
QString testModulePath(const QString& target);

// The platform as scripted by a test: fixed orders, logistics answer and
// shipping result, with every call recorded.
class ScriptedPlatform : public IMenuPlatform
{
public:
    int tradesResult = 0;
    MenuTradeList trades;
    int logisticsResult = -3;
    QString logisticsText;
    bool dummySendResult = true;

    QStringList calls;

    int GetTradesList(const IMenuProfile* profile, const QString& buyer, MenuTradeList& out) override;
    int DOQWL(const IMenuProfile* profile, const QString& buyer, const QString& WLFormat,
              QString& SendStr) override;
    bool DummySend(const IMenuProfile* profile, const QString& tid) override;
};

class RecordingGuestbook : public IGuestbookSink
{
public:
    std::vector<MenuGuestbookEntry> entries;
    bool SaveGuestbook(const MenuGuestbookEntry& entry) override
    {
        entries.push_back(entry);
        return true;
    }
};

// The header the robot sends, for building "last message" inputs.
QString header(const QString& title, const QString& state, const QString& body);
