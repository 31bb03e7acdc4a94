#pragma once

#include "base/Currency.h"
#include "base/SharedValue.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariant>

#include <atomic>
#include <limits>
#include <variant>
#include <vector>

class TMyComm;

// How a setting is written in the settings table (always as text) and held in
// its field of the global state.
enum class SettingKind {
    Integer,       // decimal integer; text that does not parse or fit gives the default
    Boolean,       // written "-1"/"0"; read as a number (0 false) or "True"/"False" in any case
    Text,          // as stored; empty is a value of its own
    TextOrDefault, // as stored; empty counts as missing
    Seconds,       // written in seconds, held in milliseconds
    Decimal,       // fixed-point number written with either separator
};

// The pages of the settings dialog, in the order it shows them.
enum class SettingPage {
    None, // not in the dialog
    Basic,
    Personal,
    Logistics,
    Address,
    Knowledge,
    AutoReply,
    SimilarAndHandOff,
    Visitors,
};

// How the settings dialog edits a setting; Standard follows from the kind
// (a check box, a whole-number spinner, a decimal spinner, a text box).
enum class SettingControl {
    Standard,
    Hidden,      // a spinner the dialog keeps for the value but does not show
    Choice,      // a list whose item index is the value (the row's `choices`)
    Folder,      // a folder field with a browse button
    Percent,     // a whole number shown and typed with two decimals and "%"
    TrimmedText, // a text box whose text is trimmed when saved
};

// Where the settings dialog shows a setting, with what caption, and what it
// lets the seller type.
struct SettingInDialog
{
    SettingPage page = SettingPage::None;
    int position = 0;              // order on its page
    const char* caption = nullptr; // as shown, with its colon where it has one
    SettingControl control = SettingControl::Standard;
    const char* suffix = nullptr; // the unit shown after a number ("秒", "天")
    // Numbers: what the seller may type, in the written form. A value the
    // store holds outside these (an older version's, the demo shop's) is shown
    // as it is and kept while the seller leaves it alone.
    double minimum = 0;
    double maximum = 0;
    // Choice: the items; texts: the fields whose buttons insert their caption.
    QStringList choices;
    int lines = 0; // texts: the lines the box shows
};

// One row of the settings table: its key in the table, how it is written, the
// field it fills, its default (in the written form), whether the settings
// dialog saves it, what it means and where the dialog shows it. Reading,
// saving, restoring defaults, the dialog and `verbando-cli db settings` all
// work from these rows, so a new setting is one field and one row.
struct SystemSetting
{
    using Field = std::variant<std::atomic<int> TMyComm::*, std::atomic<bool> TMyComm::*,
                               SharedValue<QString> TMyComm::*, std::atomic<Currency> TMyComm::*>;

    const char* key;
    SettingKind kind;
    Field field;
    QString defaultText;
    bool saved; // written by SaveSysSet; false for values other windows own
    // For people reading the settings (verbando-cli db settings --describe),
    // in the program's language: what the setting does and the unit of its
    // written value.
    const char* description;
    const char* unit;
    // Integer and Seconds kinds: the values that make sense, in the written
    // form (a count below one would make every search find nothing). A value
    // read from the store outside them is replaced by the default, with a log
    // line.
    qint64 minimum = std::numeric_limits<int>::min();
    qint64 maximum = std::numeric_limits<int>::max();
    SettingInDialog dialog = {};
};

class SystemSettings
{
public:
    // Every setting, in the order they are read at start-up.
    static const std::vector<SystemSetting>& table();
    // The row of a key (exact), or null.
    static const SystemSetting* find(QStringView key);

    // Fills the field from the written text; a null text (no row) and text
    // that does not read as the kind give the default, and so does a number
    // outside the row's range (which is logged: someone wrote it).
    static void load(const SystemSetting& setting, TMyComm& comm, const QString& text);
    // Fills the field with the default.
    static void restoreDefault(const SystemSetting& setting, TMyComm& comm);
    // The field's value in its written form.
    static QString text(const SystemSetting& setting, const TMyComm& comm);
    // The field's value as the program works with it (milliseconds for a
    // delay): an int, a bool, a string or a double.
    static QVariant value(const SystemSetting& setting, const TMyComm& comm);

    // The rows the settings dialog shows on `page`, in their order there.
    static std::vector<const SystemSetting*> onPage(SettingPage page);
    // The caption of a page of the settings dialog.
    static QString pageCaption(SettingPage page);
};
