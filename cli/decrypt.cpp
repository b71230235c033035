// SPDX-License-Identifier: MIT
// An invalid byte anywhere in a ciphertext discards everything decoded before it, so no byte of
// plaintext is final until the ciphertext has ended. Memory stays bounded all the same, on one
// thread, the ciphertext read a piece at a time into one small buffer:
//
// - Output that can start over (a new --out file, a regular file written at its end, /dev/null)
//   takes the plaintext as it is decoded and is cut back at each invalid byte.
// - Other output (a pipe, a terminal) from a regular file: the file is read twice, first for
//   where its last invalid byte is, then to decode it; the plaintext after that byte is final and
//   written as it comes, the rest only decoded for the decoder's state.
// - Other output from anything else (a pipe in and a pipe out): the plaintext is held, in memory
//   while it is small, beyond that in an unnamed scratch file (HeldOutput), emptied at each
//   invalid byte and copied out at the end.
//
// Plaintext in a code page (--encoding) may turn out not to be valid in it at the very end, so
// none of it is final before then: it goes to output that can start over, or is held. A code
// page to be detected (--encoding auto) is only known once all of the plaintext is.
#include "cli/decrypt.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "cipher/base64_fast.h"
#include "cipher/cipher.h"
#include "cipher/stream_decryptor.h"
#include "codepage/reader_locale.h"
#include "decoding_sink.h"
#include "held_output.h"
#include "line_front.h"

namespace kalvex::cli {

namespace {

void WarnInvalidBytes(Output& err) {
    WriteQuietly(err,
                 "kalvex-cli: warning: the ciphertext holds bytes outside Base64; everything "
                 "decoded before the last of them is dropped\n");
}

UsageError UnreadableKeys() {
    return UsageError("cannot read the key numbers of the combined line");
}

IoError InputChanged() { return IoError("the input file changed while it was being read", 0); }

// The plaintext of a single pass over the ciphertext: written straight into an output that can
// start over, held back until the end for any other.
class OnePassSink : public PlaintextSink {
  public:
    OnePassSink(Output& out, Files& files)
        : m_out(out), m_direct(out.CanStartOver()), m_held(files, g_streamSizes.heldInMemory) {}

    void Append(std::string_view plain) override {
        if (m_direct) {
            m_out.Write(plain);
        } else {
            m_held.Write(plain);
        }
    }
    void Restart() override {
        if (m_direct) {
            m_out.StartOver();
        } else {
            m_held.Clear();
        }
    }
    // The ciphertext has ended.
    void Finish(bool sawInvalid, Output& err) {
        if (sawInvalid) {
            WarnInvalidBytes(err);
        }
        if (!m_direct) {
            m_held.ReleaseTo(m_out);
        }
    }

  private:
    Output& m_out;
    bool m_direct;
    HeldOutput m_held;
};

// The way out of a single pass: through the conversion from the code page, if there is one.
class OnePassOutput {
  public:
    OnePassOutput(const PlainReading& reading, Output& out, Files& files)
        : m_reading(reading), m_plain(out, files) {
        if (reading.detect) {
            m_detecting.emplace(codepage::ReaderEncoding(), m_plain, files);
        } else if (reading.encoding) {
            m_decoding.emplace(*reading.encoding, m_plain);
        }
    }

    PlaintextSink& Sink() {
        if (m_detecting) {
            return *m_detecting;
        }
        return m_decoding ? static_cast<PlaintextSink&>(*m_decoding) : m_plain;
    }
    // The ciphertext has ended. Throws DataError when the plaintext is not valid in the code
    // page (or, detected, in any); nothing is written then.
    void Finish(bool sawInvalid, Output& err) {
        std::optional<codepage::Encoding> read = m_reading.encoding;
        if (m_detecting) {
            read = m_detecting->Finish();
        } else if (m_decoding) {
            m_decoding->Finish();
        }
        if (m_reading.verbose && read) {
            WriteQuietly(err, "kalvex-cli: read as " + std::string(read->name) + "\n");
        }
        m_plain.Finish(sawInvalid, err);
    }

  private:
    PlainReading m_reading;
    OnePassSink m_plain;
    std::optional<DecodingSink> m_decoding;
    std::optional<DetectingSink> m_detecting;
};

// Plaintext written as it comes, once the decoder is past the last invalid byte.
class FinalSink : public PlaintextSink {
  public:
    explicit FinalSink(Output& out) : m_out(out) {}

    void Append(std::string_view plain) override {
        if (m_final) {
            m_out.Write(plain);
        }
    }
    void Restart() override {
        // The scan found no invalid byte past this point: the file was changed.
        if (m_final) {
            throw InputChanged();
        }
    }
    void MakeFinal() { m_final = true; }

