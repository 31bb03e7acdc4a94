#pragma once

#include "store/MissedQuestion.h"

#include <QWidget>

#include <functional>

class QDialog;
class QTableWidget;
class QPushButton;
class TMyDbCls;
class TMyDict;

// "待教问题": the questions the robot could not answer, most asked first. The
// seller answers one (the pair is stored as self-learning stores it) or
// dismisses it; either way it leaves the list.
class TfrmTeachNext : public QWidget
{
public:
    TfrmTeachNext(TMyDbCls& store, const TMyDict* dict, QWidget* parent = nullptr);

    void refresh();
    // Answers the selected question through the answer dialog.
    void answerSelected();
    void dismissSelected();
    // Selects the question counted under `normalised`; false when the list has none.
    bool selectQuestion(const QString& normalised);

    QTableWidget* table() const { return m_table; }
    const QList<MissedQuestion>& misses() const { return m_misses; }
    void setDialogRunner(std::function<int(QDialog&)> runner) { m_dialogRunner = std::move(runner); }
    // Told after the list was read again; `answered` when an answer was stored.
    void setChanged(std::function<void(bool answered)> changed) { m_changed = std::move(changed); }

    // The question as the buyer typed it, from the example line.
    static QString typedQuestion(const MissedQuestion& miss);
    // The most rows the list shows.
    static constexpr int kShown = 500;

private:
    int selectedRow() const;

    TMyDbCls& m_store;
    const TMyDict* m_dict;
    QTableWidget* m_table;
    QPushButton* m_answer;
    QPushButton* m_dismiss;
    QList<MissedQuestion> m_misses;
    std::function<int(QDialog&)> m_dialogRunner;
    std::function<void(bool)> m_changed;
};
