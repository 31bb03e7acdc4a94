/*
 * Builds the toolbar actions, read-only row lists and OK/Cancel buttons used by dialogs, each
 * owned through Qt's parent system by the bar, parent or dialog passed in.
 */
#include "AdminWidgets.h"

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QToolBar>
#include <QTreeWidget>

QAction* addToolAction(QToolBar* bar, const QString& objectName, const QString& text,
                       const std::function<void()>& handler, const QString& hint)
{
    QAction* action = bar->addAction(text);
    action->setObjectName(objectName);
    if (!hint.isEmpty())
        action->setToolTip(hint);
    // The handler is copied into the connection, so the caller's function object may be temporary,
    // but what it captures must live as long as the bar. It must not be empty, since calling an
    // empty std::function throws.
    QObject::connect(action, &QAction::triggered, bar, [handler] { handler(); });
    return action;
}

QTreeWidget* makeRowList(QWidget* parent, const QString& objectName, const QStringList& columns)
{
    auto* list = new QTreeWidget(parent);
    list->setObjectName(objectName);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setHeaderLabels(columns);
    list->header()->setStretchLastSection(true);
    return list;
}

QDialogButtonBox* makeOkCancel(QDialog* dialog, const std::function<bool()>& accept)
{
    auto* buttons = new QDialogButtonBox(dialog);
    QPushButton* ok = buttons->addButton(QStringLiteral("确定(&O)"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btnOk"));
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton(QStringLiteral("取消(&C)"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, [dialog, accept] {
        // A null accept means OK always closes the dialog; one that returns false keeps it open,
        // so the user can correct the input.
        if (!accept || accept())
            dialog->accept();
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}
