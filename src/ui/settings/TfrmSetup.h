#pragma once

#include "SetupForm.h"

#include <QDialog>
#include <QHash>

class IMyDbClsInt;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class TMyComm;
struct SystemSetting;

// "系统设置": the run-time settings on their pages. The controls are made from
// the rows of the settings table (each row says its page, caption, control
// and range); the exclusion lists of "智能库设置" are the only controls of
// their own. The dialog moves values between its controls and SetupForm,
// which checks and stores them; it is written in four parts: making the
// controls, connecting them, loading the values into them and saving them.
class TfrmSetup : public QDialog
{
public:
    TfrmSetup(TMyComm& comm, IMyDbClsInt& store, QWidget* parent = nullptr);

    // The values as the controls hold them now.
    SetupValues values() const;
    // Shows `values` in the controls.
    void load(const SetupValues& values);

    // The buttons' work, callable without a click (tests drive them too).
    bool save();
    void restoreDefaults();

    // The control that edits a setting (a QCheckBox, QSpinBox, QDoubleSpinBox,
    // QComboBox, QLineEdit or QPlainTextEdit), or null when the dialog does
    // not show it.
    QWidget* editor(const char* key) const { return m_editors.value(QLatin1String(key)); }
    template <class T> T* editor(const char* key) const { return qobject_cast<T*>(editor(key)); }
    QPlainTextEdit* AdvisoryExclusionsEdit() const { return m_advisoryExclusions; }
    QPlainTextEdit* AnswerExclusionsEdit() const { return m_answerExclusions; }
    QTabWidget* pages() const { return m_pages; }

private:
    void createWidgets();
    QWidget* createEditor(const SystemSetting& row, QWidget* page);
    void connectSignals();
    void browseEmotions();

    TMyComm& m_comm;
    IMyDbClsInt& m_store;

    QTabWidget* m_pages = nullptr;
    QHash<QString, QWidget*> m_editors; // by key
    QPushButton* m_browseEmotions = nullptr;
    QPlainTextEdit* m_advisoryExclusions = nullptr;
    QPlainTextEdit* m_answerExclusions = nullptr;

    QPushButton* m_save = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_restore = nullptr;
};
