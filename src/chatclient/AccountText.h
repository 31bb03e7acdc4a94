#pragma once

#include <QString>

// Kind of an account from its 8-character site prefix; -1 when unknown.
int GetAccType(const QString& AccTypeStr);
// The text after StrBegin up to the next StrEnd, searched in a copy of
// StrSource with ASCII capitals lowered.
QString GetKeyStr(const QString& StrSource, const QString& StrBegin, const QString& StrEnd);
