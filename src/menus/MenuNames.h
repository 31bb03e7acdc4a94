#pragma once

#include <QString>

// A menu is the file <name>.xml in the menu folder, and the name comes from
// account bindings and the editor. Only plain file names are accepted, so a
// binding can never reach a file outside the menu folder.

// True for a name usable as a menu file name: not empty, not "-", no path
// separator, no "..", no drive prefix, no control character and none of the
// characters file systems reject (< > : " / \ | ? *), no leading or trailing
// blank or trailing dot, at most 200 characters.
bool isSafeMenuName(const QString& name);

// folder + name + ".xml" for a safe name (folder gets a trailing '/'); empty
// for a name isSafeMenuName refuses.
QString menuFilePath(const QString& folder, const QString& name);
