/*
 * Wraps one plug-in library so the rest of the program can call its C entry points with Qt types.
 * Open loads the library, resolves the exports and runs the module's own opening routine; later
 * calls test their function pointer, convert the texts, call out inside a try block and turn a
 * failure into a fallback value. The handle and the pointers change only under the exclusive lock,
 * while calls hold the shared one, so a pointer tested at the start of a call stays valid until it
 * returns.
 */
#include "TMyIntfCls.h"

#include "base/Log.h"

#include "PluginText.h"
#include "base/Clock.h"
#include "records/TMyComm.h"

#include <QFileInfo>

#include <mutex>

namespace {
// A module's Boolean is one byte, 0 or 1; anything else is not a clear "yes".
bool moduleBool(vb_bool value)
{
    return value == 1;
}

template <typename Fn> Fn resolve(QLibrary& library, const char* name)
{
    // A missing symbol resolves to null, which Open tests for. Only the name is looked up, so an
    // export with a different signature would not be noticed here.
    return reinterpret_cast<Fn>(library.resolve(name));
}
} // namespace

TMyIntfCls::TMyIntfCls(const QString& DllFileName, const QString& filePath)
    : FDllFileName(DllFileName), m_filePath(filePath)
{
}

TMyIntfCls::~TMyIntfCls()
{
    // Only unloads: the module's own Close entry runs from the Close method, not from here.
    std::unique_lock lock(m_lock);
    unloadLocked();
}

QString TMyIntfCls::filePath() const
{
    if (!m_filePath.isEmpty())
        return m_filePath;
    // The folder and name are joined without adding a separator, so MyMenuPath has to end with
    // one. Without MyComm the bare name is left.
    const QString folder = MyComm ? MyComm->MyMenuPath.get() : QString();
    return folder + FDllFileName;
}

bool TMyIntfCls::isLoaded() const
{
    std::shared_lock lock(m_lock);
    return FHandle != nullptr;
}

void TMyIntfCls::unloadLocked()
{
    // The caller holds m_lock exclusively. The pointers lead into the library's code, so they are
    // cleared before it goes; a second call finds no handle and does nothing.
    _DoRech = nullptr;
    _AssignCardInfo = nullptr;
    _Close = nullptr;
    _Open = nullptr;
    _SaveRechRes = nullptr;
    _ShowSetup = nullptr;
    _FixCardType = nullptr;
    if (FHandle) {
        FHandle->unload();
        FHandle.reset();
    }
}

bool TMyIntfCls::Open()
{
    std::unique_lock lock(m_lock);
    // Reopening starts from an unloaded state. This lock is not recursive: filePath can be called
    // under it because it takes no lock, whereas isLoaded would block.
    unloadLocked();
    const QString path = filePath();
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        return false;

    auto library = std::make_unique<QLibrary>(info.absoluteFilePath());
    // Resolve every symbol at load time: a module with unresolved references
    // fails here instead of crashing on its first call.
    library->setLoadHints(QLibrary::ResolveAllSymbolsHint);
    if (!library->load())
        return false;
    // Stored before the exports are resolved, so that unloadLocked can undo everything if a later
    // step fails.
    FHandle = std::move(library);

    _Open = resolve<vb_open_fn>(*FHandle, "Open");
    _Close = resolve<vb_close_fn>(*FHandle, "Close");
    _SaveRechRes = resolve<vb_save_rech_res_fn>(*FHandle, "SaveRechRes");
    _ShowSetup = resolve<vb_show_setup_fn>(*FHandle, "ShowSetup");
    _AssignCardInfo = resolve<vb_assign_card_info_fn>(*FHandle, "AssignCardInfo");
    _DoRech = resolve<vb_do_rech_fn>(*FHandle, "DoRech");
    _FixCardType = resolve<vb_fix_card_type_fn>(*FHandle, "FixCardType");

    bool opened = false;
    // One missing export rejects the module before its Open has run.
    if (_Open && _Close && _SaveRechRes && _ShowSetup && _AssignCardInfo && _DoRech && _FixCardType) {
        try {
            std::int32_t type = 0;
            opened = moduleBool(_Open(&type));
            if (opened)
                iIntfType = type;
        } catch (...) {
            logCaught("opening a plug-in module");
            opened = false;
        }
    }
    if (!opened)
        unloadLocked();
    return opened;
}

