#pragma once

#include <QString>

class TMyDict;

// The dictionary that comes with the program is built from a public word list
// when the program is built, and copied into the home folder the first time
// the program starts there.

// Path of a file shipped with the program (a non-empty one), or "" when none
// is found. Looked for beside the executable (data/, ../data/,
// ../share/verbando/data/) and in the build tree.
QString shippedDataPath(const QString& fileName);

// Path of the shipped "Dict.dat", or "".
QString shippedDictionaryPath();

// Copies the shipped dictionary into `home` as "Dict.dat" when the home folder
// has none. True when the home folder has a dictionary afterwards.
bool installShippedDictionary(const QString& home);

// Loads the home folder's Dict.dat into `dict`, installing the shipped one
// first when there is none. A home copy that does not load (empty, cut short,
// damaged) would leave every learned pair without keywords: it is kept as
// "Dict.dat.damaged", the shipped dictionary takes its place and is loaded,
// and a log line (also on standard error) says so. False when no usable
// dictionary could be loaded, which is logged too.
bool loadHomeDictionary(TMyDict& dict, const QString& home);
