#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

class IMyDbClsInt;
class TMyComm;
struct SystemSetting;

// What the settings dialog edits, as the dialog shows it: every setting the
// dialog shows, by key, in its written form (a delay in seconds, a switch
// "-1"/"0", a rating "12.50"), and the two exclusion lists one entry per line.
struct SetupValues
{
    QHash<QString, QString> texts;
    QString advisoryExclusions; // "客户问题中包含下列字符则不加入智能库："
    QString answerExclusions;   // "答复中包含下列字符则不加入智能库："

    QString text(const char* key) const { return texts.value(QLatin1String(key)); }
    void set(const char* key, const QString& text) { texts.insert(QLatin1String(key), text); }
    void set(const char* key, double number) { set(key, QString::number(number, 'g', 15)); }
};

// The settings dialog's work apart from the widgets: the values it shows,
// checking them against the rows of the settings table and saving them
// through the store. The dialog only moves values between these and the
// controls it builds from the same rows.
class SetupForm
{
public:
    // The settings as they are held now.
    static SetupValues read(const TMyComm& comm);

    // Empty when every value may be saved; else what is wrong, for the seller.
    // A value equal to the one `held` now passes even outside the dialog's
    // range: it came from the store (written by an older version, by hand or
    // by the demo shop) and the seller did not touch it, so saving must not
    // change it behind their back.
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

    // Every setting the dialog shows, page by page in the dialog's order.
    static std::vector<const SystemSetting*> shownSettings();
};
