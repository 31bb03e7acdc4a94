// What `verbando-cli kb answer` prints is what a seller is told auto mode
// sends. Here the worker answers every question of the answer-quality
// evaluation (bench/quality) through a sandbox chat window, and the command,
// run as its own process on the same home, answers the same questions: the
// texts must be the same, question by question.
#include "EngineFixture.h"

#include "engine/TMyAutowwThr.h"
#include "records/TMyComm.h"
#include "store/TMyDbCls.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace {

QStringList linesOf(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return QString::fromUtf8(file.readAll()).split(u'\n');
}

class ReplyAgreementTest : public EngineTest
{
};

TEST_F(ReplyAgreementTest, TheWorkerSendsWhatKbAnswerPrintsForEveryEvaluatedQuestion)
{
    // The shop of the evaluation at the default settings, the same in memory
    // and in the store the command reads.
    const QString folder = QStringLiteral(VERBANDO_QUALITY_DIR "/");
    store().GetSysSet(*MyComm, true);
    MyComm->iSleepClose = 0; // ends each conversation at once; says nothing about the reply
    ASSERT_TRUE(store().SaveSysSet(*MyComm));
    int pairs = 0;
    for (const QString& line : linesOf(folder + QStringLiteral("knowledge.tsv"))) {
        const QStringList f = line.split(u'\t');
        if (line.startsWith(u'#') || f.size() < 3)
            continue;
        addPair(f.at(1), f.at(2));
        ++pairs;
    }
    ASSERT_GT(pairs, 40);
    QStringList questions;
    for (const QString& line : linesOf(folder + QStringLiteral("questions.tsv"))) {
        const QStringList f = line.split(u'\t');
        if (!line.startsWith(u'#') && f.size() >= 2)
            questions << f.at(1);
    }
    for (const QString& line : linesOf(folder + QStringLiteral("filler.tsv"))) {
        if (!line.startsWith(u'#') && !line.trimmed().isEmpty())
            questions << line.trimmed();
    }
    ASSERT_GT(questions.size(), 300);

    // The command's replies, all questions in one run.
    const QString questionFile = home() + QStringLiteral("questions.txt");
    {
        QFile file(questionFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(questions.join(u'\n').toUtf8());
    }
    QProcess cli;
    cli.start(QStringLiteral(VERBANDO_CLI),
              {QStringLiteral("--home"), home(), QStringLiteral("kb"), QStringLiteral("answer"),
               QStringLiteral("--file"), questionFile});
    ASSERT_TRUE(cli.waitForFinished(300000));
    ASSERT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
    const QJsonArray printed = QJsonDocument::fromJson(cli.readAllStandardOutput()).array();
    ASSERT_EQ(printed.size(), questions.size());

    // The worker's, each question a new buyer's first.
    addProfile(QStringLiteral("shop:a1"), 2);
    startSandbox();
    QStringList kinds;
    for (qsizetype i = 0; i < questions.size(); ++i) {
        const QString buyer = QStringLiteral("buyer%1").arg(i);
        const QJsonObject reply = printed.at(i).toObject();
        SCOPED_TRACE(questions.at(i).toStdString() + " (" +
                     reply.value(QStringLiteral("stage")).toString().toStdString() + ")");
        ASSERT_EQ(reply.value(QStringLiteral("question")).toString(), questions.at(i));
        sandbox().buyerSays(buyer, QStringLiteral("shop:a1"), questions.at(i));
        auto worker = workerFor(QStringLiteral("shop:a1"));
        cycles(*worker, 3);
        EXPECT_EQ(sellerTexts(buyer), QStringList{reply.value(QStringLiteral("sent")).toString()});
        kinds << reply.value(QStringLiteral("stage")).toString();
    }
    // Every way of answering took part (no evaluated question is a stored
    // one, so none is answered by the exact stage).
    kinds.removeDuplicates();
    for (const char* kind : {"keyword", "similar", "fallback", "hand-off"})
        EXPECT_TRUE(kinds.contains(QLatin1String(kind)))
            << kind << " (seen: " << kinds.join(u' ').toStdString() << ")";
}

} // namespace
