/*
 * Checks a menu name and builds its file path; menuFilePath runs the check itself and returns an
 * empty path for a refused name, so callers must test for that.
 */
#include "MenuNames.h"

#include "base/AppPaths.h"

namespace {
constexpr qsizetype kMaxMenuNameLength = 200;
} // namespace

bool isSafeMenuName(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String("-") || name.size() > kMaxMenuNameLength)
        return false;
    // Two dots are refused anywhere in the name, so "a..b" fails as well.
    if (name.contains(QLatin1String("..")))
        return false;
    // front() and back() need a non-empty name, which the first test ensures.
    if (name.front().isSpace() || name.back().isSpace() || name.back() == u'.')
        return false;
    for (QChar c : name) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7f)
            return false;
        switch (u) {
        case u'<':
        case u'>':
        case u':':
        case u'"':
        case u'/':
        case u'\\':
        case u'|':
        case u'?':
        case u'*':
            return false;
        default:
            break;
        }
    }
    return true;
}

QString menuFilePath(const QString& folder, const QString& name)
{
    if (!isSafeMenuName(name))
        return {};
    return withTrailingSlash(folder) + name + QStringLiteral(".xml");
}
