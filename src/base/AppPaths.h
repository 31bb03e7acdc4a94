#pragma once

#include <QString>

// The program's home folder: Parlomat.ini, Dict.dat, Data.db, Menu/, log/ and
// Show.xml live here. Chosen once at start-up: --home DIR, else $VERBANDO_HOME,
// else the program's own folder when a Parlomat.ini lies beside the program (a
// portable install), else the platform's application-data folder. Always ends
// with '/'.
QString resolveHomeFolder(const QString& explicitHome = {});
// The same, with the program's folder given (GetExeFolder() above).
QString resolveHomeFolder(const QString& explicitHome, const QString& programFolder);

// Sets the folder GetSoftPath returns (a trailing '/' is added when missing).
void setSoftPath(const QString& folder);

// The home folder with a trailing '/'; resolveHomeFolder() until setSoftPath was called.
QString GetSoftPath();

// Folder of the running executable, with a trailing '/'.
QString GetExeFolder();
// Full path of the running executable.
QString GetExeFilePath();

// Creates the home folder with its Menu/ and log/ folders; false when that fails.
bool ensureHomeFolders(const QString& home);

// Adds a trailing '/' when missing.
QString withTrailingSlash(const QString& folder);