  private:
    Output& m_out;
    bool m_final = false;
};

// Bytes [offset, offset + n) of a rereadable input, n at most the buffer's size.
std::string_view ReadPiece(Input& in, std::uint64_t offset, std::uint64_t n, IoBuffer& buffer) {
    const auto size = static_cast<std::size_t>(std::min<std::uint64_t>(n, buffer.Size()));
    for (std::size_t filled = 0; filled < size;) {
        const std::size_t got = in.ReadAt(offset + filled, buffer.Data() + filled, size - filled);
        if (got == 0) {
            throw InputChanged();  // it has become shorter
        }
        filled += got;
    }
    return std::string_view(buffer.Data(), size);
}

// A ciphertext that starts at `begin` in a rereadable input and ends at `end`, or for a combined
// line at the first white space before that.
void DecryptTwice(const KeyNumbers& keys, bool combined, Input& in, std::uint64_t begin,
                  std::uint64_t end, IoBuffer& buffer, Output& out, Output& err) {
    const SimdLevel level = BestSimdLevel();
    std::optional<std::uint64_t> lastInvalid;
    for (std::uint64_t pos = begin; pos < end;) {
        std::string_view text = ReadPiece(in, pos, end - pos, buffer);
        if (combined) {
            if (const std::size_t at = TokenEnd(text); at < text.size()) {
                text = text.substr(0, at);
                end = pos + at;
            }
        }
        if (const std::size_t at = LastInvalidBase64ByteAt(level, text);
            at != std::string_view::npos) {
            lastInvalid = pos + at;
        }
        pos += text.size();
    }

    FinalSink sink(out);
    StreamDecryptor decryptor(keys, sink, buffer.Size());
    std::uint64_t pos = begin;
    if (lastInvalid) {
        WarnInvalidBytes(err);
        while (pos <= *lastInvalid) {
            const std::string_view text = ReadPiece(in, pos, *lastInvalid + 1 - pos, buffer);
            decryptor.Skip(text);
            pos += text.size();
        }
    }
    sink.MakeFinal();
    while (pos < end) {
        const std::string_view text = ReadPiece(in, pos, end - pos, buffer);
        decryptor.Feed(text);
        pos += text.size();
    }
}

// The ciphertext in one pass: `first`, then (for a ciphertext still being read) the rest of
// `more`. A combined line's ciphertext ends at its token's end; the input is read to its end all
// the same, as when the whole line was taken in at once.
void DecryptOnce(const KeyNumbers& keys, bool combined, std::string_view first, Input* more,
                 IoBuffer& buffer, const PlainReading& reading, Output& out, Output& err,
                 Files& files) {
    OnePassOutput output(reading, out, files);
    StreamDecryptor decryptor(keys, output.Sink(), buffer.Size());
    bool tokenEnded = false;
    const auto feed = [&](std::string_view text) {
        if (combined) {
            const std::size_t tokenEnd = TokenEnd(text);
            tokenEnded = tokenEnd < text.size();
            text = text.substr(0, tokenEnd);
        }
        decryptor.Feed(text);
    };
    feed(first);
    while (more != nullptr) {
        const std::size_t got = more->Read(buffer.Data(), buffer.Size());
        if (got == 0) {
            break;
        }
        if (!tokenEnded) {
            feed(std::string_view(buffer.Data(), got));
        }
    }
    output.Finish(decryptor.SawInvalid(), err);
}

// The ciphertext from `in` (after a combined line's key numbers, when `keys` is absent).
void DecryptInput(std::optional<KeyNumbers> keys, const PlainReading& reading, Input& in,
                  Output& out, Output& err, Files& files) {
    IoBuffer piece(g_streamSizes.piece);
    const bool combined = !keys;
    bool ended = false;
    std::uint64_t begin = 0;  // where the ciphertext starts in the input
    std::string_view rest;    // bytes read beyond the front of the line, not yet decoded
    if (combined) {
        LineFrontReader front;
        std::uint64_t offset = 0;
        while (!front.Settled()) {
            const std::size_t got = in.Read(piece.Data(), piece.Size());
            if (got == 0) {
                front.End();
                ended = true;
                break;
            }
            const std::size_t taken = front.Take(std::string_view(piece.Data(), got));
            rest = std::string_view(piece.Data() + taken, got - taken);
            offset += got;
            begin = offset - rest.size();
        }
        if (front.KeysRead() < 2) {
            throw UnreadableKeys();
        }
        keys = KeyNumbers{front.KeyOne(), front.KeyTwo()};
        if (!front.TokenStarted()) {
            return;  // two key numbers and no token: the plaintext is empty
        }
    }

    // Output that cannot start over, from a file: reading the file twice costs less than holding
    // its plaintext.
    if (const std::optional<std::uint64_t> size = in.RereadableSize();
        !out.CanStartOver() && !reading.Converts() && size && *size > begin) {
        DecryptTwice(*keys, combined, in, begin, *size, piece, out, err);
        return;
    }
    DecryptOnce(*keys, combined, rest, ended ? nullptr : &in, piece, reading, out, err, files);
}

}  // namespace

void RunDecrypt(const Command& command, Input& in, Output& out, Output& err, Files& files) {
    const PlainReading reading{command.encoding, command.detectEncoding, command.verbose};
    if (!command.text) {
        DecryptInput(command.keys, reading, in, out, err, files);
        return;
    }
    std::optional<KeyNumbers> keys = command.keys;
    std::string_view ciphertext = *command.text;
    if (!keys) {
        const CombinedLineView line = ParseCombinedLineView(ciphertext);
        if (line.fieldsRead < 2) {
            throw UnreadableKeys();
        }
        keys = line.Keys();
        ciphertext = line.ciphertext;
    }
    IoBuffer piece(g_streamSizes.piece);
    DecryptOnce(*keys, false, ciphertext, nullptr, piece, reading, out, err, files);
}

}  // namespace kalvex::cli
