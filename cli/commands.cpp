// SPDX-License-Identifier: MIT
#include "commands.h"

#include <algorithm>
#include <span>
#include <string>
#include <string_view>

#include "cipher/base64_fast.h"
#include "cipher/cipher.h"
#include "cipher/key_stream.h"
#include "cli/stream_sizes.h"
#include "codepage/conversion_error.h"
#include "codepage/stream_converter.h"
#include "codepage/text_conversion.h"
#include "held_output.h"

namespace kalvex::cli {

namespace {

// A multiple of 3, so that no piece but the last one produces Base64 padding.
constexpr std::size_t kEncryptPiece = 3 * 64 * 1024;

// Fills `piece` unless the input ends first; a short read does not end the piece.
std::size_t FillPiece(Input& in, IoBuffer& piece) {
    std::size_t filled = 0;
    while (filled < piece.Size()) {
        const std::size_t got = in.Read(piece.Data() + filled, piece.Size() - filled);
        if (got == 0) {
            break;
        }
        filled += got;
    }
    return filled;
}

KeyPair KeysFor(const Command& command) {
    if (command.keys) {
        return *command.keys;
    }
    // Fresh keys exactly as the core draws them; the empty text costs nothing to encrypt.
    const EncryptResult fresh = EncryptText({});
    return KeyPair{fresh.keyOne, fresh.keyTwo};
}

DataError NotEncodable(const codepage::ConversionError& error, const codepage::Encoding& encoding) {
    return DataError(codepage::DescribeError(error, encoding));
}

// Scrambles bytes that arrive in pieces of any size: whole groups of three as they come (so that
// no padding appears before the end), the last one or two at the end.
class StreamEncrypter {
  public:
    StreamEncrypter(const KeyPair& keys, Output& out)
        : m_keyStream(MakeKeyStream(keys.keyOne, keys.keyTwo)),
          m_encoded(Base64EncodedSize(kEncryptPiece)),
          m_out(out) {}

    // `bytes` is taken over: what is scrambled is removed from it.
    void Feed(std::string& bytes, bool last) {
        const std::size_t whole = last ? bytes.size() : bytes.size() / 3 * 3;
        for (std::size_t pos = 0; pos < whole; pos += kEncryptPiece) {
            const std::size_t n = std::min(kEncryptPiece, whole - pos);
            const std::span<char> piece(bytes.data() + pos, n);
            XorWithKeyStreamInPlace(piece, m_keyStream, m_offset);
            const std::size_t length =
                Base64EncodeTo(std::string_view(piece.data(), n), m_encoded.Data());
            m_out.Write(std::string_view(m_encoded.Data(), length));
            m_offset += n;
        }
        bytes.erase(0, whole);
    }

  private:
    std::string m_keyStream;
    IoBuffer m_encoded;
    Output& m_out;
    std::uint64_t m_offset = 0;
};

// Encrypt with --encoding: the UTF-8 input becomes the code page's bytes first. A character the
// code page cannot hold may come at the very end, so nothing is final before then: the line is
// held back (in memory, then in a scratch file) unless the output can start over (a new file,
// renamed into place only when the command succeeds; a file written at its end, cut back when
// it fails).
void EncryptConverted(const Command& command, const codepage::Encoding& encoding, Input& in,
                      Output& out, Files& files) {
    const KeyPair keys = KeysFor(command);
    if (command.text) {
        const codepage::EncodeResult bytes = codepage::Encode(*command.text, encoding);
        if (bytes.error) {
            throw NotEncodable(*bytes.error, encoding);
        }
        const EncryptResult r = EncryptTextWithKeys(bytes.bytes, keys.keyOne, keys.keyTwo);
        out.Write(FormatCombinedLine(r.keyOne, r.keyTwo, r.ciphertext) + "\n");
        return;
    }
    HeldOutput held(files, g_streamSizes.heldInMemory);
    Output& line = out.CanStartOver() ? out : held;
    codepage::Encoder encoder(encoding);
    StreamEncrypter encrypter(keys, line);
    IoBuffer piece(kEncryptPiece);
    std::string bytes;
    std::size_t filled = FillPiece(in, piece);
    line.Write(FormatCombinedLine(keys.keyOne, keys.keyTwo, {}));
    while (filled > 0) {
        if (!encoder.Feed(std::string_view(piece.Data(), filled), bytes)) {
            throw NotEncodable(*encoder.Error(), encoding);
        }
        encrypter.Feed(bytes, false);
        if (filled < piece.Size()) {
            break;  // the input has ended
        }
        filled = FillPiece(in, piece);
    }
    if (!encoder.Finish(bytes)) {
        throw NotEncodable(*encoder.Error(), encoding);
    }
    encrypter.Feed(bytes, true);
    line.Write("\n");
    if (&line == &held) {
        held.ReleaseTo(out);
    }
}

}  // namespace

void RunEncrypt(const Command& command, Input& in, Output& out, Files& files) {
    if (command.encoding) {
        EncryptConverted(command, *command.encoding, in, out, files);
        return;
    }
    const KeyPair keys = KeysFor(command);
    if (command.text) {
        const EncryptResult r = EncryptTextWithKeys(*command.text, keys.keyOne, keys.keyTwo);
        out.Write(FormatCombinedLine(r.keyOne, r.keyTwo, r.ciphertext));
        out.Write("\n");
        return;
    }
    const std::string keyStream = MakeKeyStream(keys.keyOne, keys.keyTwo);
    IoBuffer piece(kEncryptPiece);
    // Reused for every piece: fresh memory each time costs more than the encoding.
    IoBuffer encoded(Base64EncodedSize(kEncryptPiece));
    // Read before writing anything, so that an unreadable input leaves the output empty.
    std::size_t filled = FillPiece(in, piece);
    out.Write(FormatCombinedLine(keys.keyOne, keys.keyTwo, {}));
    std::uint64_t offset = 0;
    while (filled > 0) {
        XorWithKeyStreamInPlace(std::span<char>(piece.Data(), filled), keyStream, offset);
        const std::size_t length =
            Base64EncodeTo(std::string_view(piece.Data(), filled), encoded.Data());
        out.Write(std::string_view(encoded.Data(), length));
        offset += filled;
        if (filled < piece.Size()) {
            break;  // the input has ended
        }
        filled = FillPiece(in, piece);
    }
    out.Write("\n");
}

void RunKeyStream(const Command& command, Output& out) {
    out.Write(MakeKeyStream(command.keys->keyOne, command.keys->keyTwo));
    out.Write("\n");
}

}  // namespace kalvex::cli
