// Checks the set-up program's detached Ed25519 signature of its version and digest with OpenSSL.
#include "update/SetupSignature.h"

#include <QFile>

#include <openssl/evp.h>

#include <memory>

// Decides whether a file on disk is the one signed for a given version. verifySetupFileSignature
// drives the rest: it hashes the file, joins version and digest into the signed bytes and checks
// these against the signature with the decoded public key. Failures to read, decode or compute
// come back as an empty QByteArray or false, with no reason given, so callers test sizes before
// going on.
QByteArray decodeSetupPublicKey(const QString& text)
{
    const auto decoded = QByteArray::fromBase64Encoding(text.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != setupPublicKeySize)
        return QByteArray();
    return decoded.decoded;
}

QByteArray setupSignedMessage(const QString& version, const QByteArray& sha256)
{
    // Version "1.2.3" gives 5 + 1 + 32 = 38 bytes. The zero byte marks where the text ends, so
    // version characters cannot be taken for digest bytes.
    QByteArray message = version.toUtf8();
    message.append('\0');
    message.append(sha256);
    return message;
}

QByteArray setupFileSha256(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1)
        return QByteArray();
    QByteArray chunk(64 * 1024, Qt::Uninitialized);
    for (;;) {
        // A negative count is a read error and zero the end of the file; taking one for the other
        // would yield the digest of a truncated file.
        const qint64 got = file.read(chunk.data(), chunk.size());
        if (got < 0)
            return QByteArray();
        if (got == 0)
            break;
        if (EVP_DigestUpdate(ctx.get(), chunk.constData(), std::size_t(got)) != 1)
            return QByteArray();
    }
    QByteArray digest(setupDigestSize, Qt::Uninitialized);
    unsigned int size = 0;
    if (EVP_DigestFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(digest.data()), &size) != 1 ||
        size != unsigned(setupDigestSize))
        return QByteArray();
    return digest;
}

bool verifySetupSignature(const QByteArray& publicKey, const QByteArray& message, const QByteArray& signature)
{
    // The lengths must be checked here because the calls below pass the constants, not the arrays'
    // own sizes; a shorter array would be read past its end.
    if (publicKey.size() != setupPublicKeySize || signature.size() != setupSignatureSize)
        return false;
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                    reinterpret_cast<const unsigned char*>(publicKey.constData()), setupPublicKeySize),
        &EVP_PKEY_free);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // The digest argument stays null because Ed25519 hashes internally and OpenSSL accepts no
    // separate digest for it.
    if (!key || !ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    // Only 1 means a match: 0 is a wrong signature and a negative value an error, which a plain
    // truth test would accept.
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
                            setupSignatureSize, reinterpret_cast<const unsigned char*>(message.constData()),
                            std::size_t(message.size())) == 1;
}

bool verifySetupFileSignature(const QByteArray& publicKey, const QString& path, const QString& version,
                              const QByteArray& signature)
{
    const QByteArray digest = setupFileSha256(path);
    if (digest.size() != setupDigestSize)
        return false;
    return verifySetupSignature(publicKey, setupSignedMessage(version, digest), signature);
}
