#pragma once

#include "SetupForm.h"

#include <QDialog>

class IMyDbClsInt;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class TMyComm;

// "系统设置": the run-time settings on six pages. The dialog moves values
// between its controls and SetupForm, which checks and stores them; it is
// written in four parts: making the controls, connecting them, loading the
// values into them and saving them.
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

    // Controls the tests reach by what they edit.
    QSpinBox* QCountEdit() const { return m_qCount; }
    QSpinBox* SleepCloseEdit() const { return m_sleepClose; }
    QPlainTextEdit* AdvisoryExclusionsEdit() const { return m_advisoryExclusions; }
    QPlainTextEdit* NoFindSendEdit() const { return m_noFindSend; }
    QPlainTextEdit* AutoWLFormatEdit() const { return m_autoWLFormat; }
    QTabWidget* pages() const { return m_pages; }

private:
    void createWidgets();
    void connectSignals();
    void browseEmotions();

    TMyComm& m_comm;
    IMyDbClsInt& m_store;

    QTabWidget* m_pages = nullptr;
    // "基本设置"
    QCheckBox* m_seftStudy = nullptr;
    QSpinBox* m_qCount = nullptr;
    QSpinBox* m_qSunCount = nullptr;
    QSpinBox* m_maxQKey = nullptr;
    QSpinBox* m_pageMaxCount = nullptr;
    QSpinBox* m_reGetClsInfoDay = nullptr;
    QComboBox* m_sendType = nullptr;
    QLineEdit* m_emotionsPath = nullptr;
    QPushButton* m_browseEmotions = nullptr;
    QSpinBox* m_sleepClose = nullptr;
    // "个性设置"
    QCheckBox* m_openQQInf = nullptr;
    QCheckBox* m_autoShortWordShow = nullptr;
    QCheckBox* m_autoRecListShow = nullptr;
    QCheckBox* m_autoShortWordHide = nullptr;
    QCheckBox* m_autoRecListHide = nullptr;
    QSpinBox* m_maxHideTime = nullptr;
    QDoubleSpinBox* m_minCredit = nullptr;
    QCheckBox* m_sound = nullptr;
    // "物流查询设置"
    QCheckBox* m_autoWL = nullptr;
    QPlainTextEdit* m_autoWLFormat = nullptr;
    QList<QPushButton*> m_wlFields;
    // "地址核对设置"
    QCheckBox* m_showWaitBuyerPay = nullptr;
    QCheckBox* m_autoCheckAdd = nullptr;
    QPlainTextEdit* m_autoCheckAddFormat = nullptr;
    QList<QPushButton*> m_addressFields;
    // "智能库设置"
    QPlainTextEdit* m_advisoryExclusions = nullptr;
    QPlainTextEdit* m_answerExclusions = nullptr;
    // "自动回复设置"
    QDoubleSpinBox* m_autoSendMinPP = nullptr;
    QSpinBox* m_autoSendMinWeight = nullptr;
    QPlainTextEdit* m_autoAddHand = nullptr;
    QPlainTextEdit* m_autoAddEnd = nullptr;
    QPlainTextEdit* m_noFindSend = nullptr;

    QPushButton* m_save = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_restore = nullptr;
};
