// SPDX-License-Identifier: MIT
#include "cli/commands.h"

#include <span>
#include <string>
#include <string_view>

#include "cipher/base64_fast.h"
#include "cipher/cipher.h"
#include "cipher/key_stream.h"

namespace kalvex::cli {

namespace {

// A multiple of 3, so that no piece but the last one produces Base64 padding.
constexpr std::size_t kEncryptPiece = 3 * 64 * 1024;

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

void RunKeyStream(const Command& command, Output& out) {
    out.Write(MakeKeyStream(command.keys->keyOne, command.keys->keyTwo));
    out.Write("\n");
}

}  // namespace kalvex::cli
