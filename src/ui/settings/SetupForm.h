#pragma once

#include <QString>
#include <QStringList>

class IMyDbClsInt;
class TMyComm;

// What the settings dialog edits, apart from the widgets: the values as the
// dialog shows them, their ranges, and loading, checking and saving through
// the store. The dialog only moves values between these and its controls.
struct SetupValues
{
    // "基本设置"
    bool bIsSeftStudy = true;
    int QCount = 10;
    int QSunCount = 10;
    int iMaxQKey = 50;
    int iPageMaxCount = 1000;
    int iReGetClsInfoDay = 7;
    int iSendType = 1; // 0 right click sends, 1 double click sends
    QString cEmotionsPath;
    int iSleepCloseSeconds = 10;
    // "个性设置"
    bool bOpenQQInf = true;
    bool bAutoShortWordShow = true;
    bool bAutoRecListShow = true;
    bool bAutoShortWordHide = false;
    bool bAutoRecListHide = false;
    int iMaxHideTime = 10;
    double fMinCredit = 50; // percent, two decimals
    bool bSound = true;
    // "物流查询设置"
    bool bAutoWL = false;
    QString cAutoWLFormat;
    // "地址核对设置"
    bool bShowWAITBUYERPAY = true;
    bool bAutoCheckAdd = true;
    QString cAutoCheckAddFormat;
    // "智能库设置": one entry per line
    QString advisoryExclusions;
    QString answerExclusions;
    // "自动回复设置"
    double iAutoSendMinPP = 100; // percent; held as a whole number
    int iAutoSendMinWeight = 2;
    QString cAutoAdd_Hand;
    QString cAutoAdd_End;
    QString cNoFindSend;
};

class SetupForm
{
public:
    // The range of a number the dialog edits, with its caption for messages.
    struct Range
    {
        const char* caption;
        double minimum;
        double maximum;
    };
    static const Range kQCount;
    static const Range kQSunCount;
    static const Range kMaxQKey;
    static const Range kPageMaxCount;
    static const Range kReGetClsInfoDay;
    static const Range kSleepClose;
    static const Range kMaxHideTime;
    static const Range kMinCredit;
    static const Range kAutoSendMinPP;
    static const Range kAutoSendMinWeight;

    // The settings as they are held now.
    static SetupValues read(const TMyComm& comm);

    // Empty when every value may be saved; else what is wrong, for the seller.
    // A value equal to the one `held` now passes even outside its range: it
    // came from the store (written by an older version or by hand) and the
    // seller did not touch it, so saving must not change it behind their back.
    static QString validate(const SetupValues& values, const SetupValues& held);

    enum class Saved {
        Saved,    // held and stored
        Rejected, // a value out of range: nothing held, nothing stored
        Failed,   // held, but the store refused the write
    };
    // Checks the values; when they pass, puts them into the global state and
    // stores every setting the dialog owns. `message` gets the seller's text.
    static Saved save(const SetupValues& values, TMyComm& comm, IMyDbClsInt& store,
                      QString* message = nullptr);

    // Every key back to its default (the exclusion lists stay), read again.
    // False when the store refused (the failure is logged).
    static bool restoreDefaults(TMyComm& comm, IMyDbClsInt& store);

    // A multi-line text as the entries of an exclusion list: lines that are
    // empty after trimming are dropped, the others are kept as typed.
    static QStringList exclusionLines(const QString& text);
};
