#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// A Windows-style INI file: "[Section]" lines, then "Key=Value" lines. Section
// and key names compare ignoring case, values are taken verbatim (trimmed) —
// no list splitting, no escapes, no quoting rules. The file is read as UTF-8
// when it is valid UTF-8 (or has a byte-order mark), else as code page 936.
// Writing keeps every other line, comment and order of the file.
class IniFile
{
public:
    explicit IniFile(QString fileName);

    bool exists() const;
    // Far above any settings file; a larger one is refused, not read whole.
    static constexpr qint64 kMaxBytes = 4LL * 1024 * 1024;

    // Reads the file; false when it cannot be read (a missing file reads as
    // empty), with the reason in errorString() and in the log.
    bool load();
    // Writes the file back as UTF-8 with CR LF line ends; false on failure.
    // A file whose last load failed is never written: what it holds would be
    // replaced by the few lines set since.
    bool save() const;
    QString errorString() const { return m_error; }

    QString readString(const QString& section, const QString& key, const QString& fallback = {}) const;
    int readInteger(const QString& section, const QString& key, int fallback = 0) const;
    void writeString(const QString& section, const QString& key, const QString& value);
    QStringList sections() const;

private:
    struct Line
    {
        QString text;    // the original line
        QString section; // section it belongs to ("" before the first header)
        QString key;     // empty for headers, comments and blank lines
        QString value;
    };
    qsizetype find(const QString& section, const QString& key) const;

    QString m_fileName;
    std::vector<Line> m_lines;
    QString m_error;
    bool m_loadFailed = false;
};
