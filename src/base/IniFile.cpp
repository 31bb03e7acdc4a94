/*
 * Keeps an INI file in memory as a list of lines, each with its text and its parsed section, key
 * and value. load() fills the list, the read and write calls look entries up through find(), and
 * save() joins the texts again. Changes made by writeString() reach the disk only with save(). A
 * failed load blocks save() until a later load succeeds.
 */
#include "IniFile.h"

#include "AnsiCodec.h"
#include "InputFile.h"
#include "Log.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

IniFile::IniFile(QString fileName) : m_fileName(std::move(fileName)) {}

bool IniFile::exists() const
{
    return QFile::exists(m_fileName);
}

bool IniFile::load()
{
    m_lines.clear();
    m_error.clear();
    m_loadFailed = false;
    // The list is already empty here and the load counts as good, so a later save() may create the
    // file.
    if (!QFile::exists(m_fileName))
        return true;
    const std::optional<QByteArray> read = InputFile::read(m_fileName, &m_error, kMaxBytes);
    if (!read) {
        m_loadFailed = true;
        logProblem("settings file", m_error);
        return false;
    }
    const QByteArray& bytes = *read;
    QString text;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        text = QString::fromUtf8(bytes.mid(3));
    } else {
        QStringDecoder utf8(QStringDecoder::Utf8);
        text = utf8.decode(bytes);
        // One malformed sequence has the whole file decoded again, so the two encodings are never
        // mixed within a file.
        if (utf8.hasError())
            text = fromAnsi(bytes);
    }
    QString section;
    const QStringList lines = text.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString raw = lines[i];
        if (raw.endsWith(u'\r'))
            raw.chop(1);
        // A text that ends with a line end splits into one empty last piece. Keeping it would add
        // a blank line with each load and save.
        if (i == lines.size() - 1 && raw.isEmpty())
            break;
        Line line{raw, section, {}, {}};
        const QString trimmed = raw.trimmed();
        if (trimmed.startsWith(u'[') && trimmed.endsWith(u']')) {
            section = trimmed.mid(1, trimmed.size() - 2).trimmed();
            line.section = section;
        } else if (!trimmed.startsWith(u';') && trimmed.contains(u'=')) {
            // The first '=' divides the line, so "a=b=c" gives key "a" and value "b=c".
            const qsizetype eq = trimmed.indexOf(u'=');
            line.key = trimmed.left(eq).trimmed();
            line.value = trimmed.mid(eq + 1).trimmed();
        }
        m_lines.push_back(std::move(line));
    }
    return true;
}

bool IniFile::save() const
{
    if (m_loadFailed)
        return false;
    QString text;
    for (const Line& line : m_lines)
        text += line.text + QStringLiteral("\r\n");
    // The old file stays in place until commit() replaces it, so a failed write does not leave a
    // half-written one.
    QSaveFile file(m_fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(text.toUtf8());
    return file.commit();
}

// The first match wins, so with duplicate keys reads and writes meet the same line. Lines without
// a key are passed over.
qsizetype IniFile::find(const QString& section, const QString& key) const
{
    for (qsizetype i = 0; i < static_cast<qsizetype>(m_lines.size()); ++i) {
        const Line& line = m_lines[static_cast<size_t>(i)];
        if (!line.key.isEmpty() && line.section.compare(section, Qt::CaseInsensitive) == 0 &&
            line.key.compare(key, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString IniFile::readString(const QString& section, const QString& key, const QString& fallback) const
{
    const qsizetype i = find(section, key);
    return i < 0 ? fallback : m_lines[static_cast<size_t>(i)].value;
}

int IniFile::readInteger(const QString& section, const QString& key, int fallback) const
{
    // A missing key reads as empty text, which fails to convert and so ends in the fallback, as a
    // malformed number does. "0x1F" gives 31.
    const QString value = readString(section, key);
    bool ok = false;
    const int number = value.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)
                           ? value.mid(2).toInt(&ok, 16)
                           : value.toInt(&ok);
    return ok ? number : fallback;
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value)
{
    const QString text = key + u'=' + value;
    const qsizetype i = find(section, key);
    if (i >= 0) {
        Line& line = m_lines[static_cast<size_t>(i)];
        line.text = text;
        line.value = value;
        return;
    }
    // Append at the end of the section, creating it when missing.
    qsizetype insertAt = -1;
    for (qsizetype j = 0; j < static_cast<qsizetype>(m_lines.size()); ++j) {
        const Line& line = m_lines[static_cast<size_t>(j)];
        if (line.section.compare(section, Qt::CaseInsensitive) == 0) {
            // Only headers and key lines move the position, so the new entry lands before blank
            // lines and comments that close the section. With "[A]", "x=1", "" and "[B]", a new
            // key of A goes in at index 2.
            if (!line.key.isEmpty() || line.text.trimmed().startsWith(u'['))
                insertAt = j + 1;
        }
    }
    if (insertAt < 0) {
        m_lines.push_back({QStringLiteral("[%1]").arg(section), section, {}, {}});
        insertAt = static_cast<qsizetype>(m_lines.size());
    }
    m_lines.insert(m_lines.begin() + insertAt, Line{text, section, key, value});
}

QStringList IniFile::sections() const
{
    QStringList result;
    for (const Line& line : m_lines) {
        if (line.key.isEmpty() && line.text.trimmed().startsWith(u'[') && !result.contains(line.section))
            result << line.section;
    }
    return result;
}
