#include "cli/commands.h"

#include <span>
#include <string>

#include "cipher/base64_fast.h"
#include "cipher/cipher.h"
#include "cipher/key_stream.h"
#include "cli/stream_decrypt.h"

namespace kalvex::cli {

namespace {

// A multiple of 3, so that no piece but the last one produces Base64 padding.
constexpr std::size_t kEncryptPiece = 3 * 64 * 1024;
constexpr std::size_t kDecryptPiece = 256 * 1024;

// Fills `piece` unless the input ends first; a short read does not end the piece.
std::size_t FillPiece(Input& in, std::string& piece) {
    std::size_t filled = 0;
    while (filled < piece.size()) {
        const std::size_t got = in.Read(piece.data() + filled, piece.size() - filled);
        if (got == 0) {
            break;
        }
        filled += got;
    }
    return filled;
}

void WarnInvalidBytes(Output& err) {
    // Only a warning: losing it must not stop the plaintext from being written.
    try {
        err.Write(
            "kalvex-cli: warning: the ciphertext holds bytes outside Base64; everything "
            "decoded before the last of them is dropped\n");
    } catch (const IoError&) {
    }
}

KeyPair KeysFor(const Command& command) {
    if (command.keys) {
        return *command.keys;
    }
    // Fresh keys exactly as the core draws them; the empty text costs nothing to encrypt.
    const EncryptResult fresh = EncryptText({});
    return KeyPair{fresh.keyOne, fresh.keyTwo};
}

}  // namespace

void RunEncrypt(const Command& command, Input& in, Output& out) {
    const KeyPair keys = KeysFor(command);
    if (command.text) {
        const EncryptResult r = EncryptTextWithKeys(*command.text, keys.keyOne, keys.keyTwo);
        out.Write(FormatCombinedLine(r.keyOne, r.keyTwo, r.ciphertext));
        out.Write("\n");
        return;
    }
    const std::string keyStream = MakeKeyStream(keys.keyOne, keys.keyTwo);
    std::string piece(kEncryptPiece, '\0');
    // Reused for every piece: fresh memory each time costs more than the encoding.
    std::string encoded(Base64EncodedSize(kEncryptPiece), '\0');
    // Read before writing anything, so that an unreadable input leaves the output empty.
    std::size_t filled = FillPiece(in, piece);
    out.Write(FormatCombinedLine(keys.keyOne, keys.keyTwo, {}));
    std::uint64_t offset = 0;
    while (filled > 0) {
        XorWithKeyStreamInPlace(std::span<char>(piece.data(), filled), keyStream, offset);
        const std::size_t length =
            Base64EncodeTo(std::string_view(piece.data(), filled), encoded.data());
        out.Write(std::string_view(encoded.data(), length));
        offset += filled;
        if (filled < piece.size()) {
            break;  // the input has ended
        }
        filled = FillPiece(in, piece);
    }
    out.Write("\n");
}

void RunDecrypt(const Command& command, Input& in, Output& out, Output& err) {
    if (command.keys && !command.text) {
        // Decrypted as it is read, so the ciphertext is never held whole.
        StreamDecrypter decrypter(command.keys->keyOne, command.keys->keyTwo);
        std::string piece(kDecryptPiece, '\0');
        while (const std::size_t got = in.Read(piece.data(), piece.size())) {
            decrypter.Feed(std::string_view(piece.data(), got));
        }
        if (decrypter.sawInvalid()) {
            WarnInvalidBytes(err);
        }
        out.Write(decrypter.plaintext());
        return;
    }

    InputBuffer buffer;
    std::string_view source;
    if (command.text) {
        source = *command.text;
    } else {
        buffer = ReadAll(in);
        source = buffer.view();
    }

    KeyPair keys;
    std::string_view ciphertext;
    if (command.keys) {
        keys = *command.keys;
        ciphertext = source;
    } else {
        const CombinedLineView line = ParseCombinedLineView(source);
        if (line.fieldsRead < 2) {
            throw UsageError("cannot read the key numbers of the combined line");
        }
        keys = KeyPair{line.keyOne, line.keyTwo};
        ciphertext = line.ciphertext;
    }

    StreamDecrypter decrypter(keys.keyOne, keys.keyTwo);
    decrypter.Feed(ciphertext);
    if (decrypter.sawInvalid()) {
        WarnInvalidBytes(err);
    }
    out.Write(decrypter.plaintext());
}

void RunKeyStream(const Command& command, Output& out) {
    out.Write(MakeKeyStream(command.keys->keyOne, command.keys->keyTwo));
    out.Write("\n");
}

}  // namespace kalvex::cli
