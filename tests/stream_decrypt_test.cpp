// SPDX-License-Identifier: MIT
// Decrypting a ciphertext fed in pieces gives what decrypting it whole gives, also when invalid
// bytes restart the plaintext in the middle of a piece.
#include "cli/stream_decrypt.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "cipher/base64.h"
#include "cipher/cipher.h"
#include "cipher/key_stream.h"
#include "cipher/testing/base64_checks.h"
#include "cipher/testing/base64_plain.h"

namespace kalvex::cli {
namespace {

// The plaintext as a sink sees it: emptied at each restart.
class StringSink : public PlaintextSink {
  public:
    void Append(std::string_view plain) override { text += plain; }
    void Restart() override { text.clear(); }
    std::string text;
};

TEST(StreamDecrypter, PiecesGiveTheWholeTextsPlaintext) {
    std::mt19937 rng(5);
    const std::int64_t k1 = 1700000000, k2 = 12345;
    std::string plain(5000, '\0');
    for (char& c : plain) {
        c = static_cast<char>(rng());
    }
    const std::string clean = EncryptTextWithKeys(plain, k1, k2).ciphertext;
    for (const std::string& ciphertext :
         {clean, clean.substr(0, 3000) + "\t" + clean.substr(3000), "*" + clean,
          clean.substr(0, 2001) + "!" + clean.substr(2001, 1000) + "\n=" + clean.substr(3001)}) {
        std::string expected = Base64DecodePlain(ciphertext);
        XorWithKeyStreamInPlace(expected, MakeKeyStream(k1, k2));
        // Fed pieces and decoded pieces both of sizes that cut groups anywhere.
        for (const std::size_t maxPiece : {1, 7, 64, 1000, 100000}) {
            for (const std::size_t decodePiece : {std::size_t{1}, std::size_t{5}, maxPiece}) {
                StringSink sink;
                StreamDecrypter decrypter(k1, k2, sink, decodePiece);
                for (std::size_t pos = 0; pos < ciphertext.size();) {
                    const std::size_t n =
                        std::min<std::size_t>(1 + rng() % maxPiece, ciphertext.size() - pos);
                    decrypter.Feed(std::string_view(ciphertext).substr(pos, n));
                    pos += n;
                }
                ASSERT_EQ(sink.text, expected)
                    << "pieces up to " << maxPiece << ", decoded by " << decodePiece;
                EXPECT_EQ(decrypter.SawInvalid(), HasInvalidBase64Bytes(ciphertext));
            }
        }
    }
}

}  // namespace
}  // namespace kalvex::cli
