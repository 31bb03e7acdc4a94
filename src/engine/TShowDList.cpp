/*
 * Keeps the lines of question and answer pairs and of notes in memory and appends the same text to
 * a log file per day. A pair is accepted once per question id, ignoring case, while that id is
 * remembered; a repeat returns no lines and logs nothing. Notes skip the id check and don't count
 * towards its limit.
 */
#include "TShowDList.h"

#include "base/AnsiCodec.h"
#include "base/AppPaths.h"
#include "base/Clock.h"
#include "chatclient/TMsgCls.h"

#include <QDir>
#include <QFile>

QString TShowDList::logFileName(const QDateTime& day)
{
    // The parts are joined as they are, so GetSoftPath() has to end with a separator. 5 March 2024
    // gives log/D20240305.log below it.
    return GetSoftPath() + QStringLiteral("log/D") + day.toString(QStringLiteral("yyyyMMdd")) +
           QStringLiteral(".log");
}

std::vector<TShowDList::Line> TShowDList::ShowData(const TMsgCls* AdvisoryMsgCls,
                                                   const TMsgCls* AnswersMsgCls)
{
    std::vector<Line> added;
    if (!AdvisoryMsgCls || m_listedFolded.contains(AdvisoryMsgCls->cMsgId.toCaseFolded()))
        return added;

    QString logText;
    for (const TMsgCls* msg : {AdvisoryMsgCls, AnswersMsgCls}) {
        if (!msg)
            continue;
        Line line;
        line.selfSent = msg->bIsSelfSendMsg;
        line.heading = QStringLiteral("%1(%2):").arg(msg->SendIdInfo.cAccNameAndSub(),
                                                     msg->dSendMsgTime.toString(QStringLiteral("hh:mm:ss")));
        line.text = msg->cSendMsg;
        logText += line.heading + QStringLiteral("\r\n") + line.text + QStringLiteral("\r\n");
        // Copied for the caller before the next statement moves the line away.
        added.push_back(line);
        m_lines.push_back(std::move(line));
    }

    appendToLog(logText);

    // Once kMaxListed ids are held, the next pair clears them and is entered as the first. With a
    // limit of 3, the fourth pair leaves one id, and the three dropped ones would be accepted
    // again.
    if (MsgClsList.size() + 1 > kMaxListed) {
        MsgClsList.clear();
        m_listedFolded.clear();
        m_lines.clear();
    }
    MsgClsList << AdvisoryMsgCls->cMsgId;
    m_listedFolded.insert(AdvisoryMsgCls->cMsgId.toCaseFolded());
    return added;
}

TShowDList::Line TShowDList::ShowNote(const QString& text)
{
    Line line;
    line.note = true;
    line.heading = QStringLiteral("【提醒】(%1):").arg(clockNow().toString(QStringLiteral("hh:mm:ss")));
    line.text = text;
    appendToLog(line.heading + QStringLiteral("\r\n") + line.text + QStringLiteral("\r\n"));
    m_lines.push_back(line);
    return line;
}

void TShowDList::appendToLog(const QString& logText)
{
    const QString fileName = logFileName(clockNow());
    // The folder is made once; should it go away later, the failed open
    // makes it again on the next pair.
    if (!m_logFolderMade)
        m_logFolderMade = QDir().mkpath(GetSoftPath() + QStringLiteral("log"));
    QFile file(fileName);
    const QByteArray bytes = toAnsi(logText);
    // The write is tried only if the open succeeds, and a short write counts as a failure too. The
    // length compared is that of the encoded bytes, not of the QString.
    m_lastLogFailed =
        !file.open(QIODevice::WriteOnly | QIODevice::Append) || file.write(bytes) != bytes.size();
    if (m_lastLogFailed)
        m_logFolderMade = false;
}

void TShowDList::clear()
{
    // The ids go together with the lines, so a pair shown earlier can be listed and logged again.
    MsgClsList.clear();
    m_listedFolded.clear();
    m_lines.clear();
}
