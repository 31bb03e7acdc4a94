#pragma once

#include <QString>

// The dictionary that comes with the program is built from a public word list
// when the program is built, and copied into the home folder the first time
// the program starts there.

// Path of the shipped "Dict.dat", or "" when none is found. Looked for beside
// the executable (data/, ../data/, ../share/verbando/data/) and in the build tree.
QString shippedDictionaryPath();

// Copies the shipped dictionary into `home` as "Dict.dat" when the home folder
// has none. True when the home folder has a dictionary afterwards.
bool installShippedDictionary(const QString& home);
