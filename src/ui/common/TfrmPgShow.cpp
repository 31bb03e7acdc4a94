/*
 * Shows the progress of a long operation in a dialog that closes only once one of two flags is
 * set. The operation feeds it through SetMeg(), SetTotalParts() and SetPartsComplete(), reads
 * bStop, and calls finish() at the end. closeEvent() and reject() refuse until bStop or m_finished
 * is set, so askCancel() and finish() must set their flag before they call close().
 */
#include "TfrmPgShow.h"

#include "base/MessageBoxes.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

TfrmPgShow::TfrmPgShow(const QString& StCap, int TotalParts, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmPgShow"));
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    m_label = new QLabel(StCap, this);
    QFont font = m_label->font();
    font.setBold(true);
    font.setItalic(true);
    m_label->setFont(font);
    m_label->setStyleSheet(QStringLiteral("color: blue;"));
    layout->addWidget(m_label);
    m_bar = new QProgressBar(this);
    // At least 1, because QProgressBar shows a range of 0 to 0 as a busy indicator without
    // progress.
    m_bar->setRange(0, std::max(TotalParts, 1));
    m_bar->setValue(0);
    m_bar->setMinimumWidth(320);
    layout->addWidget(m_bar);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    m_cancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    row->addWidget(m_cancel);
    layout->addLayout(row);
    setStyleSheet(QStringLiteral("TfrmPgShow, QDialog#frmPgShow { border: 1px solid #5070a0; }"));
    connect(m_cancel, &QPushButton::clicked, this, [this] { askCancel(); });
}

void TfrmPgShow::SetMeg(const QString& text)
{
    m_label->setText(text);
}

void TfrmPgShow::SetTotalParts(int total)
{
    m_bar->setRange(0, std::max(total, 1));
}

void TfrmPgShow::SetPartsComplete(int done)
{
    // Clamped, as QProgressBar ignores a value outside its range: 12 of 10 shows as 10.
    m_bar->setValue(std::clamp(done, 0, m_bar->maximum()));
}

void TfrmPgShow::setCancelVisible(bool visible)
{
    m_cancel->setVisible(visible);
}

void TfrmPgShow::finish()
{
    m_finished = true;
    close();
}

void TfrmPgShow::askCancel()
{
    if (AskMeg(QStringLiteral("是否确定取消操作？")) != mrYes)
        return;
    // This only raises the flag; the operation itself stops when it next reads it.
    bStop = true;
    close();
}

void TfrmPgShow::closeEvent(QCloseEvent* event)
{
    if (!bStop && !m_finished) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TfrmPgShow::reject()
{
    // Escape is a close request like any other.
    if (bStop || m_finished)
        QDialog::reject();
}

void TfrmPgShow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (QWidget* owner = parentWidget())
        move(owner->window()->geometry().center() - rect().center());
    raise();
    activateWindow();
}
