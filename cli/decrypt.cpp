// SPDX-License-Identifier: MIT
// An invalid byte anywhere in a ciphertext discards everything decoded before it, so no byte of
// plaintext is final until the ciphertext has ended. Two ways keep memory bounded all the same:
//
// - A regular file is read twice. The first pass only looks for the last invalid byte (a vector
//   scan, far cheaper than decoding); the second runs the decoder up to that byte for its state,
//   without keeping any output, and from there decodes and writes as it goes. The common case,
//   no invalid byte at all, thus costs one extra read of the file from the page cache.
// - Anything else (a pipe, a terminal, a text argument) is read once, and the plaintext is held:
//   in memory while it is small, beyond that in an unnamed scratch file (HeldOutput), emptied at
//   each invalid byte and copied out at the end.
//
// A regular file whose plaintext fits in the memory allowance is read once too: for a small
// file one pass is faster than two.
#include "cli/decrypt.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "cipher/base64_fast.h"
#include "cipher/cipher.h"
#include "cli/held_output.h"
#include "cli/line_front.h"
#include "cli/stream_decrypt.h"

namespace kalvex::cli {

DecryptSizes g_decryptSizes;

namespace {

void WarnInvalidBytes(Output& err) {
    // Only a warning: losing it must not stop the plaintext from being written.
    try {
        err.Write(
            "kalvex-cli: warning: the ciphertext holds bytes outside Base64; everything "
            "decoded before the last of them is dropped\n");
    } catch (const IoError&) {
    }
}

UsageError UnreadableKeys() {
    return UsageError("cannot read the key numbers of the combined line");
}

IoError InputChanged() { return IoError("the input file changed while it was being read", 0); }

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

// Plaintext held back until the ciphertext has ended.
class HeldSink : public PlaintextSink {
  public:
    explicit HeldSink(HeldOutput& held) : m_held(held) {}
    void Append(std::string_view plain) override { m_held.Write(plain); }
    void Restart() override { m_held.Clear(); }

  private:
    HeldOutput& m_held;
};

// Plaintext written at once: past the last invalid byte nothing can void it any more.
class DirectSink : public PlaintextSink {
  public:
    explicit DirectSink(Output& out) : m_out(out) {}
    void Append(std::string_view plain) override { m_out.Write(plain); }
    // The first pass found no invalid byte here: the file was changed in between.
    void Restart() override { throw InputChanged(); }

  private:
    Output& m_out;
};

// The most plaintext `textSize` bytes of ciphertext can give.
std::uint64_t PlainBound(std::uint64_t textSize) { return (textSize + 3) / 4 * 3; }

// A ciphertext that starts at `begin` in a rereadable input and ends at `end`, or for a combined
// line at the first white space before that.
void DecryptTwice(const KeyPair& keys, bool combined, Input& in, std::uint64_t begin,
                  std::uint64_t end, Output& out, Output& err) {
    const DecryptSizes sizes = g_decryptSizes;
    std::string piece(sizes.piece, '\0');
    const SimdLevel level = BestSimdLevel();
    // Up to a piece of the input from `pos`, not reaching `stop`; empty at the end of the file.
    const auto readAt = [&](std::uint64_t pos, std::uint64_t stop) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), stop - pos));
        const std::size_t got = in.ReadAt(pos, piece.data(), want);
        return std::string_view(piece.data(), got);
    };

    // First pass: where the ciphertext ends and where its last invalid byte is.
    std::optional<std::uint64_t> lastInvalid;
    std::uint64_t stop = end;
    for (std::uint64_t pos = begin; pos < stop;) {
        std::string_view text = readAt(pos, stop);
        if (text.empty()) {
            stop = pos;  // shorter than its size said: what is there is the input
            break;
        }
        if (combined) {
            if (const std::size_t tokenEnd = TokenEnd(text); tokenEnd < text.size()) {
                text = text.substr(0, tokenEnd);
                stop = pos + tokenEnd;
            }
        }
        if (const std::size_t at = LastInvalidBase64ByteAt(level, text);
            at != std::string_view::npos) {
            lastInvalid = pos + at;
        }
        pos += text.size();
    }

    // Second pass: the decoder's state after the last invalid byte, then the plaintext.
    Base64DecodeState state;
    std::uint64_t from = begin;
    if (lastInvalid) {
        WarnInvalidBytes(err);
        std::string work;
        for (std::uint64_t pos = begin; pos <= *lastInvalid;) {
            const std::string_view text = readAt(pos, *lastInvalid + 1);
            if (text.empty()) {
                throw InputChanged();
            }
            AdvanceDecodeState(state, text, work);
            pos += text.size();
        }
        from = *lastInvalid + 1;
    }
    DirectSink sink(out);
    StreamDecrypter decrypter(keys.keyOne, keys.keyTwo, sink, sizes.piece, state);
    for (std::uint64_t pos = from; pos < stop;) {
        const std::string_view text = readAt(pos, stop);
        if (text.empty()) {
            throw InputChanged();
        }
        decrypter.Feed(text);
        pos += text.size();
    }
}

