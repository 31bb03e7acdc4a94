/*
 * Passes messages and yes/no questions to one handler shared by the program's threads. ShowMeg()
 * and AskMeg() fetch it anew for each call, so a newly installed handler takes effect at the next
 * one. The recording handler keeps what it was asked and replies from a queue.
 */
#include "MessageBoxes.h"

#include <cstdio>

namespace {
std::mutex g_handlerMutex;
std::shared_ptr<IMessageHandler> g_handler;
} // namespace

void installMessageHandler(std::shared_ptr<IMessageHandler> handler)
{
    std::lock_guard lock(g_handlerMutex);
    g_handler = std::move(handler);
}

std::shared_ptr<IMessageHandler> messageHandler()
{
    // The lock covers only the fetch, and the returned pointer keeps the handler alive even if
    // another is installed during the call. After a null install, the console handler is made
    // here.
    std::lock_guard lock(g_handlerMutex);
    if (!g_handler)
        g_handler = std::make_shared<ConsoleMessageHandler>();
    return g_handler;
}

void ShowMeg(int kind, const QString& text)
{
    int icon = kMegError;
    QString title = QStringLiteral("系统错误");
    if (kind == 0 || kind == 1) {
        icon = kind == 0 ? kMegInfo : kMegWarning;
        title = QStringLiteral("系统提示");
    }
    messageHandler()->showMessage(icon, title, text);
}

int AskMeg(const QString& text)
{
    // Answers other than mrYes count as mrNo.
    return messageHandler()->askQuestion(QStringLiteral("提示"), text) == mrYes ? mrYes : mrNo;
}

void ConsoleMessageHandler::showMessage(int, const QString& title, const QString& text)
{
    std::fprintf(stderr, "[%s] %s\n", title.toUtf8().constData(), text.toUtf8().constData());
    std::fflush(stderr);
}

int ConsoleMessageHandler::askQuestion(const QString& title, const QString& text)
{
    std::fprintf(stderr, "[%s] %s (answered No)\n", title.toUtf8().constData(), text.toUtf8().constData());
    std::fflush(stderr);
    return mrNo;
}

void RecordingMessageHandler::showMessage(int icon, const QString& title, const QString& text)
{
    std::lock_guard lock(m_mutex);
    m_entries.push_back({false, icon, title, text});
}

int RecordingMessageHandler::askQuestion(const QString& title, const QString& text)
{
    std::lock_guard lock(m_mutex);
    m_entries.push_back({true, 0, title, text});
    // The question is already recorded at this point, and queued answers are used up in the order
    // they were added.
    if (m_answers.empty())
        return mrNo;
    const int answer = m_answers.front();
    m_answers.erase(m_answers.begin());
    return answer;
}

void RecordingMessageHandler::queueAnswer(int answer)
{
    std::lock_guard lock(m_mutex);
    m_answers.push_back(answer);
}

std::vector<RecordingMessageHandler::Entry> RecordingMessageHandler::entries() const
{
    // Callers get a copy, which they can walk while other threads add entries.
    std::lock_guard lock(m_mutex);
    return m_entries;
}

QStringList RecordingMessageHandler::texts() const
{
    std::lock_guard lock(m_mutex);
    QStringList result;
    for (const Entry& entry : m_entries)
        result << entry.text;
    return result;
}

void RecordingMessageHandler::clear()
{
    std::lock_guard lock(m_mutex);
    m_entries.clear();
    // Unused answers go as well, or they would reply to later questions.
    m_answers.clear();
}
