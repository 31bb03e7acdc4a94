#include "tMenuDState.h"

#include <QRegularExpression>

void tMenuDState::Clare()
{
    FMStateStr.clear();
    FAddStateStr.clear();
    FStateStr.clear();
}

bool tMenuDState::FillState(const QString& AnswersMsgStr)
{
    Clare();
    const qsizetype a = AnswersMsgStr.indexOf(QLatin1String("--"));
    // The header line ends with CR LF as sent; read back from a transcript the
    // line break may come as a bare LF.
    static const QRegularExpression lineEnd(QStringLiteral("[\\r\\n]"));
    const qsizetype b = AnswersMsgStr.indexOf(lineEnd);
    if (a < 0 || b < 0 || b - a < 3)
        return false;
    const QString state = AnswersMsgStr.mid(a + 2, b - a - 2);
    if (state.isEmpty() || state.front() < u'0' || state.front() > u'9')
        return false;
    FStateStr = state;
    const qsizetype open = state.indexOf(u'[');
    // The extra state may end with a buyer-typed account, which can itself hold
    // brackets: it runs to the last "]".
    const qsizetype close = state.lastIndexOf(u']');
    if (open >= 0 && close > open) {
        FMStateStr = state.left(open);
        FAddStateStr = state.mid(open + 1, close - open - 1);
    } else {
        FMStateStr = state;
    }
    return true;
}
