#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

// What a sandbox session starts from: the seller accounts logged in to the
// simulated chat client, the buyers who will write to them, and QQ windows.
// Read from a JSON file; data/sandbox/demo-shop.json shows every field.

struct ScenarioMessage
{
    QString text;
    qint64 delayMs = 0;       // after the previous message (or the answer to it)
    bool afterAnswer = false; // wait for the seller's answer to the previous message first
    // The seller writes this one into the conversation (as a seller at the
    // keyboard would), so a script can show what assist mode learns.
    bool fromSeller = false;
    // A seller's message that is typed into the chat window's input box and
    // sent a moment later, so the robot sees it as typed (short keys expand).
    bool typed = false;
};

struct ScenarioHistoryEntry
{
    bool fromSeller = false;
    QString text;
    QDateTime time; // invalid: one day before the start
};

struct ScenarioBuyer
{
    QString account; // without site prefix
    QString seller;  // name-and-sub of the seller written to
    qint64 startMs = 0;
    QList<ScenarioMessage> messages;
    QList<ScenarioHistoryEntry> history; // earlier conversations
};

struct ScenarioSeller
{
    QString account; // name-and-sub
    bool loggedIn = true;
    QString endButton = QStringLiteral("结束对话"); // "结束对话", "关闭" or "" for none
    bool endButtonEnabled = true;
    bool infoView = true; // the buyer card beside the transcript is shown
    // What the client does when asked to open a chat: "chat", "addFriend",
    // "securityCheck", "message2012", "message", "stuck".
    QString openChat = QStringLiteral("chat");
    qint64 openDelayMs = 300;
};

struct ScenarioQq
{
    QString title;
};

struct SandboxScenario
{
    QDateTime start; // invalid: keep the clock as it is
    QString clientExe;
    QList<ScenarioSeller> sellers;
    QList<ScenarioBuyer> buyers;
    QList<ScenarioQq> qq;

    // Parses the JSON text. On failure returns false and says why in error.
    static bool fromJson(const QByteArray& json, SandboxScenario& scenario, QString& error);
    static bool load(const QString& path, SandboxScenario& scenario, QString& error);
};
