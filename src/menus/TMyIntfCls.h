#pragma once

#include "base/Currency.h"
#include "verbando_plugin.h"

#include <QDateTime>
#include <QLibrary>
#include <QString>

#include <memory>
#include <shared_mutex>

// One plug-in module from the menu folder. Every call is guarded: a missing
// entry point, a C++ exception thrown out of the module, a null or damaged
// text or a Boolean other than 0/1 gives the documented fallback (-1 for
// numbers, false for Booleans, empty texts) instead of reaching the caller.
// A module that corrupts memory or kills the process cannot be caught here.
class TMyIntfCls
{
public:
    // Records the name (lower case, with extension) under which menus refer to
    // the module. filePath is the file to load; empty means MyMenuPath + name.
    explicit TMyIntfCls(const QString& DllFileName, const QString& filePath = {});
    ~TMyIntfCls();
    TMyIntfCls(const TMyIntfCls&) = delete;
    TMyIntfCls& operator=(const TMyIntfCls&) = delete;

    const QString& DllFileName() const { return FDllFileName; }
    QString filePath() const;
    bool isLoaded() const;

    // Loads the library, requires all seven exports and calls the module's
    // Open; false on any failure (the library is then unloaded again).
    bool Open();
    // Calls the module's Close when present and unloads the library; true.
    bool Close();
    bool ShowSetup();
    int FixCardType(const QString& TypeNo, Currency Price);
    // On result 1 also records the assignment in the fields below.
    int AssignCardInfo(const QString& tid, const QString& TypeNo, const QString& OptName,
                       const QString& ClsAcc, const QString& RechAcc, Currency Price, int& CardId,
                       QString& CardNo, QString& Pwd);
    int DoRech(const QString& CardNo, const QString& Pwd, const QString& RechAcc, QString& IntfId,
               QString& Meg);
    bool SaveRechRes(int RechRes, bool DummySendRes, int CardId, const QString& IntfId,
                     const QString& Remark);

    int iIntfType = 0;

    // The module's last successful card assignment. Written by AssignCardInfo,
    // which runs on the main thread only.
    int iCardId = 0;
    QString ctid;
    QString cOptName;
    QString cClsAcc;
    QString cRechAcc;
    QDateTime dRechDate;
    int iCardSt = 0;

private:
    void unloadLocked();

    QString FDllFileName;
    QString m_filePath;
    std::unique_ptr<QLibrary> FHandle;
    // Calls share the lock; loading and unloading take it alone, so a module is
    // never unloaded under a running DoRech of another thread.
    mutable std::shared_mutex m_lock;

    vb_do_rech_fn _DoRech = nullptr;
    vb_assign_card_info_fn _AssignCardInfo = nullptr;
    vb_close_fn _Close = nullptr;
    vb_open_fn _Open = nullptr;
    vb_save_rech_res_fn _SaveRechRes = nullptr;
    vb_show_setup_fn _ShowSetup = nullptr;
    vb_fix_card_type_fn _FixCardType = nullptr;
};
