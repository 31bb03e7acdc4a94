#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The remote settings block of one account: "name:value" lines in a zlib
// stream, enciphered with DES in ECB mode under the 8-byte settings key, with
// the MD5 of the enciphered bytes beside it.
namespace SettingsBlock {

// The inflated text may be no larger than this; a block that inflates further
// is refused as damaged.
inline constexpr qint64 kMaxTextBytes = 1024 * 1024;

enum class Status {
    Ok,
    DigestMismatch, // cMac does not match: the block is ignored
    Damaged,        // the digest matched but deciphering or inflating failed
};

// MD5 check, DES-ECB (full 8-byte blocks; a final partial block is taken
// unchanged), zlib inflation with the cap, then the text as lines (CR LF, LF
// or CR; code page 936 unless a byte-order mark says otherwise).
Status decode(const QByteArray& data, const QString& mac, const QByteArray& key, QStringList* lines,
              QString* error = nullptr);

// The other way, as the service does it: returns the enciphered block and
// sets *mac to its digest.
QByteArray encode(const QString& text, const QByteArray& key, QString* mac);

// DES-ECB over the full 8-byte blocks; the tail is copied. key must be 8 bytes.
QByteArray desEcb(const QByteArray& data, const QByteArray& key, bool encrypt);

} // namespace SettingsBlock
