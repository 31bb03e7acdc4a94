/*
 * Turns a compressed, DES-encrypted settings block into text lines and back. decode checks the MD5
 * digest, decrypts, inflates, detects the encoding and splits the lines; encode compresses,
 * encrypts and then computes the digest. Both go through desEcb and need the same key.
 */
#include "SettingsBlock.h"

#include "base/AnsiCodec.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QStringDecoder>

#include "base/CommonFunctions.h"

#include <nettle/des.h>
#include <zlib.h>

namespace SettingsBlock {

QByteArray desEcb(const QByteArray& data, const QByteArray& key, bool encrypt)
{
    QByteArray out = data;
    if (key.size() != DES_KEY_SIZE)
        return out;
    des_ctx ctx;
    // A weak key still deciphers; the service chose it.
    des_set_key(&ctx, reinterpret_cast<const uint8_t*>(key.constData()));
    // Nettle takes whole blocks only. Of 21 bytes 16 are converted, and the last 5 stay as copied
    // into `out`, so the length never changes.
    const qsizetype full = data.size() / DES_BLOCK_SIZE * DES_BLOCK_SIZE;
    auto* dst = reinterpret_cast<uint8_t*>(out.data());
    const auto* src = reinterpret_cast<const uint8_t*>(data.constData());
    if (encrypt)
        des_encrypt(&ctx, static_cast<size_t>(full), dst, src);
    else
        des_decrypt(&ctx, static_cast<size_t>(full), dst, src);
    return out;
}

namespace {
QString textOf(const QByteArray& bytes)
{
    // A byte order mark decides the encoding; without one the bytes are read as ANSI text.
    if (bytes.startsWith("\xEF\xBB\xBF") || bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        auto encoding = QStringConverter::encodingForData(bytes);
        QStringDecoder decoder(encoding.value_or(QStringConverter::Utf8));
        QString text = decoder(bytes);
        // A mark that survived decoding would become part of the first line.
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        return text;
    }
    return fromAnsi(bytes);
}
} // namespace

Status decode(const QByteArray& data, const QString& mac, const QByteArray& key, QStringList* lines,
              QString* error)
{
    // Computed over the still encrypted bytes and compared case-sensitively, so `mac` must be
    // upper-case hex.
    const QString digest =
        QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex().toUpper());
    if (digest != mac) {
        if (error)
            *error = QStringLiteral("settings block digest does not match");
        return Status::DigestMismatch;
    }
    // Checked here because desEcb returns its input unchanged for a wrong key size, without
    // reporting it.
    if (key.size() != 8) {
        if (error)
            *error = QStringLiteral("no valid settings key is configured");
        return Status::Damaged;
    }
    const QByteArray plain = desEcb(data, key, false);
    QBuffer source;
    source.setData(plain);
    source.open(QIODevice::ReadOnly);
    QBuffer target;
    target.open(QIODevice::WriteOnly);
    // `lines` is assigned only after this has succeeded, so a failure leaves the caller's list
    // untouched.
    try {
        UnZipStream(source, target, kMaxTextBytes);
    } catch (const UnZipError& e) {
        if (error)
            *error = QStringLiteral("settings block does not inflate: %1").arg(QString::fromUtf8(e.what()));
        return Status::Damaged;
    }
    QString text = textOf(target.data());
    // CRLF goes first; replacing single CRs before it would turn each CRLF into two line breaks.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    QStringList result = text.split(u'\n');
    // A final line break leaves an empty last element: "a\nb\n" splits into three, and two remain.
    // Just one is removed, so further blank lines at the end are kept.
    if (!result.isEmpty() && result.last().isEmpty())
        result.removeLast();
    *lines = result;
    return Status::Ok;
}

QByteArray encode(const QString& text, const QByteArray& key, QString* mac)
{
    // The mark makes textOf read these bytes as UTF-8 instead of ANSI.
    const QByteArray bytes = text.toUtf8().prepend("\xEF\xBB\xBF");
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    QByteArray packed(static_cast<qsizetype>(size), '\0');
    compress2(reinterpret_cast<Bytef*>(packed.data()), &size,
              reinterpret_cast<const Bytef*>(bytes.constData()), static_cast<uLong>(bytes.size()),
              Z_BEST_COMPRESSION);
    // compressBound gave the worst-case size; compress2 has replaced it with the real length, and
    // the unused rest is cut off before encryption.
    packed.resize(static_cast<qsizetype>(size));
    const QByteArray sealed = desEcb(packed, key, true);
    if (mac)
        *mac =
            QString::fromLatin1(QCryptographicHash::hash(sealed, QCryptographicHash::Md5).toHex().toUpper());
    return sealed;
}

} // namespace SettingsBlock
