#pragma once

#include <QStringList>

// The body of a common entry generated from its children's titles: two per
// line (each left item padded to 12 GBK bytes) when no title is wider than 10
// bytes, else one per line; then the input hint for the root or a sub-menu.
QStringList makeMenuListText(const QStringList& childTitles, bool isRoot);
