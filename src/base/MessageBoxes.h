#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>
#include <vector>

// Answers of AskMeg, with the values the platform's message box returns.
constexpr int mrYes = 6;
constexpr int mrNo = 7;

// Kinds of ShowMeg.
constexpr int kMegInfo = 0;
constexpr int kMegWarning = 1;
constexpr int kMegError = 2;

// Where ShowMeg and AskMeg go. The desktop program installs real modal boxes;
// the command-line tool and headless runs print; tests record and answer as told.
class IMessageHandler
{
public:
    virtual ~IMessageHandler() = default;
    // icon is kMegInfo, kMegWarning or kMegError; title is already chosen.
    virtual void showMessage(int icon, const QString& title, const QString& text) = 0;
    // Returns mrYes or mrNo; No is the preselected answer.
    virtual int askQuestion(const QString& title, const QString& text) = 0;
};

void installMessageHandler(std::shared_ptr<IMessageHandler> handler);
std::shared_ptr<IMessageHandler> messageHandler();

// Modal box with one OK button. Kind 0: information, 1: warning (both titled
// "系统提示"); any other kind: error titled "系统错误".
void ShowMeg(int kind, const QString& text);
// Yes/no question titled "提示" with No preselected; compare the result with mrYes.
int AskMeg(const QString& text);

// Prints boxes to standard error; questions are answered No (the safe default).
class ConsoleMessageHandler : public IMessageHandler
{
public:
    void showMessage(int icon, const QString& title, const QString& text) override;
    int askQuestion(const QString& title, const QString& text) override;
};

// Records every box and answers questions from a queue (No when it is empty).
class RecordingMessageHandler : public IMessageHandler
{
public:
    struct Entry
    {
        bool question = false;
        int icon = 0;
        QString title;
        QString text;
    };

    void showMessage(int icon, const QString& title, const QString& text) override;
    int askQuestion(const QString& title, const QString& text) override;

    void queueAnswer(int answer);
    std::vector<Entry> entries() const;
    QStringList texts() const;
    void clear();

private:
    mutable std::mutex m_mutex;
    std::vector<Entry> m_entries;
    std::vector<int> m_answers;
};