bool TMyIntfCls::Close()
{
    // Waits until running calls have left the module. The result is true even if nothing was
    // loaded.
    std::unique_lock lock(m_lock);
    if (_Close) {
        try {
            _Close();
        } catch (...) {
            logCaught("closing a plug-in module"); // unloading follows anyway
        }
    }
    unloadLocked();
    return true;
}

bool TMyIntfCls::ShowSetup()
{
    std::shared_lock lock(m_lock);
    if (!_ShowSetup)
        return false;
    try {
        return moduleBool(_ShowSetup());
    } catch (...) {
        logCaught("showing a plug-in module's setup");
        return false;
    }
}

int TMyIntfCls::FixCardType(const QString& TypeNo, Currency Price)
{
    std::shared_lock lock(m_lock);
    if (!_FixCardType)
        return -1;
    try {
        // A named local, so the converted text outlives the call that reads it.
        const PluginText typeNo(TypeNo);
        return _FixCardType(typeNo.get(), Price.raw());
    } catch (...) {
        logCaught("asking a plug-in module for the card type");
        return -1;
    }
}

int TMyIntfCls::AssignCardInfo(const QString& tid, const QString& TypeNo, const QString& OptName,
                               const QString& ClsAcc, const QString& RechAcc, Currency Price, int& CardId,
                               QString& CardNo, QString& Pwd)
{
    int result = -1;
    {
        // The lock covers the module call and the copying back. The assignment fields after this
        // block are written outside it and rely on the main-thread rule.
        std::shared_lock lock(m_lock);
        if (!_AssignCardInfo)
            return -1;
        const PluginText tidText(tid), typeNo(TypeNo), optName(OptName), clsAcc(ClsAcc), rechAcc(RechAcc);
        // These slots start with the caller's current texts, unlike the empty ones in DoRech.
        PluginTextSlot cardNo(CardNo), pwd(Pwd);
        std::int32_t cardId = CardId;
        try {
            result = _AssignCardInfo(tidText.get(), typeNo.get(), optName.get(), clsAcc.get(), rechAcc.get(),
                                     Price.raw(), &cardId, cardNo.slot(), pwd.slot());
        } catch (...) {
            logCaught("assigning a top-up card in a plug-in module");
            return -1;
        }
        // Copied back whatever the result code, so the caller must judge them by the result. After
        // an exception this point is not reached and the caller's values stay as they were.
        CardId = cardId;
        CardNo = cardNo.take();
        Pwd = pwd.take();
    }
    if (result == VB_CARD_ASSIGNED) {
        iCardId = CardId;
        ctid = tid;
        cOptName = OptName;
        cClsAcc = ClsAcc;
        cRechAcc = RechAcc;
        dRechDate = clockNow();
        iCardSt = 1;
    }
    return result;
}

int TMyIntfCls::DoRech(const QString& CardNo, const QString& Pwd, const QString& RechAcc, QString& IntfId,
                       QString& Meg)
{
    // Shared, so recharges on several threads can overlap, while Open and Close wait for them.
    std::shared_lock lock(m_lock);
    if (!_DoRech)
        return -1;
    const PluginText cardNo(CardNo), pwd(Pwd), rechAcc(RechAcc);
    PluginTextSlot intfId, meg;
    int result = -1;
    try {
        result = _DoRech(cardNo.get(), pwd.get(), rechAcc.get(), intfId.slot(), meg.slot());
    } catch (...) {
        logCaught("topping up through a plug-in module");
        return -1;
    }
    // Reached only if the module returned normally; on the -1 fallbacks above, IntfId and Meg keep
    // what the caller passed in.
    IntfId = intfId.take();
    Meg = meg.take();
    return result;
}

bool TMyIntfCls::SaveRechRes(int RechRes, bool DummySendRes, int CardId, const QString& IntfId,
                             const QString& Remark)
{
    std::shared_lock lock(m_lock);
    if (!_SaveRechRes)
        return false;
    try {
        const PluginText intfId(IntfId), remark(Remark);
        return moduleBool(_SaveRechRes(RechRes, DummySendRes ? 1 : 0, CardId, intfId.get(), remark.get()));
    } catch (...) {
        logCaught("saving a top-up result in a plug-in module");
        return false;
    }
}
