#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

// A question the robot could not answer, grouped by its normalised form over
// every account that met it: what the seller should teach next.
struct MissedQuestion
{
    QString normalised;
    int count = 0;        // times asked, over all accounts
    QStringList accounts; // the seller accounts that met it
    QDateTime first;      // first asked
    QDateTime last;       // last asked
    QString example;      // one transcript line that asked it
};
