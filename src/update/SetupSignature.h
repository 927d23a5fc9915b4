#pragma once

#include <QByteArray>
#include <QString>

// Detached Ed25519 signatures of the set-up program: a 64-byte signature file beside it, checked
// against the maker's 32-byte public key.

constexpr int setupPublicKeySize = 32;
constexpr int setupSignatureSize = 64;

// The public key held in the setting: base64 of its 32 raw bytes; empty when the text is not one.
QByteArray decodeSetupPublicKey(const QString& text);

// True when `signature` is the key's signature of the `size` bytes at `data`.
bool verifySetupSignature(const QByteArray& publicKey, const unsigned char* data, qint64 size,
                          const QByteArray& signature);

// The same for a whole file, mapped rather than read into memory; false when it cannot be read.
bool verifySetupFileSignature(const QByteArray& publicKey, const QString& path, const QByteArray& signature);
