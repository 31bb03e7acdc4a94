#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QMenu;
class QTimer;
class QToolButton;

// "Verbando 快捷工具": the program's main window, a borderless strip that
// stays on top and gives one click to the program menu and the three
// windows that follow the conversation. Translucent while the mouse is away,
// it snaps to the screen edges when dragged. It only closes when the program
// is exiting; any other close request goes through the exit question.
class TfrmMin : public QWidget
{
public:
    // `exitAction` asks whether to end the program and ends it (the menu's
    // "退出系统"); `sessionEnding` is called when the desktop session ends.
    TfrmMin(QMenu* pmMain, std::function<void()> exitAction, std::function<void()> sessionEnding,
            QWidget* parent = nullptr);

    // The windows the buttons show and hide; a button without its window is
    // disabled. Null where the window does not exist (yet).
    void setRecListWindow(QWidget* window);
    void setShortWordWindow(QWidget* window);
    void setHistoryWindow(QWidget* window);

    QToolButton* btnSysMenu() const { return m_btnSysMenu; }
    QToolButton* btnRecList() const { return m_btnRecList; }
    QToolButton* btnShortWord() const { return m_btnShortWord; }
    QToolButton* btnBtnNote() const { return m_btnBtnNote; }

    // The window's place after a drag to `wanted`: an edge closer than
    // `distance` to an edge of `area` is put on it.
    static QPoint snapToEdges(const QRect& wanted, const QRect& area, int distance);

    static constexpr double kAwayOpacity = 150.0 / 255.0;
    static constexpr int kSnapDistance = 15;

protected:
    void closeEvent(QCloseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void toggle(QWidget* window);
    void keepOnTop();

    std::function<void()> m_exitAction;
    QLabel* m_handle = nullptr;
    QToolButton* m_btnSysMenu = nullptr;
    QToolButton* m_btnRecList = nullptr;
    QToolButton* m_btnShortWord = nullptr;
    QToolButton* m_btnBtnNote = nullptr;
    QTimer* tmr1 = nullptr;
    QPointer<QWidget> m_recList;
    QPointer<QWidget> m_shortWord;
    QPointer<QWidget> m_history;
    QPoint m_dragOffset;
    bool m_dragging = false;
};
