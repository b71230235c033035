// SPDX-License-Identifier: MIT
// An invalid byte anywhere in a ciphertext discards everything decoded before it, so no byte of
// plaintext is final until the ciphertext has ended. Two ways keep memory bounded all the same:
//
// - A regular file can be read twice. A second thread looks for the last invalid byte from the
//   end backward (a vector scan, far cheaper than decoding) while this one decodes from the start
//   and holds the plaintext in memory; once that hold is full, this thread scans too, upward,
//   until the two meet. Then everything is known: the plaintext held is final (or, if the last
//   invalid byte lies further on, void; the decoder then runs up to it for its state alone), and
//   from there on the plaintext is written as it is decoded, while the second thread brings in
//   the pages the decoder reads next. Where the file can be mapped, both passes look at it in
//   place, a few MiB at a time (InputWindow), rather than copy it out with read(); the copies
//   cost more than the decoding did. Otherwise it is read.
// - Anything else (a pipe, a terminal, a text argument) is read once, and the plaintext is held:
//   in memory while it is small, beyond that in an unnamed scratch file (HeldOutput), emptied at
//   each invalid byte and copied out at the end.
//
// A regular file whose plaintext fits in the memory allowance is read once, like a pipe. So is
// any input when the output is a new file (--out): the file itself is emptied at each invalid
// byte, and only renamed into place at the end. And so is any input whose plaintext is text in a
// code page (--encoding): bytes not valid in it, anywhere, stop the command with nothing written;
// a code page to be detected (--encoding auto) is only known once all of the plaintext is.
#include "cli/decrypt.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "backward_scan.h"
#include "cipher/base64_fast.h"
#include "cipher/cipher.h"
#include "cli/stream_decrypt.h"
#include "decoding_sink.h"
#include "held_output.h"
#include "line_front.h"
#include "piece_reader.h"
#include "read_ahead.h"
#include "reader_encoding.h"

namespace kalvex::cli {

namespace {

// A note or a warning only: losing it must not stop the plaintext from being written.
void WriteNote(Output& err, std::string_view note) {
    try {
        err.Write(note);
    } catch (const IoError&) {
    }
}

void WarnInvalidBytes(Output& err) {
    WriteNote(err,
              "kalvex-cli: warning: the ciphertext holds bytes outside Base64; everything "
              "decoded before the last of them is dropped\n");
}

UsageError UnreadableKeys() {
    return UsageError("cannot read the key numbers of the combined line");
}

// The plaintext of a single pass over the ciphertext: written straight into an output that can
// start over (a new file), held back until the end for any other.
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
            m_detecting.emplace(ReaderEncoding(), m_plain, files);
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
            WriteNote(err, "kalvex-cli: read as " + std::string(read->name) + "\n");
        }
        m_plain.Finish(sawInvalid, err);
    }

  private:
    PlainReading m_reading;
    OnePassSink m_plain;
    std::optional<DecodingSink> m_decoding;
    std::optional<DetectingSink> m_detecting;
};

// Plaintext held until the scan of the file has met the decoder, written at once after that.
class MeetingSink : public PlaintextSink {
  public:
    MeetingSink(HeldOutput& held, Output& out) : m_held(held), m_out(out) {}

    void Append(std::string_view plain) override {
        if (m_final) {
            m_out.Write(plain);
        } else {
            m_held.Write(plain);
        }
    }
    void Restart() override {
        // Once the scan has met the decoder no invalid byte can come: the file was changed.
        if (m_final) {
            throw InputChanged();
        }
        m_held.Clear();
    }
    // Writes what is held; everything after it goes straight out.
    void Release() {
        m_held.ReleaseTo(m_out);
        m_held.Free();
        m_final = true;
    }

  private:
    HeldOutput& m_held;
    Output& m_out;
    bool m_final = false;
};

// What the scan finds from `pos` (where the decoder is) to `stop`. Rather than wait for it, this
// thread looks at the bytes from `pos` upward until the two meet; the part it has looked at is
// then in the cache when it is decoded.
BackwardScan::Result MeetScan(BackwardScan& scan, PieceReader& reader, std::uint64_t pos,
                              std::uint64_t stop, bool combined, std::size_t piece) {
    const SimdLevel level = BestSimdLevel();
    std::uint64_t ahead = pos;
    std::optional<std::uint64_t> lastInvalid;  // the last invalid byte in [pos, ahead)
    std::optional<std::uint64_t> space;        // a combined line's token end in [pos, ahead)
    while (!space && ahead < stop && !scan.Done()) {
        std::string_view text = reader.At(
            ahead, static_cast<std::size_t>(std::min<std::uint64_t>(piece, stop - ahead)));
        const std::uint64_t from = ahead;
        ahead += text.size();
        scan.DecodedTo(ahead);  // the scan need not come below this
        if (combined) {
            if (const std::size_t at = TokenEnd(text); at < text.size()) {
                space = from + at;
                text = text.substr(0, at);
            }
        }
        if (const std::size_t at = LastInvalidBase64ByteAt(level, text);
            at != std::string_view::npos) {
            lastInvalid = from + at;
        }
    }
    BackwardScan::Result found = scan.Wait();
    if (space) {
        // The token ends below anything the scan saw from above.
        found.tokenEnd = *space;
        found.lastInvalid = lastInvalid;
    } else if (!found.lastInvalid) {
        found.lastInvalid = lastInvalid;
    }
    return found;
}

