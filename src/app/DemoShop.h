#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

class TMyDbCls;

// A demo shop named by a sandbox scenario's "shop" section: its knowledge base
// (a tab-separated question/answer file beside the scenario), its quick
// phrases (a JSON file of pages, categories and phrases), its served
// accounts with their run modes, and settings. Seeding is idempotent: pairs
// already stored are not added twice, accounts are replaced.
struct DemoShopReport
{
    int pairsAdded = 0;
    int pairsKnown = 0;
    int accounts = 0;
    int settings = 0;
    int menuFiles = 0;
    int phrasesAdded = 0; // quick phrases and their categories; pages already there are left alone
    // Shops the accounts are bound to whose open-platform keys are not stored
    // (the local open platform was not started): their order look-ups fail.
    QStringList shopsWithoutKeys;
};

DemoShopReport seedDemoShop(TMyDbCls& store, const QJsonObject& shop, const QString& scenarioFolder);
