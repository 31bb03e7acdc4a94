#pragma once

#include <QDialog>

class QLabel;

// "关于我们...": the program's file version and the maker's pages. Only web
// addresses become links; they open in the system's browser.
class TfrmAbart : public QDialog
{
public:
    // `pages`: the maker's pages as (caption, address); others than web
    // addresses are left out.
    explicit TfrmAbart(const QList<std::pair<QString, QString>>& pages, QWidget* parent = nullptr);

    // The file version as the version label shows it.
    static QString fileVersion();

    QLabel* versionLabel() const { return m_version; }
    QLabel* linksLabel() const { return m_links; }

private:
    QLabel* m_version = nullptr;
    QLabel* m_links = nullptr;
};
