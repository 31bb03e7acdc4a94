#pragma once

#include <QDate>
#include <QString>

#include <array>

// One row of the daily tally: what the robot did on one day for one seller
// account in one run mode. Rows are added to, never rewritten: a desktop adds
// what it counted since its last write, and several desktops on one server
// add to the same row.
struct DailyTallyRow
{
    // How long buyers waited for a reply, in buckets: up to 0.1 s, 0.25 s,
    // 0.5 s, 1 s, 2 s, 5 s, 10 s, 30 s, 1 min, 2 min, 5 min, and longer: fine
    // where the robot answers, coarse where a person does. Percentiles are
    // read from them, which is all a daily view needs.
    static constexpr int kReplyBuckets = 12;
    static constexpr std::array<int, kReplyBuckets - 1> kReplyBucketUpperMs = {
        100, 250, 500, 1000, 2000, 5000, 10000, 30000, 60000, 120000, 300000};
    // The bucket of a reply time; a negative time (a clock put back) is none.
    static int replyBucket(qint64 ms);

    QDate day;
    QString account; // the seller account, name and sub-account
    int runMode = 0; // 1 assist, 2 auto, 3 menu

    int questions = 0;   // buyer questions the robot saw
    int exact = 0;       // answered: the same question stored
    int keyword = 0;     //           enough shared keywords
    int similar = 0;     //           a stored question close enough
    int menu = 0;        //           the reply menu's answer
    int fallback = 0;    // the no-answer text sent
    int handOff = 0;     // handed over to a person
    int assistShown = 0; // assist mode: candidates offered to the seller
    int assistTaken = 0; //              one of them sent, as it was or edited
    int learned = 0;     // question-and-answer pairs learned from the seller
    std::array<int, kReplyBuckets> replies{};

    bool isEmpty() const;
    // Adds another row's counts to this one's.
    void add(const DailyTallyRow& other);
};