// The ciphertext from `in` (after a combined line's key numbers, when `keys` is absent).
void DecryptInput(std::optional<KeyPair> keys, Input& in, Output& out, Output& err, Files& files) {
    const DecryptSizes sizes = g_decryptSizes;
    std::string piece(sizes.piece, '\0');
    const bool combined = !keys;
    bool ended = false;
    std::uint64_t begin = 0;  // where the ciphertext starts in the input
    std::string_view rest;    // bytes read beyond the front of the line, not yet decoded
    if (combined) {
        LineFrontReader front;
        std::uint64_t offset = 0;
        while (!front.Settled()) {
            const std::size_t got = in.Read(piece.data(), piece.size());
            if (got == 0) {
                front.End();
                ended = true;
                break;
            }
            const std::size_t taken = front.Take(std::string_view(piece.data(), got));
            rest = std::string_view(piece.data() + taken, got - taken);
            offset += got;
            begin = offset - rest.size();
        }
        if (front.KeysRead() < 2) {
            throw UnreadableKeys();
        }
        keys = KeyPair{front.KeyOne(), front.KeyTwo()};
        if (!front.TokenStarted()) {
            return;  // two key numbers and no token: the plaintext is empty
        }
    }

    if (const std::optional<std::uint64_t> size = in.RereadableSize();
        size && *size > begin && PlainBound(*size - begin) > sizes.heldInMemory) {
        DecryptTwice(*keys, combined, in, begin, *size, out, err);
        return;
    }

    HeldOutput held(files, sizes.heldInMemory);
    HeldSink sink(held);
    StreamDecrypter decrypter(keys->keyOne, keys->keyTwo, sink, sizes.piece);
    bool tokenEnded = false;
    const auto feed = [&](std::string_view text) {
        if (combined) {
            const std::size_t tokenEnd = TokenEnd(text);
            tokenEnded = tokenEnd < text.size();
            text = text.substr(0, tokenEnd);
        }
        decrypter.Feed(text);
    };
    feed(rest);
    while (!tokenEnded && !ended) {
        const std::size_t got = in.Read(piece.data(), piece.size());
        ended = got == 0;
        feed(std::string_view(piece.data(), got));
    }
    // Read to the end, as when the whole line was taken in at once.
    while (!ended) {
        ended = in.Read(piece.data(), piece.size()) == 0;
    }
    if (decrypter.SawInvalid()) {
        WarnInvalidBytes(err);
    }
    held.ReleaseTo(out);
}

}  // namespace

void RunDecrypt(const Command& command, Input& in, Output& out, Output& err, Files& files) {
    if (!command.text) {
        DecryptInput(command.keys, in, out, err, files);
        return;
    }
    KeyPair keys;
    std::string_view ciphertext = *command.text;
    if (command.keys) {
        keys = *command.keys;
    } else {
        const CombinedLineView line = ParseCombinedLineView(ciphertext);
        if (line.fieldsRead < 2) {
            throw UnreadableKeys();
        }
        keys = KeyPair{line.keyOne, line.keyTwo};
        ciphertext = line.ciphertext;
    }
    HeldOutput held(files, g_decryptSizes.heldInMemory);
    HeldSink sink(held);
    StreamDecrypter decrypter(keys.keyOne, keys.keyTwo, sink, g_decryptSizes.piece);
    decrypter.Feed(ciphertext);
    if (decrypter.SawInvalid()) {
        WarnInvalidBytes(err);
    }
    held.ReleaseTo(out);
}

}  // namespace kalvex::cli
