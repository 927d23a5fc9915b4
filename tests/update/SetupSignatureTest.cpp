// The set-up program's signature: what it covers and what it refuses.
#include "update/SetupSignature.h"

#include "support/Ed25519TestKey.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

namespace {

// The maker's side, written from the description: version, a zero byte, the raw SHA-256.
QByteArray makerMessage(const QByteArray& version, const QByteArray& program)
{
    // The zero byte is added as a counted array of one, because a plain "\0" literal would be read
    // as an empty C string and add nothing.
    return version + QByteArray(1, '\0') + QCryptographicHash::hash(program, QCryptographicHash::Sha256);
}

// Gives each test a fresh folder and key pair. SetUp stops a test at once when either could not be
// made, so a later mismatch speaks about the signature and not about the set-up.
class SetupSignatureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(key.valid());
    }

    QString write(const QByteArray& bytes)
    {
        // Every call writes to the same name and truncates it, so a case replaces the file of the
        // case before it and only the latest bytes can be verified.
        const QString path = dir.filePath(QStringLiteral("setup.bin"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        EXPECT_EQ(f.write(bytes), bytes.size());
        return path;
    }

    QTemporaryDir dir;
    Ed25519TestKey key;
    // Not a multiple of the read chunk, so the last partial chunk counts too.
    const QByteArray program = QByteArray(200001, 'p') + "end";
};

TEST_F(SetupSignatureTest, CoversTheVersionAndEveryByte)
{
    // Same length as the program, 200004 bytes, with one byte in the middle different, so only the
    // digest can tell the two apart.
    QByteArray changed = program;
    changed[150000] = 'q';
    struct Case {
        const char* name;
        QByteArray fileBytes;
        QString version; // the manifest's
        QByteArray signature;
        bool verifies;
    };
    const Case cases[] = {
        {"signed for this version", program, "2.4.0", key.sign(makerMessage("2.4.0", program)), true},
        {"an empty program", QByteArray(), "2.4.0", key.sign(makerMessage("2.4.0", QByteArray())), true},
        {"signed for an older version", program, "2.4.0", key.sign(makerMessage("2.3.9", program)), false},
        {"signed for a longer version text", program, "2.4.0", key.sign(makerMessage("2.4.0.1", program)), false},
        {"one byte changed", changed, "2.4.0", key.sign(makerMessage("2.4.0", program)), false},
        {"one byte more", program + "x", "2.4.0", key.sign(makerMessage("2.4.0", program)), false},
        {"no zero byte between version and digest", program, "2.4.0",
         key.sign("2.4.0" + QCryptographicHash::hash(program, QCryptographicHash::Sha256)), false},
        {"the bare bytes signed", program, "2.4.0", key.sign(program), false},
        {"another key", program, "2.4.0", Ed25519TestKey().sign(makerMessage("2.4.0", program)), false},
        {"a flipped signature bit", program, "2.4.0",
         [this] {
             QByteArray s = key.sign(makerMessage("2.4.0", program));
             // Flips the lowest bit of one byte and leaves the length at 64, so the refusal comes
             // from the check itself and not from a length test.
             s[10] = char(s[10] ^ 1);
             return s;
         }(),
         false},
        {"a signature one byte short", program, "2.4.0", key.sign(makerMessage("2.4.0", program)).left(63), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = write(c.fileBytes);
        EXPECT_EQ(verifySetupFileSignature(key.publicKey(), path, c.version, c.signature), c.verifies);
    }
}

TEST_F(SetupSignatureTest, DigestOfTheFileAndUnreadableFiles)
{
    const QString path = write(program);
    EXPECT_EQ(setupFileSha256(path), QCryptographicHash::hash(program, QCryptographicHash::Sha256));
    // Ties the message built by the program to the one built here, so the two descriptions of the
    // format cannot drift apart unnoticed.
    EXPECT_EQ(setupSignedMessage(QStringLiteral("2.4.0"), setupFileSha256(path)), makerMessage("2.4.0", program));

    // A valid signature for the file that does exist: the refusals below are then due to the path
    // or the key alone.
    const QByteArray signature = key.sign(makerMessage("2.4.0", program));
    const QString missing = dir.filePath(QStringLiteral("missing.bin"));
    EXPECT_TRUE(setupFileSha256(missing).isEmpty());
    EXPECT_FALSE(verifySetupFileSignature(key.publicKey(), missing, QStringLiteral("2.4.0"), signature));
    EXPECT_FALSE(verifySetupFileSignature(key.publicKey(), dir.path(), QStringLiteral("2.4.0"), signature))
        << "a folder is no program";
    // An Ed25519 public key has 32 bytes; one byte less must give a plain false.
    EXPECT_FALSE(verifySetupFileSignature(key.publicKey().left(31), path, QStringLiteral("2.4.0"), signature));
}

} // namespace
