#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Texts in phrase files are bytes of code page 936 (GBK). Characters GBK
// lacks (emoji, rare ideographs) are written as the four-byte sequences of
// GB18030, its superset: a file of GBK characters comes out byte for byte as
// before, and nothing a seller typed is turned into "?" on the way out.
class PhraseCodec
{
public:
    static QByteArray toFileBytes(const QString& text);
    // Nullopt when the bytes are not valid in that code page.
    static std::optional<QString> fromFileBytes(const QByteArray& bytes);

    // A field of the XML phrase file: Base64 of the bytes above, a CR LF after
    // every 76 characters.
    static QString encodeField(const QString& text);
    // Nullopt for anything but well-formed Base64 (line breaks and blanks
    // between the groups are allowed) of valid bytes: a damaged file is
    // refused, not imported with pieces missing.
    static std::optional<QString> decodeField(const QString& base64);
};
