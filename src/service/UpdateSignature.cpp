/*
 * Converts detached signatures between hexadecimal text and raw bytes, and signs and verifies data
 * through nettle's Ed25519 functions. Both verify and verifyFile end in verifyBytes, which checks
 * the lengths before nettle sees a pointer. Malformed input gives an empty array or false, so an
 * unreadable signature can be passed on and simply does not verify.
 */
#include "UpdateSignature.h"

#include <QFile>

#include <nettle/eddsa.h>

namespace UpdateSignature {

QByteArray parseSignatureFile(const QByteArray& text)
{
    const QByteArray hex = text.trimmed();
    if (hex.size() != kSignatureBytes * 2)
        return {};
    // QByteArray::fromHex skips characters that are not hexadecimal, so a damaged text would
    // otherwise yield fewer than 64 bytes.
    for (char c : hex) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return {};
    }
    return QByteArray::fromHex(hex);
}

QByteArray formatSignatureFile(const QByteArray& signature)
{
    return signature.toHex().toUpper() + '\n';
}

namespace {
bool verifyBytes(const QByteArray& publicKey, const uint8_t* data, size_t size, const QByteArray& signature)
{
    // nettle takes no lengths for these two and reads 32 and 64 bytes, so shorter arrays would be
    // read past their end.
    if (publicKey.size() != kPublicKeyBytes || signature.size() != kSignatureBytes)
        return false;
    return ed25519_sha512_verify(reinterpret_cast<const uint8_t*>(publicKey.constData()), size, data,
                                 reinterpret_cast<const uint8_t*>(signature.constData())) == 1;
}
} // namespace

bool verify(const QByteArray& publicKey, const QByteArray& message, const QByteArray& signature)
{
    return verifyBytes(publicKey, reinterpret_cast<const uint8_t*>(message.constData()),
                       static_cast<size_t>(message.size()), signature);
}

bool verifyFile(const QByteArray& publicKey, const QString& fileName, const QByteArray& signature)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // An empty file cannot be mapped, so it is verified as an empty message.
    if (file.size() == 0)
        return verify(publicKey, QByteArray(), signature);
    uchar* data = file.map(0, file.size());
    // Where mapping fails, the file is read into memory instead, with the same result.
    if (!data)
        return verify(publicKey, file.readAll(), signature);
    const bool ok = verifyBytes(publicKey, data, static_cast<size_t>(file.size()), signature);
    file.unmap(data);
    return ok;
}

QByteArray publicKeyOf(const QByteArray& privateKey)
{
    // An Ed25519 private key has the same 32 bytes as a public one, hence the shared constant.
    if (privateKey.size() != kPublicKeyBytes)
        return {};
    QByteArray pub(kPublicKeyBytes, '\0');
    ed25519_sha512_public_key(reinterpret_cast<uint8_t*>(pub.data()),
                              reinterpret_cast<const uint8_t*>(privateKey.constData()));
    return pub;
}

QByteArray sign(const QByteArray& privateKey, const QByteArray& message)
{
    // nettle needs the public key for signing too. Deriving it here also checks the private key's
    // length.
    const QByteArray pub = publicKeyOf(privateKey);
    if (pub.isEmpty())
        return {};
    QByteArray signature(kSignatureBytes, '\0');
    ed25519_sha512_sign(
        reinterpret_cast<const uint8_t*>(pub.constData()),
        reinterpret_cast<const uint8_t*>(privateKey.constData()), static_cast<size_t>(message.size()),
        reinterpret_cast<const uint8_t*>(message.constData()), reinterpret_cast<uint8_t*>(signature.data()));
    return signature;
}

} // namespace UpdateSignature
