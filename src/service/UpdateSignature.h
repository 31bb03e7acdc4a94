#pragma once

#include <QByteArray>
#include <QString>

// Ed25519 signatures of update files. The maker signs the bytes of each file
// as it is downloaded; the signature travels as a detached file at the
// download address with ".sig" appended, holding the 64 signature bytes as 128
// hexadecimal digits (blanks and line ends around them are ignored).
namespace UpdateSignature {

inline constexpr int kPublicKeyBytes = 32;
inline constexpr int kSignatureBytes = 64;
// A detached signature file is never larger than this.
inline constexpr int kMaxSignatureFileBytes = 1024;

// 64 bytes from the detached file's text; empty when it is not one.
QByteArray parseSignatureFile(const QByteArray& text);
QByteArray formatSignatureFile(const QByteArray& signature);

bool verify(const QByteArray& publicKey, const QByteArray& message, const QByteArray& signature);
// Verifies a file's bytes (mapped, not copied); false when it cannot be read.
bool verifyFile(const QByteArray& publicKey, const QString& fileName, const QByteArray& signature);

// The maker's side: the public key of a 32-byte private key, and a signature.
QByteArray publicKeyOf(const QByteArray& privateKey);
QByteArray sign(const QByteArray& privateKey, const QByteArray& message);

} // namespace UpdateSignature
