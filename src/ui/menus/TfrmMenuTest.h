#pragma once

#include <QDialog>

#include <memory>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QTextEdit;
class QTimer;
class QTreeWidget;
class TMenuInfo;
class TMyDoMenu;
class tAccProfile;

// "菜单测试": plays a menu against a typed conversation. Every turn runs
// through the same turn runner as a chat window's worker, with the chosen
// seller account's profile, so what shows here is what a buyer would get
// (plug-ins, the open platform and the guestbook included).
class TfrmMenuTest : public QDialog
{
public:
    TfrmMenuTest(const QString& menuName, QWidget* parent = nullptr);
    ~TfrmMenuTest() override;

    bool loaded() const;
    // "发送(&S)": the typed text becomes the buyer's message.
    bool send();
    // One timer tick: answers the waiting message; returns the answer shown.
    QString answerWaiting();
    void clearTranscript();
    void chooseSeller(int index);

    QComboBox* sellerChoice() const { return m_seller; }
    QLineEdit* buyerEdit() const { return m_buyer; }
    QPlainTextEdit* inputEdit() const { return m_input; }
    QTextEdit* transcript() const { return m_transcript; }
    QTreeWidget* tree() const { return m_tree; }
    QTimer* timer() const { return m_timer; }
    const tAccProfile* Profile() const { return m_profile.get(); }
    const QString& LastAnswersMsgStr() const { return m_lastAnswers; }
    bool bAnswersOver() const { return m_answersOver; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void append(const QString& who, const QString& text, const char* colour);

    std::unique_ptr<TMenuInfo> FMenuInfo;
    std::unique_ptr<TMyDoMenu> FMyDoMenu;
    std::shared_ptr<tAccProfile> m_profile;
    QString m_lastAdvisory;
    QString m_lastAnswers;
    bool m_answersOver = true;
    QComboBox* m_seller = nullptr;
    QLineEdit* m_buyer = nullptr;
    QPlainTextEdit* m_input = nullptr;
    QTextEdit* m_transcript = nullptr;
    QPlainTextEdit* m_nodeText = nullptr;
    QTreeWidget* m_tree = nullptr;
    QTimer* m_timer = nullptr;
};
