#pragma once

#include <QString>

#include <stdexcept>

// A provider (database) error. Operations raise it to their caller; only the
// schema upgrade and the compaction catch it.
class DbError : public std::runtime_error
{
public:
    explicit DbError(const QString& message) : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    const QString& message() const { return m_message; }

private:
    QString m_message;
};
