/*
 * Reads the settings into written texts, checks edited texts against the rows of the settings
 * table and saves them. save() ties the steps together: it reads the held values, validates the
 * new ones against them, loads only the changed rows into the TMyComm object and then writes that
 * object to the store. Nothing is changed before validation has passed. A DbError from the store
 * is logged here and turned into a result, so callers need not catch it.
 */
#include "SetupForm.h"

#include "base/Log.h"
#include "records/SystemSettings.h"
#include "records/TMyComm.h"
#include "store/DbError.h"
#include "store/IMyDbClsInt.h"

#include <cmath>
#include <optional>

namespace {
QString joinLines(const QStringList& lines)
{
    return lines.join(u'\n');
}

bool isNumber(const SystemSetting& row)
{
    return row.kind == SettingKind::Integer || row.kind == SettingKind::Seconds ||
           row.kind == SettingKind::Decimal;
}

std::optional<double> number(const QString& text)
{
    QString normalised = text.trimmed();
    normalised.replace(u',', u'.');
    bool ok = false;
    const double value = normalised.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Whether the seller left the value as it was held. Numbers compare by value:
// a spinner shows "50" as "50.00".
bool unchanged(const SystemSetting& row, const QString& text, const QString& held)
{
    if (text == held)
        return true;
    if (!isNumber(row))
        return false;
    const auto a = number(text);
    const auto b = number(held);
    return a && b && *a == *b;
}

// The text as the row's kind reads it: whole numbers are cut, texts the
// dialog trims are trimmed.
QString written(const SystemSetting& row, const QString& text)
{
    // Cutting goes towards zero: "12.9" becomes "12" and "-1.5" becomes "-1". A text that is no
    // number falls through to the lines below.
    if (row.kind == SettingKind::Integer || row.kind == SettingKind::Seconds) {
        if (const auto value = number(text))
            return QString::number(static_cast<qint64>(std::trunc(*value)));
    }
    if (row.dialog.control == SettingControl::TrimmedText)
        return text.trimmed();
    return text;
}
} // namespace

std::vector<const SystemSetting*> SetupForm::shownSettings()
{
    std::vector<const SystemSetting*> rows;
    // Walks the page ids as integers, so the pages between Basic and Visitors must keep
    // consecutive values.
    for (int page = int(SettingPage::Basic); page <= int(SettingPage::Visitors); ++page) {
        for (const SystemSetting* row : SystemSettings::onPage(SettingPage(page)))
            rows.push_back(row);
    }
    return rows;
}

SetupValues SetupForm::read(const TMyComm& c)
{
    SetupValues v;
    for (const SystemSetting* row : shownSettings())
        v.set(row->key, SystemSettings::text(*row, c));
    v.advisoryExclusions = joinLines(c.NMsgAdvisorySaveList.items());
    v.answerExclusions = joinLines(c.NMsgAnswersSaveList.items());
    return v;
}

QString SetupForm::validate(const SetupValues& v, const SetupValues& h)
{
    // Stops at the first bad row, so the seller gets one message at a time. The exclusion lists
    // are not checked.
    for (const SystemSetting* row : shownSettings()) {
        const QString text = v.text(row->key);
        if (!v.texts.contains(QLatin1String(row->key)) || unchanged(*row, text, h.text(row->key)))
            continue;
        const QString caption = QString::fromUtf8(row->dialog.caption).remove(u'：');
        if (row->dialog.control == SettingControl::Choice) {
            const auto index = number(text);
            // The value is an index into the choices: with two of them 0 and 1 pass, while 2, -1
            // and 0.5 are refused.
            if (!index || *index != std::trunc(*index) || *index < 0 ||
                *index >= row->dialog.choices.size()) {
                return QStringLiteral("“%1”只能是%2。设置没有保存。")
                    .arg(caption, row->dialog.choices.join(QStringLiteral("或")));
            }
            continue;
        }
        if (!isNumber(*row))
            continue;
        const auto value = number(text);
        if (!value || *value < row->dialog.minimum || *value > row->dialog.maximum) {
            const QString unit = row->dialog.suffix
                                     ? QStringLiteral("（%1）").arg(QString::fromUtf8(row->dialog.suffix))
                                     : QString();
            // The typed text is filled in last, so a "%3" inside it is not taken for a place to
            // fill.
            return QStringLiteral("“%1%2”须在 %3 到 %4 之间，现为 %5。设置没有保存。")
                .arg(caption, unit)
                .arg(row->dialog.minimum)
                .arg(row->dialog.maximum)
                .arg(text);
        }
    }
    return {};
}

QStringList SetupForm::exclusionLines(const QString& text)
{
    QStringList lines;
    for (const QString& line : text.split(u'\n')) {
        // Splitting at the line feed leaves the "\r" of a Windows line end behind. Spaces around
        // an entry stay, as they are part of what is matched: "a\r\n  \n b" gives "a" and " b".
        QString entry = line;
        if (entry.endsWith(u'\r'))
            entry.chop(1);
        if (!entry.trimmed().isEmpty())
            lines << entry;
    }
    return lines;
}

SetupForm::Saved SetupForm::save(const SetupValues& v, TMyComm& c, IMyDbClsInt& store, QString* message)
{
    const SetupValues held = read(c);
    const QString problem = validate(v, held);
    if (!problem.isEmpty()) {
        if (message)
            *message = problem;
        return Saved::Rejected;
    }
    // Only what the seller changed is read into the field: a value held
    // outside the dialog's range stays as it is.
    for (const SystemSetting* row : shownSettings()) {
        // Looked up by iterator to tell a missing key, which is left alone, from one whose text is
        // empty.
        const auto it = v.texts.constFind(QLatin1String(row->key));
        if (it == v.texts.cend() || unchanged(*row, *it, held.text(row->key)))
            continue;
        SystemSettings::load(*row, c, written(*row, *it));
    }
    c.NMsgAdvisorySaveList.set(exclusionLines(v.advisoryExclusions));
    c.NMsgAnswersSaveList.set(exclusionLines(v.answerExclusions));

    bool stored = false;
    try {
        // The object already holds the new values at this point and keeps them when the write
        // fails. A plain false counts as a failure just like a DbError.
        stored = store.SaveSysSet(c);
    } catch (const DbError& error) {
        logCaught("saving the settings", error);
    }
    if (message)
        *message = stored ? QStringLiteral("保存成功！") : QStringLiteral("保存失败！");
    return stored ? Saved::Saved : Saved::Failed;
}

bool SetupForm::restoreDefaults(TMyComm& comm, IMyDbClsInt& store)
{
    try {
        store.GetSysSet(comm, true);
    } catch (const DbError& error) {
        logCaught("restoring the default settings", error);
        return false;
    }
    return true;
}
