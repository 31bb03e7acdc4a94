#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Free-text fields of a menu file are stored as Base64 of their code page 936
// bytes, so a saved file is plain ASCII whatever the titles hold.

// Base64 of the GBK bytes in MIME layout: CR LF after every 76 characters,
// none after the last group.
QString encodeMenuText(const QString& text);
// Decodes a field; characters outside the Base64 alphabet (line breaks, blanks,
// damage) are skipped, so a broken field yields what its valid characters give.
QString decodeMenuText(const QString& base64);

// A multi-line body as stored and sent: every line followed by CR LF, the last
// one included; no lines give the empty text.
QString joinMenuLines(const QStringList& lines);
// Splits a text into lines; CR, LF and CR LF all end a line, and a final line
// break does not start another line.
QStringList splitMenuLines(const QString& text);
