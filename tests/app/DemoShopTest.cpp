// The demo shop as the seller meets it: the robot must not contradict itself.
#include "TestSupport.h"

#include "app/DemoShop.h"
#include "app/RunServices.h"
#include "matching/tNodeData.h"
#include "matching/tNodeDataList.h"
#include "store/DbConnection.h"
#include "store/TMyDbCls.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>

namespace {

class DemoShopTest : public HomeFolderTest
{
};

// The knowledge base and the quick phrases bound to a question both answer
// it in auto mode (a bound phrase first): any question stored twice must be
// answered the same way, or the buyer hears what the seller never said.
TEST_F(DemoShopTest, EveryQuestionOfTheDemoShopHasOneAnswer)
{
    RunServices run(home());
    ASSERT_TRUE(run.openStore());
    run.loadDictionary();
    const QString scenario = QStringLiteral(VERBANDO_SOURCE_DIR "/data/demo/scenario.json");
    QFile file(scenario);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject shop =
        QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("shop")).toObject();
    const DemoShopReport report = seedDemoShop(run.store(), shop, QFileInfo(scenario).absolutePath());
    ASSERT_GT(report.pairsAdded, 0);
    ASSERT_GT(report.phrasesAdded, 0);

    QStringList questions;
    QSqlQuery q(run.connection().database());
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT DISTINCT cAdvisoryMsg FROM tSmartDb")));
    while (q.next()) {
        const QString question = q.value(0).toString().trimmed();
        if (!question.isEmpty())
            questions << question;
    }
    ASSERT_FALSE(questions.isEmpty());
    int boundToBoth = 0;
    for (const QString& question : questions) {
        tNodeDataList entries;
        ASSERT_TRUE(run.store().GetNodeDataListOfcAdvisoryMsg(question, entries));
        QStringList answers;
        bool phrase = false;
        bool knowledge = false;
        for (const auto& entry : entries) {
            (entry->IsShort() ? phrase : knowledge) = true;
            const QString answer = entry->GetNameText(false).trimmed();
            if (!answers.contains(answer))
                answers << answer;
        }
        boundToBoth += phrase && knowledge;
        EXPECT_EQ(answers.size(), 1) << question.toStdString() << ": " << answers.join(u" | ").toStdString();
    }
    EXPECT_GE(boundToBoth, 3) << "the check sees questions answered by both";
}

} // namespace
