#pragma once

#include <QString>
#include <QStringList>

class IMyDbClsInt;
class tNodeDataList;

// The candidates the prompt window offers for a buyer's question in assist
// mode: the keyword search's, those tied on their score in the order of how
// alike their stored questions are, headed (unless the question is stored as
// it stands) by the entry auto mode's similar-question stage would answer by;
// where the keyword search finds nothing, the entries whose stored questions
// are alike enough to the buyer's (the same similarity and threshold auto
// mode answers by). Fills `found`; returns whether it holds anything. Errors
// of the store are logged and find nothing.
namespace AssistCandidates {
bool find(IMyDbClsInt& store, const QString& question, const QStringList& words, tNodeDataList& found);
}
