/*
 * Fills the folder, INI and proxy fields of the global state, checks texts against the exclusion
 * lists and provides the interruptible wait. SetHomeFolder has to run before GetProxyInfo, which
 * reads the INI path stored there.
 */
#include "TMyComm.h"

#include "base/AppPaths.h"

#include <algorithm>
#include <chrono>
#include <thread>

std::unique_ptr<TMyComm> MyComm;

TMyComm::TMyComm() = default;

TMyComm::~TMyComm() = default;

void TMyComm::SetHomeFolder(const QString& home)
{
    const QString folder = withTrailingSlash(home);
    MySoftPath = folder;
    MyMenuPath = folder + QStringLiteral("Menu/");
    IniFileName = folder + QStringLiteral("Parlomat.ini");
}

void TMyComm::GetProxyInfo()
{
    // Works on a copy and stores it back only after a successful read, so other threads see either
    // the old proxy or the complete new one.
    tProxyInfo info = ProxyInfo.get();
    if (info.GetProxyInfo(IniFileName.get()))
        ProxyInfo.set(info);
}

bool TMyComm::MsgExist(const QString& Meg, int MsgType) const
{
    const QStringList list = (MsgType == 0 ? NMsgAnswersSaveList : NMsgAdvisorySaveList).items();
    for (const QString& entry : list) {
        // An empty entry matches nothing (it would otherwise exclude every text).
        if (!entry.isEmpty() && Meg.contains(entry, Qt::CaseSensitive))
            return true;
    }
    return false;
}

bool fixUpdateFromArgument(const QString* firstArgument)
{
    if (!firstArgument)
        return true;
    bool ok = false;
    const int value = firstArgument->trimmed().toInt(&ok);
    return !(ok && value != 0);
}

bool WaitUnlessExiting(int ms, int sliceMs)
{
    // At least 1, so the loop advances even when sliceMs is 0. With ms 500 and sliceMs 200 the
    // sleeps are 200, 200 and 100.
    const int slice = std::max(1, std::min(sliceMs, ms));
    for (int waited = 0; waited < ms; waited += slice) {
        if (!MyComm || MyComm->bIsExit)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(slice, ms - waited)));
    }
    return MyComm && !MyComm->bIsExit;
}
