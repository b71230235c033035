// SPDX-License-Identifier: MIT
#include "commands.h"

#include <algorithm>
#include <span>
#include <string>
#include <string_view>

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

// The plaintext, after the warning if the ciphertext held bytes outside Base64.
void WriteDecrypted(const StreamDecrypter& decrypter, Output& out, Output& err) {
    if (decrypter.sawInvalid()) {
        WarnInvalidBytes(err);
    }
    out.Write(decrypter.plaintext());
}

UsageError UnreadableKeys() {
    return UsageError("cannot read the key numbers of the combined line");
}

// Where the ciphertext token ends in `text`: at its first white-space byte, or at its end. Every
// white-space byte is at or below ' ', so a 64-byte block whose lowest byte is above it is passed
// over whole (a minimum the compiler takes in vector registers).
std::size_t TokenEnd(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    constexpr std::size_t kBlock = 64;
    std::size_t i = 0;
    while (i < n) {
        if (n - i >= kBlock) {
            unsigned char lowest = 0xFF;
            for (std::size_t k = 0; k < kBlock; ++k) {
                lowest = std::min(lowest, p[i + k]);
            }
            if (lowest > ' ') {
                i += kBlock;
                continue;
            }
        }
        for (const std::size_t end = std::min(n, i + kBlock); i < end; ++i) {
            if (IsScanSpace(text[i])) {
                return i;
            }
        }
    }
    return n;
}

// Past this much text without the start of the token, the front of the line is no longer parsed
// again after every read (which would take quadratic time); it is parsed once at the end instead.
constexpr std::size_t kLineFrontLimit = 4 * 1024 * 1024;

// A combined line from standard input: the key numbers are read from its front, then the token is
// decrypted as it arrives, so neither the line nor the token is ever held whole. Whatever follows
// the token is read and ignored.
void DecryptCombinedLineStream(Input& in, Output& out, Output& err) {
    std::string front;
    std::string piece(kDecryptPiece, '\0');
    bool ended = false;
    CombinedLineView line;
    // Once the token has begun, the key numbers before it are settled: each ended at a byte that
    // is not a digit.
    while (line.fieldsRead < 3 && !ended) {
        const std::size_t got = in.Read(piece.data(), piece.size());
        ended = got == 0;
        front.append(piece.data(), got);
        if (ended || front.size() <= kLineFrontLimit) {
            line = ParseCombinedLineView(front);
        }
    }
    if (line.fieldsRead < 2) {
        throw UnreadableKeys();
    }

    StreamDecrypter decrypter(line.keyOne, line.keyTwo);
    bool tokenEnded = true;
    if (line.fieldsRead == 3) {
        const std::size_t tokenStart =
            static_cast<std::size_t>(line.ciphertext.data() - front.data());
        const std::string_view rest = std::string_view(front).substr(tokenStart);
        const std::size_t end = TokenEnd(rest);
        decrypter.Feed(rest.substr(0, end));
        tokenEnded = end < rest.size() || ended;
    }
    std::string().swap(front);
    while (!tokenEnded) {
        const std::size_t got = in.Read(piece.data(), piece.size());
        const std::string_view text(piece.data(), got);
        const std::size_t end = TokenEnd(text);
        decrypter.Feed(text.substr(0, end));
        ended = got == 0;
        tokenEnded = end < text.size() || ended;
    }
    // Read to the end, as when the whole line was taken in at once.
    while (!ended) {
        ended = in.Read(piece.data(), piece.size()) == 0;
    }
    WriteDecrypted(decrypter, out, err);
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
        WriteDecrypted(decrypter, out, err);
        return;
    }
    if (!command.text) {
        DecryptCombinedLineStream(in, out, err);
        return;
    }

    const std::string_view source = *command.text;

    KeyPair keys;
    std::string_view ciphertext;
    if (command.keys) {
        keys = *command.keys;
        ciphertext = source;
    } else {
        const CombinedLineView line = ParseCombinedLineView(source);
        if (line.fieldsRead < 2) {
            throw UnreadableKeys();
        }
        keys = KeyPair{line.keyOne, line.keyTwo};
        ciphertext = line.ciphertext;
    }

    StreamDecrypter decrypter(keys.keyOne, keys.keyTwo);
    decrypter.Feed(ciphertext);
    WriteDecrypted(decrypter, out, err);
}

void RunKeyStream(const Command& command, Output& out) {
    out.Write(MakeKeyStream(command.keys->keyOne, command.keys->keyTwo));
    out.Write("\n");
}

}  // namespace kalvex::cli
