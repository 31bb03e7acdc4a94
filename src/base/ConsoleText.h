#pragma once

#include <QString>
#include <QStringList>

// Text for a terminal. Chat texts come with the chat client's line ends
// (CR LF, or a bare CR from the reply menus); a terminal shows a bare CR as a
// jump back to the line's start that overwrites it, so every line end becomes
// a line of its own here.
namespace ConsoleText {

// The lines of text, whatever its line ends; trailing empty lines dropped.
QStringList lines(const QString& text);

// label followed by text; the text's further lines start under its first one
// (indented by label's width in terminal columns, a CJK character counting two).
QString labelled(const QString& label, const QString& text);

// Terminal columns of text: two for a wide (CJK, full-width) character.
int columns(const QString& text);

} // namespace ConsoleText
