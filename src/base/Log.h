#pragma once

#include <exception>

class QString;

// Failures that a thread catches and carries on from. Each leaves one entry in
// the program's daily log (WriteLog, under the home folder once one is set)
// and one line on standard error, naming the thread and the step:
//
//   } catch (...) {
//       logCaught("reading the transcript");
//   }
//
// Never throws; a log that cannot be written still leaves the stderr line.

// Inside a catch block: what std::current_exception() holds.
void logCaught(const char* step);
// With the exception at hand.
void logCaught(const char* step, const std::exception& error);

// A problem that is not an exception (a bad value read and replaced, say):
// one log entry and one stderr line, naming the thread and what was done.
void logProblem(const char* step, const QString& what);

// Names the calling thread in log entries ("main" for the application's
// thread, "thread N" for a thread never named).
void setThreadLogName(const char* name);
const char* threadLogName();
