// SPDX-License-Identifier: MIT
// Encrypting a plaintext and decrypting a ciphertext fed in pieces give what the whole text
// gives, wherever the pieces are cut: across a group of three bytes or four characters, across
// the key stream's period, across the encryptor's inner pieces, and where invalid bytes restart
// the plaintext in the middle of a piece.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "cipher/cipher.h"
#include "cipher/key_stream.h"
#include "cipher/stream_decryptor.h"
#include "cipher/stream_encryptor.h"
#include "cipher/testing/base64_checks.h"
#include "cipher/testing/base64_plain.h"

namespace kalvex {
namespace {

// These keys give the longest key stream (11 bytes), so a lost phase shows.
constexpr KeyNumbers kKeys{1700000000, -987654321};

std::string RandomBytes(std::size_t n, std::mt19937& rng) {
    std::string bytes(n, '\0');
    for (char& c : bytes) {
        c = static_cast<char>(rng());
    }
    return bytes;
}

// The reference, written without the stream types: XOR the whole text, encode it whole.
std::string WholeCiphertext(std::string_view plain) {
    return Base64EncodePlain(XorWithKeyStream(plain, MakeKeyStream(kKeys.keyOne, kKeys.keyTwo)));
}

std::string WholePlaintext(std::string_view ciphertext) {
    return XorWithKeyStream(Base64DecodePlain(ciphertext),
                            MakeKeyStream(kKeys.keyOne, kKeys.keyTwo));
}

// The plaintext as a sink sees it: emptied at each restart.
class StringSink : public PlaintextSink {
  public:
    void Append(std::string_view plain) override { text += plain; }
    void Restart() override { text.clear(); }
    std::string text;
};

TEST(StreamEncryptor, EveryPieceBoundaryGivesTheWholeTextsCiphertext) {
    ASSERT_EQ(MakeKeyStream(kKeys.keyOne, kKeys.keyTwo).size(), 11u);
    std::mt19937 rng(3);
    // Sizes around a group of three, the key stream's period and the inner piece (3 * 4096).
    for (const std::size_t size : {0, 1, 2, 3, 4, 11, 12, 12287, 12288, 12289, 30000}) {
        const std::string plain = RandomBytes(size, rng);
        const std::string expected = WholeCiphertext(plain);
        for (const std::size_t piece : {1, 2, 3, 4, 5, 11, 12287, 12288, 12289, 30000}) {
            StreamEncryptor encryptor(kKeys);
            std::string out(StreamEncryptor::Room(plain.size()) + 4, '\0');
            std::size_t length = 0;
            for (std::size_t pos = 0; pos < plain.size(); pos += piece) {
                length +=
                    encryptor.Feed(std::string_view(plain).substr(pos, piece), out.data() + length);
            }
            length += encryptor.Finish(out.data() + length);
            out.resize(length);
            ASSERT_EQ(out, expected) << size << " bytes in pieces of " << piece;
        }
    }
}

TEST(StreamEncryptor, EncryptTextWithKeysToASinkGivesTheSameCiphertext) {
    class StringCiphertext : public CiphertextSink {
      public:
        void Begin(std::int64_t keyOne, std::int64_t keyTwo, std::size_t size) override {
            keys = {keyOne, keyTwo};
            text.reserve(size);
        }
        void Append(std::string_view piece) override { text += piece; }
        KeyNumbers keys;
        std::string text;
    };
    std::mt19937 rng(4);
    for (const std::size_t size : {0, 2, 12288, 12290, 50000}) {
        const std::string plain = RandomBytes(size, rng);
        StringCiphertext sink;
        EncryptTextWithKeys(plain, kKeys.keyOne, kKeys.keyTwo, sink);
        EXPECT_EQ(sink.keys.keyTwo, kKeys.keyTwo);
        EXPECT_EQ(sink.text, WholeCiphertext(plain)) << size;
    }
}

TEST(StreamDecryptor, PiecesGiveTheWholeTextsPlaintext) {
    std::mt19937 rng(5);
    const std::string clean = WholeCiphertext(RandomBytes(5000, rng));
    for (const std::string& ciphertext :
         {clean, clean.substr(0, 3000) + "\t" + clean.substr(3000), "*" + clean,
          clean.substr(0, 2001) + "!" + clean.substr(2001, 1000) + "\n=" + clean.substr(3001)}) {
        const std::string expected = WholePlaintext(ciphertext);
        // Fed pieces and decoded pieces both of sizes that cut groups anywhere.
        for (const std::size_t maxPiece : {1, 7, 64, 1000, 100000}) {
            for (const std::size_t decodePiece : {std::size_t{1}, std::size_t{5}, maxPiece}) {
                StringSink sink;
                StreamDecryptor decryptor(kKeys, sink, decodePiece);
                for (std::size_t pos = 0; pos < ciphertext.size();) {
                    const std::size_t n =
                        std::min<std::size_t>(1 + rng() % maxPiece, ciphertext.size() - pos);
                    decryptor.Feed(std::string_view(ciphertext).substr(pos, n));
                    pos += n;
                }
                ASSERT_EQ(sink.text, expected)
                    << "pieces up to " << maxPiece << ", decoded by " << decodePiece;
                EXPECT_EQ(decryptor.SawInvalid(), HasInvalidBase64Bytes(ciphertext));
            }
        }
    }
}

// Skipping up to an invalid byte and feeding the rest gives the whole text's plaintext: what a
// reader that found the last invalid byte first does.
TEST(StreamDecryptor, SkipThenFeedGivesTheWholeTextsPlaintext) {
    std::mt19937 rng(6);
    const std::string clean = WholeCiphertext(RandomBytes(3000, rng));
    const std::string ciphertext = clean.substr(0, 1001) + "*" + clean.substr(1001);
    const std::string expected = WholePlaintext(ciphertext);
    for (const std::size_t piece : {1, 3, 4, 5, 1002, 5000}) {
        StringSink sink;
        StreamDecryptor decryptor(kKeys, sink, piece);
        decryptor.Skip(std::string_view(ciphertext).substr(0, 1002));
        decryptor.Feed(std::string_view(ciphertext).substr(1002));
        EXPECT_EQ(sink.text, expected) << piece;
        EXPECT_TRUE(decryptor.SawInvalid());
    }
}

}  // namespace
}  // namespace kalvex
