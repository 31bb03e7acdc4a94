#pragma once

#include <QString>

// Kind of an account from its 8-character site prefix, compared exactly:
// "cntaobao" 0, "cnalichn" 1, "wangwang" 2, "cnalimam" 3, "cnkoubei" 4; -1 otherwise.
int GetAccType(const QString& AccTypeStr);

// The text after StrBegin up to the next StrEnd (or the end), searched in a
// copy of StrSource whose ASCII capitals are lowered: StrBegin must be given in
// lower case and the result comes out in lower case. Empty when StrBegin does
// not occur. Used to pull "uid=" and "loginid=" values out of page addresses.
QString GetKeyStr(const QString& StrSource, const QString& StrBegin, const QString& StrEnd);
