#pragma once

#include <QDialog>
#include <QPointer>

class QComboBox;
class QLabel;
class QTreeWidget;
class QTreeWidgetItem;
class TfrmAddMenu;
class TfrmMenuTest;

// "回复菜单设置": the menus of the menu folder, one row each with its name
// and usage note; opens the editor and the tester.
class TfrmMenu : public QDialog
{
public:
    explicit TfrmMenu(QWidget* parent = nullptr);
    ~TfrmMenu() override;

    // Reads the menu folder afresh (creating it when missing).
    void reload();
    QTreeWidget* list() const { return m_list; }
    TfrmAddMenu* editor() const;
    TfrmMenuTest* tester() const;

    // The toolbar's work.
    TfrmAddMenu* newMenu();
    TfrmAddMenu* editMenu();
    bool deleteMenu();
    TfrmMenuTest* testMenu();

    // The editor saved: the row of that menu shows the note (a new row for a
    // new menu).
    void menuSaved(const QString& name, const QString& remark);
    // The editor closed.
    void editorClosed();

private:
    QString selectedName() const;
    void makeEditor(const QString& name);

    QTreeWidget* m_list = nullptr;
    QPointer<TfrmAddMenu> m_editor;
    QPointer<TfrmMenuTest> m_tester;
};

// "设置回复菜单绑定": chooses the menu bound to a served account.
class TfrmSetMenu : public QDialog
{
public:
    // Lists "-" and the menus of the menu folder; `current` is preselected.
    explicit TfrmSetMenu(const QString& current, QWidget* parent = nullptr);
    QComboBox* menuChoice() const { return m_choice; }
    QString chosen() const;
    // Whether the menu folder has any menu at all.
    static bool anyMenu();

private:
    QComboBox* m_choice = nullptr;
};
