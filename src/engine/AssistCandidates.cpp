#include "AssistCandidates.h"

#include "AutoAnswerSelector.h"

#include "base/Log.h"
#include "matching/SimilarAnswer.h"
#include "matching/TextNormaliser.h"
#include "matching/tNodeData.h"
#include "matching/tNodeDataList.h"
#include "records/TMyComm.h"
#include "store/IMyDbClsInt.h"

#include <algorithm>

bool AssistCandidates::find(IMyDbClsInt& store, const QString& question, const QStringList& words,
                            tNodeDataList& found)
{
    try {
        if (!words.isEmpty() &&
            store.QAnswersMsgListOfWord(question, words, found, MyComm->QSunCount, MyComm->iMinWeight) &&
            found.Count() > 0)
            return true;
    } catch (...) {
        logCaught("searching candidate answers");
    }
    found.ClearData();
    if (!MyComm->bSimilarSearch || TextNormaliser::normalise(question).isEmpty())
        return false;
    try {
        const int wanted = std::max(2, MyComm->QSunCount.load());
        const std::vector<SimilarAnswer> list = store.SimilarAnswers(question, wanted);
        const AutoAnswerSelector::Options options = AutoAnswerSelector::Options::thresholds();
        for (std::size_t i = 0; i < list.size(); ++i) {
            const SimilarAnswer& similar = list[i];
            // The first as auto mode would take it; the others by the plain threshold.
            const double next = i + 1 < list.size() ? list[i + 1].similarity : 0.0;
            const bool taken = i == 0 ? AutoAnswerSelector::similarTaken(similar.similarity, next, options)
                                      : int(similar.similarity * 100.0 + 1e-9) >= options.similarMin;
            if (!similar.node || !taken)
                continue;
            // Shown with its similarity where a keyword candidate shows its score.
            similar.node->fScore = Currency::fromDouble(similar.similarity * 100.0);
            similar.node->Sort = found.Count();
            found.Add(similar.node);
        }
    } catch (...) {
        logCaught("searching similar questions");
        found.ClearData();
    }
    return found.Count() > 0;
}
