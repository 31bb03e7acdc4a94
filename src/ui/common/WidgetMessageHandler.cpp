/*
 * Shows messages and yes/no questions as modal boxes and returns the choice as mrYes or mrNo. Both
 * entry points go through runBox(), which moves to the main thread, lets makeBox() build the box,
 * and runs it. Whatever is not a clear Yes counts as No, Escape included.
 */
#include "WidgetMessageHandler.h"

#include "base/MainThread.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include <memory>

QMessageBox* WidgetMessageHandler::makeBox(bool question, int icon, const QString& title, const QString& text)
{
    auto* box = new QMessageBox;
    // The caller owns the box and deletes it, so closing must not.
    box->setAttribute(Qt::WA_DeleteOnClose, false);
    box->setWindowTitle(title);
    // The text is shown as written, never read as markup.
    box->setTextFormat(Qt::PlainText);
    box->setText(text);
    box->setWindowModality(Qt::ApplicationModal);
    // The seller works in the chat client: a box behind it would never be seen.
    box->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    if (question) {
        box->setIcon(QMessageBox::Question);
        box->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        // Enter and Escape both lead to No, so neither confirms a question by accident.
        box->setDefaultButton(QMessageBox::No);
        box->setEscapeButton(QMessageBox::No);
        box->button(QMessageBox::Yes)->setText(QStringLiteral("是(&Y)"));
        box->button(QMessageBox::No)->setText(QStringLiteral("否(&N)"));
    } else {
        // An icon value other than info and warning shows as critical.
        box->setIcon(icon == kMegInfo      ? QMessageBox::Information
                     : icon == kMegWarning ? QMessageBox::Warning
                                           : QMessageBox::Critical);
        box->setStandardButtons(QMessageBox::Ok);
        box->button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
    }
    return box;
}

namespace {
int runBox(bool question, int icon, const QString& title, const QString& text)
{
    int answer = mrNo;
    // Capturing by reference works because the asking thread waits here until the box is answered.
    const bool ran = runOnMainThread([&] {
        const std::unique_ptr<QMessageBox> box(WidgetMessageHandler::makeBox(question, icon, title, text));
        box->raise();
        box->activateWindow();
        // A plain message ends with Ok and so yields mrNo, which showMessage() ignores.
        answer = box->exec() == QMessageBox::Yes ? mrYes : mrNo;
    });
    // No main loop any more (the program is ending): the safe answer.
    return ran ? answer : mrNo;
}
} // namespace

void WidgetMessageHandler::showMessage(int icon, const QString& title, const QString& text)
{
    runBox(false, icon, title, text);
}

int WidgetMessageHandler::askQuestion(const QString& title, const QString& text)
{
    return runBox(true, 0, title, text);
}
