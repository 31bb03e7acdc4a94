#pragma once

#include <QString>

#include <functional>

class QAction;
class QDialogButtonBox;
class QDialog;
class QToolBar;
class QTreeWidget;
class QWidget;

// Small builders the management windows share.

// A toolbar action with its text, object name and handler.
QAction* addToolAction(QToolBar* bar, const QString& objectName, const QString& text,
                       const std::function<void()>& handler, const QString& hint = {});
// A flat list with whole-row selection and the given column captions.
QTreeWidget* makeRowList(QWidget* parent, const QString& objectName, const QStringList& columns);
// "确定(&O)" and "取消(&C)" buttons; OK runs `accept` and closes only when it returns true.
QDialogButtonBox* makeOkCancel(QDialog* dialog, const std::function<bool()>& accept);
