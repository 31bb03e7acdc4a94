/*
 * Builds a small window over a shared SandboxWorkbench for writing chat messages as a buyer by
 * hand and for pausing the scripted buyers. Picking a row in the conversation list fills the buyer
 * and seller fields, and sendAsBuyer passes those fields and the message line to the model.
 * Sending and pausing both end in refresh, which reads the model back into the list and the status
 * line. Nothing here polls the model, so changes it makes by itself show only when the owner calls
 * refresh.
 */
#include "WorkbenchControl.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

WorkbenchControl::WorkbenchControl(std::shared_ptr<SandboxWorkbench> workbench, QWidget* parent)
    : QWidget(parent, Qt::Window), m_workbench(std::move(workbench))
{
    setObjectName(QStringLiteral("WorkbenchControl"));
    setWindowTitle(QStringLiteral("Verbando－模拟工作台"));
    m_buyers = new QTreeWidget(this);
    m_buyers->setHeaderLabels({QStringLiteral("买家"), QStringLiteral("客服帐号")});
    m_buyers->setRootIsDecorated(false);
    m_buyers->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_buyer = new QComboBox(this);
    // Editable, so a message can come from a buyer who has no conversation in the list yet.
    m_buyer->setEditable(true);
    m_seller = new QComboBox(this);
    m_seller->addItems(m_workbench->sellers());
    m_message = new QLineEdit(this);
    m_message->setPlaceholderText(QStringLiteral("买家的消息"));
    m_write = new QPushButton(QStringLiteral("以买家身份发送"), this);
    m_pause = new QPushButton(QStringLiteral("暂停脚本"), this);
    m_status = new QLabel(this);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("买家："), m_buyer);
    form->addRow(QStringLiteral("客服帐号："), m_seller);
    form->addRow(QStringLiteral("消息："), m_message);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_pause);
    buttons->addStretch(1);
    buttons->addWidget(m_write);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_buyers, 1);
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->addWidget(m_status);

    connect(m_write, &QPushButton::clicked, this, &WorkbenchControl::sendAsBuyer);
    connect(m_message, &QLineEdit::returnPressed, this, &WorkbenchControl::sendAsBuyer);
    connect(m_pause, &QPushButton::clicked, this, &WorkbenchControl::togglePause);
    connect(m_buyers, &QTreeWidget::currentItemChanged, this, &WorkbenchControl::pick);
    resize(380, 280);
    // Comes last because refresh writes into the list, the buyer field and the status line, which
    // must exist by then.
    refresh();
}

WorkbenchControl::~WorkbenchControl() = default;

void WorkbenchControl::refresh()
{
    const QList<QPair<QString, QString>> conversations = m_workbench->conversations();
    // An unchanged list is left alone, since rebuilding it would drop the user's selected row at
    // each refresh.
    if (conversations != m_shown) {
        m_shown = conversations;
        // Clearing the combo box and filling it again replaces the text in its field, so a
        // half-typed name is kept here and put back afterwards.
        const QString current = m_buyer->currentText();
        m_buyers->clear();
        QStringList buyers;
        for (const auto& [buyer, seller] : conversations) {
            m_buyers->addTopLevelItem(new QTreeWidgetItem(QStringList{buyer, seller}));
            // A buyer who writes to two sellers has two rows in the list but one entry in the
            // combo box.
            if (!buyers.contains(buyer))
                buyers << buyer;
        }
        m_buyer->clear();
        m_buyer->addItems(buyers);
        m_buyer->setCurrentText(current);
    }
    m_status->setText(
        QStringLiteral("%1，已运行 %2 秒，消息 %3 条")
            .arg(m_workbench->scriptsPaused() ? QStringLiteral("脚本已暂停") : QStringLiteral("脚本运行中"))
            .arg(m_workbench->elapsedMs() / 1000)
            .arg(m_workbench->messages().size()));
}

void WorkbenchControl::pick()
{
    const QTreeWidgetItem* item = m_buyers->currentItem();
    // There is no current item once the list has been cleared; the fields then keep what they
    // hold.
    if (!item)
        return;
    m_buyer->setCurrentText(item->text(0));
    // This box is not editable, so a seller that is not among its items leaves the selection as it
    // was.
    m_seller->setCurrentText(item->text(1));
}

bool WorkbenchControl::sendAsBuyer()
{
    const QString buyer = m_buyer->currentText().trimmed();
    const QString seller = m_seller->currentText();
    const QString text = m_message->text();
    // Trimming the message only decides whether it is blank; the text goes to the model with its
    // spaces, while the buyer name goes trimmed.
    if (buyer.isEmpty() || seller.isEmpty() || text.trimmed().isEmpty()) {
        m_status->setText(QStringLiteral("请填写买家、客服帐号和消息"));
        return false;
    }
    m_workbench->buyerSays(buyer, seller, text);
    m_message->clear();
    refresh();
    return true;
}

void WorkbenchControl::togglePause()
{
    // The new state comes from the model and not from the button, whose caption names the action
    // the next click will take.
    const bool pause = !m_workbench->scriptsPaused();
    m_workbench->setScriptsPaused(pause);
    m_pause->setText(pause ? QStringLiteral("继续脚本") : QStringLiteral("暂停脚本"));
    refresh();
}

void WorkbenchControl::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    Q_EMIT closed();
}
