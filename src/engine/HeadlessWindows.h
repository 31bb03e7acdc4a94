#pragma once

#include "IDialogueHistory.h"
#include "IPromptWindow.h"
#include "IShortWordWindow.h"
#include "TShowDList.h"

#include <QStringList>

#include <functional>
#include <mutex>
#include <vector>

class tNodeDataList;

// The windows that follow the conversation, without a display: they do what
// the real windows do apart from drawing (the prompt window really searches
// the knowledge base, the history really lists and logs), and tell what they
// would show through an optional printer.
using HeadlessPrinter = std::function<void(const QString& line)>;

class HeadlessPromptWindow : public IPromptWindow
{
public:
    // With a printer the window follows every assist-mode conversation, as
    // the console run prints each of them.
    explicit HeadlessPromptWindow(HeadlessPrinter printer = {});

    bool isVisible() const override { return m_visible; }
    bool isForeground() const override { return false; }
    bool followsEveryWindow() const override { return static_cast<bool>(m_printer); }
    void showAndFocusKey() override { m_visible = true; }
    QString clsFullAccName() const override { return m_cls; }
    void setClsFullAccName(const QString& fullName) override { m_cls = fullName; }
    void setSeftFullAccName(const QString& fullName) override { m_seft = fullName; }
    void setProfile(tAccProfile* profile) override { m_profile = profile; }
    void SaveBuyerInfo() override {}
    void ShowAccInfoWW() override;
    void ShowAccInfoQQ() override;
    void FillAnswersMsgListOfKey(const QString& InKey) override;
    bool FillAnswersMsgListOfWord(const QString& cAdvisoryMsg, const QStringList& WordList) override;
    QString GetNodeDataOfID(int ID) const override { return m_rowTexts.value(ID); }

    // The rows the window would list, as the numbered texts it shows.
    QStringList rows() const { return m_rows; }
    // The typed key the window last searched by (shown in its key field).
    QString searchedKey() const { return m_key; }
    QString caption() const { return m_caption; }
    tAccProfile* profile() const { return m_profile; }

private:
    void showRows(const tNodeDataList& list, int keyCount);

    HeadlessPrinter m_printer;
    bool m_visible = false;
    QString m_cls;
    QString m_seft;
    tAccProfile* m_profile = nullptr;
    QString m_caption;
    QString m_key;
    QStringList m_rows;
    QStringList m_rowTexts; // the answers of the rows
};

// Expands short keys for real (phrases from the store, row numbers from the
// prompt window) and prints each expansion when given a printer.
class HeadlessShortWordWindow : public IShortWordWindow
{
public:
    explicit HeadlessShortWordWindow(HeadlessPrinter printer = {}) : m_printer(std::move(printer)) {}
    bool isVisible() const override { return m_visible; }
    bool isForeground() const override { return false; }
    void showWindow() override { m_visible = true; }
    void setCaption(const QString& caption) override { m_caption = caption; }
    QString RepShortKey(const QString& text) override;
    QString caption() const { return m_caption; }

private:
    HeadlessPrinter m_printer;
    bool m_visible = false;
    QString m_caption;
};

class HeadlessDialogueHistory : public IDialogueHistory
{
public:
    explicit HeadlessDialogueHistory(HeadlessPrinter printer = {});
    void ShowData(const TMsgCls* AdvisoryMsgCls, const TMsgCls* AnswersMsgCls) override;
    void ShowNote(const QString& text) override;
    const TShowDList& list() const { return m_list; }

private:
    HeadlessPrinter m_printer;
    TShowDList m_list;
};
