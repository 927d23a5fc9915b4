#pragma once

#include <QByteArray>
#include <QString>

// Detached Ed25519 signatures of the set-up program: a 64-byte signature file beside it, checked
// against the maker's 32-byte public key. What is signed is the version text as the manifest gives
// it, one zero byte, and the SHA-256 of the program (32 raw bytes), so a signed program cannot be
// offered as another version.

constexpr int setupPublicKeySize = 32;
constexpr int setupSignatureSize = 64;
constexpr int setupDigestSize = 32;

// The public key held in the setting: base64 of its 32 raw bytes; empty when the text is not one.
QByteArray decodeSetupPublicKey(const QString& text);

// The bytes the maker signs: the version's UTF-8, a zero byte, the 32-byte digest.
QByteArray setupSignedMessage(const QString& version, const QByteArray& sha256);

// The SHA-256 of a file, read in chunks; empty when it cannot be read whole.
QByteArray setupFileSha256(const QString& path);

// True when `signature` is the key's signature of `message`.
bool verifySetupSignature(const QByteArray& publicKey, const QByteArray& message, const QByteArray& signature);

// True when `signature` signs the file at `path` as `version`; false also when it cannot be read.
bool verifySetupFileSignature(const QByteArray& publicKey, const QString& path, const QString& version,
                              const QByteArray& signature);
