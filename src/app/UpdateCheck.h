#pragma once

#include <QString>
#include <QStringList>

// The start-up update check of the main program and the hand-over to the
// updater. Runs on the main thread (it may ask the seller).
//
// Returns 1 when the updater was started (the program must end now), 0 when
// nothing newer is offered, -1 when no update was started: no service
// configured (no network is touched), the service failed, the seller said no,
// or the updater is missing.
int FixUpdate();

// Where the updater is looked for: beside the running program, unless another
// path was set (tests).
QString updaterProgramPath();
void setUpdaterProgramPath(const QString& path);

// The updater's argument line: "1", the INI file, the program to restart and
// the primary endpoint.
QStringList updaterArguments(const QString& iniFileName, const QString& programName, const QString& endpoint);

// Installs an updater left by the last update ("Update.exe.~" beside the
// updater) in the updater's place.
void AutoUpDateFile();
