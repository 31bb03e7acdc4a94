#pragma once

#include <QDialog>
#include <QPointer>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TMenuInfo;
class TMenuNode;
class TMyIntfList;

// "节点设置": edits one menu entry. The fields are labelled for the entry's
// type; "确定(&O)" writes them into the entry.
class TfrmAddMenuNode : public QDialog
{
public:
    // `isNew` (tag 0) fills the type's defaults; the modules list the loaded
    // plug-in modules for a type-4 entry. `childCount` decides whether
    // "自动填充菜单" is offered, `childTitles` fill it.
    TfrmAddMenuNode(TMenuNode& node, bool isNew, const QStringList& childTitles, bool isRoot,
                    const TMyIntfList* modules, QWidget* parent = nullptr);

    // Checks the title and copies the fields into the entry; false (with the
    // message shown) when the title is missing.
    bool apply();

    QLineEdit* titleEdit() const { return m_title; }
    QPlainTextEdit* textEdit() const { return m_text; }
    QPlainTextEdit* p1Edit() const { return m_p1; }
    QPlainTextEdit* p2Edit() const { return m_p2; }
    QListWidget* moduleList() const { return m_modules; }
    QPushButton* autoFillButton() const { return m_autoFill; }

    // The default title and texts of a new entry of the type.
    static void fillDefaults(TMenuNode& node, int type);

private:
    TMenuNode& m_node;
    const TMyIntfList* m_moduleList;
    QStringList m_childTitles;
    bool m_isRoot;
    QLineEdit* m_title = nullptr;
    QPlainTextEdit* m_text = nullptr;
    QPlainTextEdit* m_p1 = nullptr;
    QPlainTextEdit* m_p2 = nullptr;
    QListWidget* m_modules = nullptr;
    QPushButton* m_autoFill = nullptr;
};

// "菜单设置": the tree editor of one reply menu. The tree view is the
// working copy; saving rebuilds the document from it and writes the file
// next to the old one, renamed over it only once complete.
class TfrmAddMenu : public QDialog
{
    Q_OBJECT

public:
    // `menuName` empty: a new menu called "新建菜单" (tag 0); else the menu
    // of that name in the menu folder (tag 1).
    explicit TfrmAddMenu(const QString& menuName, QWidget* parent = nullptr);
    ~TfrmAddMenu() override;

    bool isNew() const { return m_new; }
    bool bSaveOver() const { return m_saveOver; }
    bool loadFailed() const { return m_loadFailed; }
    TMenuInfo& MenuInfo() { return *m_menu; }

    // The buttons' work, callable directly.
    // Adds an entry of the type (1..4) under the selection (or as the top
    // item of an empty tree); `accept` stands in for the entry dialog: null
    // opens the real one.
    QTreeWidgetItem* addEntry(int type, const std::function<bool(TfrmAddMenuNode&)>& accept = {});
    bool editEntry(QTreeWidgetItem* item, const std::function<bool(TfrmAddMenuNode&)>& accept = {});
    void deleteSelected();
    void moveSelected(int delta); // -1 up, +1 down
    // Drop semantics of the tree: before a sibling, or as the last child of a
    // common entry of another parent; false when nothing moved.
    bool dropOn(QTreeWidgetItem* moved, QTreeWidgetItem* target);
    void refreshMenus();
    bool importFile(const QString& fileName);
    bool exportFile(const QString& fileName);
    bool save();

    QTreeWidget* tree() const { return m_tree; }
    QLineEdit* nameEdit() const { return m_name; }
    QLineEdit* remarkEdit() const { return m_remark; }
    QPushButton* saveButton() const { return m_save; }
    QToolButton* addButton() const { return m_add; }

    // The export name: ".xml" in place of another extension or appended.
    static QString exportName(const QString& fileName);
    static TMenuNode* nodeOf(const QTreeWidgetItem* item);

Q_SIGNALS:
    // The menu was written to its file under `name`.
    void menuSaved(const QString& name, const QString& remark);
    // The editor closed (after the seller agreed to leave unsaved changes).
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void load();
    void fillTree();
    void setSaveOver(bool over);
    void updateButtons();
    QTreeWidgetItem* itemFor(TMenuNode* node) const;
    void applyText(QTreeWidgetItem* item);
    QStringList childTitles(const QTreeWidgetItem* item) const;
    bool rebuild();
    const TMyIntfList* modules() const;

    std::unique_ptr<TMenuInfo> m_menu;
    bool m_new = true;
    bool m_saveOver = true;
    bool m_loadFailed = false;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_remark = nullptr;
    QTreeWidget* m_tree = nullptr;
    QToolButton* m_add = nullptr;
    QPushButton* m_save = nullptr;
};
