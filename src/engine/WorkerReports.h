#pragma once

#include <QString>
#include <QStringList>

class IPromptWindow;
class TChatWin;
class TMsgCls;

// What the conversation workers tell the engine's observer about the
// conversations they leave to the seller (the daily tally counts them), kept
// apart from the worker's own steps.
namespace WorkerReports {

// The candidate answers the prompt window shows, as the seller would send
// them. Main thread.
QStringList shownCandidates(const IPromptWindow& prompt);
// The prompt window was filled for `question` with `candidates` (none: it
// found nothing).
void suggestions(const TChatWin& chat, const QString& question, const QStringList& candidates);
// The seller's answer to a buyer's question was seen; `learned` when the pair
// was stored.
void sellerAnswer(const TChatWin& chat, const TMsgCls& question, const TMsgCls& answer, bool learned);

} // namespace WorkerReports
