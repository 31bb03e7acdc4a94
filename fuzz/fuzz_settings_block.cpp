// Fuzzes the remote settings block: the bytes after the digest check, as a
// service (or someone between) could send them, with a fixed key.
#include "service/SettingsBlock.h"
#include "service/TNetKeyCls.h"

#include <QCryptographicHash>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray block(reinterpret_cast<const char*>(data), qsizetype(size));
    const QByteArray key = QByteArray::fromHex("0123456789ABCDEF");
    // Enciphered as the service would, so that the inflater sees the input itself.
    const QByteArray sealed = SettingsBlock::desEcb(block, key, true);
    const QString mac =
        QString::fromLatin1(QCryptographicHash::hash(sealed, QCryptographicHash::Md5).toHex().toUpper());
    QStringList lines;
    QString error;
    const SettingsBlock::Status status = SettingsBlock::decode(sealed, mac, key, &lines, &error);
    if (status == SettingsBlock::Status::DigestMismatch)
        __builtin_trap(); // the digest was made from these very bytes
    if (status == SettingsBlock::Status::Ok) {
        qsizetype total = 0;
        for (const QString& line : lines)
            total += line.size();
        if (total > SettingsBlock::kMaxTextBytes)
            __builtin_trap();
        TNetKeyCls keys;
        keys.setSysDataList(lines);
        keys.FillSetData();
    } else if (error.isEmpty()) {
        __builtin_trap();
    }
    return 0;
}