// A ciphertext that starts at `begin` in a rereadable input and ends at `end`, or for a combined
// line at the first white space before that.
void DecryptRereadable(const KeyPair& keys, bool combined, Input& in, std::uint64_t begin,
                       std::uint64_t end, Output& out, Output& err, Files& files) {
    const StreamSizes sizes = g_streamSizes;
    PieceReader reader(in, sizes.piece, sizes.window, false);
    HeldOutput held(files, sizes.heldInMemory);
    MeetingSink sink(held, out);
    StreamDecrypter decrypter(keys.keyOne, keys.keyTwo, sink, sizes.piece);
    BackwardScan scan(in, begin, end, combined, sizes);
    scan.Start(sizes.scanOnThread);

    std::uint64_t pos = begin;
    std::uint64_t stop = end;
    // Up to a piece of the input from `pos`, not reaching `until`.
    std::optional<ReadAhead> ahead;  // once the two have met
    const auto readAt = [&](std::uint64_t until) {
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(sizes.piece, until - pos));
        return ahead ? ahead->From(pos, n) : reader.At(pos, n);
    };
    bool met = false;
    while (pos < stop) {
        scan.DecodedTo(pos);
        // The plaintext held must stay in memory: rather than let it grow, wait for the scan.
        if (!met &&
            (scan.Done() || decrypter.Produced() + PlainBound(sizes.piece) > sizes.heldInMemory)) {
            const BackwardScan::Result found =
                MeetScan(scan, reader, pos, stop, combined, sizes.piece);
            stop = std::min(stop, found.tokenEnd);
            if (found.lastInvalid && *found.lastInvalid >= pos) {
                while (pos <= *found.lastInvalid) {
                    const std::string_view text = readAt(*found.lastInvalid + 1);
                    decrypter.Skip(text);
                    pos += text.size();
                }
            }
            if (decrypter.SawInvalid()) {
                WarnInvalidBytes(err);
            }
            sink.Release();
            met = true;
            // The scan's thread is free now: it maps what the decoder reads next.
            if (sizes.scanOnThread && ahead.emplace(in, pos, stop, sizes.window).Start()) {
                reader.Close();
            } else {
                ahead.reset();
            }
            continue;
        }
        std::string_view text = readAt(stop);
        if (combined) {
            if (const std::size_t tokenEnd = TokenEnd(text); tokenEnd < text.size()) {
                text = text.substr(0, tokenEnd);
                stop = pos + tokenEnd;
            }
        }
        decrypter.Feed(text);
        pos += text.size();
    }
    // A file cut short within the page it now ends in is seen with zeros there, not a fault.
    if (const std::optional<std::uint64_t> size = in.RereadableSize(); !size || *size < end) {
        throw InputChanged();
    }
    if (!met) {
        // The decoder read the whole ciphertext before the scan came down to it.
        if (decrypter.SawInvalid()) {
            WarnInvalidBytes(err);
        }
        sink.Release();
    }
}

// The ciphertext from `in` (after a combined line's key numbers, when `keys` is absent).
void DecryptInput(std::optional<KeyPair> keys, const PlainReading& reading, Input& in, Output& out,
                  Output& err, Files& files) {
    const StreamSizes sizes = g_streamSizes;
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

    // A new file as the output takes the plaintext as it comes: it can start over. Text in a
    // code page may turn out not to be valid in it at the very end, so none of it is final
    // before then.
    if (const std::optional<std::uint64_t> size = in.RereadableSize();
        !out.CanStartOver() && !reading.Converts() && size && *size > begin &&
        PlainBound(*size - begin) > sizes.heldInMemory) {
        DecryptRereadable(*keys, combined, in, begin, *size, out, err, files);
        return;
    }

    OnePassOutput output(reading, out, files);
    StreamDecrypter decrypter(keys->keyOne, keys->keyTwo, output.Sink(), sizes.piece);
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
    output.Finish(decrypter.SawInvalid(), err);
}

}  // namespace

void RunDecrypt(const Command& command, Input& in, Output& out, Output& err, Files& files) {
    const PlainReading reading{command.encoding, command.detectEncoding, command.verbose};
    if (!command.text) {
        DecryptInput(command.keys, reading, in, out, err, files);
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
    OnePassOutput output(reading, out, files);
    StreamDecrypter decrypter(keys.keyOne, keys.keyTwo, output.Sink(), g_streamSizes.piece);
    decrypter.Feed(ciphertext);
    output.Finish(decrypter.SawInvalid(), err);
}

}  // namespace kalvex::cli
