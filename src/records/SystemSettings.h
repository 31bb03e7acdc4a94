#pragma once

#include "base/Currency.h"
#include "base/SharedValue.h"

#include <QString>
#include <QStringView>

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

// One row of the settings table: its key in the table, how it is written, the
// field it fills, its default (in the written form) and whether the settings
// dialog saves it. Reading, saving, restoring defaults and the dialog all work
// from these rows, so a new setting is one new row.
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
    // outside is replaced by the default, with a log line.
    qint64 minimum = std::numeric_limits<int>::min();
    qint64 maximum = std::numeric_limits<int>::max();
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
};
