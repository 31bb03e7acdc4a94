/*
 * Turns a caught exception or a reported problem into one line that names thread and step. The
 * public calls differ in how they get the text, and write() sends it to standard error first, then
 * to WriteLog().
 */
#include "Log.h"

#include "AppPaths.h"
#include "CommonFunctions.h"
#include "MainThread.h"

#include <QString>

#include <atomic>
#include <cstdio>
#include <string>

namespace {
thread_local std::string t_name;
std::atomic<int> g_unnamed{0};

QString describe(std::exception_ptr error)
{
    if (!error)
        return QStringLiteral("no exception");
    try {
        // Rethrowing is how the type behind an exception_ptr is found.
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("an exception of an unknown type");
    }
}

void write(const char* step, const QString& what, const char* verb = "failed")
{
    const QString line =
        QStringLiteral("[%1] %2 %3: %4")
            .arg(QString::fromUtf8(threadLogName()), QString::fromUtf8(step), QString::fromUtf8(verb), what);
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
    try {
        WriteLog(line);
    } catch (...) {
        // the stderr line above is all there is
    }
}
} // namespace

void setThreadLogName(const char* name)
{
    t_name = name ? name : "";
}

const char* threadLogName()
{
    // A thread without a name gets one at its first use and keeps it until renamed. The counter
    // therefore numbers threads in the order they first ask, not the order they start.
    if (t_name.empty())
        t_name = isMainThread() ? std::string("main") : "thread " + std::to_string(++g_unnamed);
    return t_name.c_str();
}

void logCaught(const char* step)
{
    write(step, describe(std::current_exception()));
}

void logCaught(const char* step, const std::exception& error)
{
    write(step, QString::fromUtf8(error.what()));
}

void logProblem(const char* step, const QString& what)
{
    write(step, what, "found a problem");
}
