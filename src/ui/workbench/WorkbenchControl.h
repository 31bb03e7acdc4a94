#pragma once

#include "chatclient/sandbox/SandboxWorkbench.h"

#include <QList>
#include <QPair>
#include <QWidget>

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

// The small control window of the drawn workbench: the buyers and whom they
// write to, a line to write as any buyer into any conversation by hand, and
// the switch that holds and resumes the scripted buyers.
class WorkbenchControl : public QWidget
{
    Q_OBJECT

public:
    explicit WorkbenchControl(std::shared_ptr<SandboxWorkbench> workbench, QWidget* parent = nullptr);
    ~WorkbenchControl() override;

    // Takes in the conversations and the messages the model has now.
    void refresh();

    QTreeWidget* buyerList() const { return m_buyers; }
    QComboBox* buyerField() const { return m_buyer; }
    QComboBox* sellerField() const { return m_seller; }
    QLineEdit* messageField() const { return m_message; }
    QPushButton* pauseButton() const { return m_pause; }

    // The buyer in the buyer field writes the message line to the seller in
    // the seller field. False (and a word in the status line) when one of
    // the three is empty.
    bool sendAsBuyer();
    void togglePause();

Q_SIGNALS:
    // The user closed the window: the run is over.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void pick();

    std::shared_ptr<SandboxWorkbench> m_workbench;
    QList<QPair<QString, QString>> m_shown; // the conversations listed
    QTreeWidget* m_buyers = nullptr;
    QComboBox* m_buyer = nullptr;
    QComboBox* m_seller = nullptr;
    QLineEdit* m_message = nullptr;
    QPushButton* m_write = nullptr;
    QPushButton* m_pause = nullptr;
    QLabel* m_status = nullptr;
};
