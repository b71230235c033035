// SPDX-License-Identifier: MIT
#include "commands.h"

#include <optional>
#include <string>
#include <string_view>

#include "cipher/cipher.h"
#include "cipher/key_stream.h"
#include "cipher/stream_encryptor.h"
#include "cli/stream_sizes.h"
#include "codepage/conversion_error.h"
#include "codepage/stream_converter.h"
#include "held_output.h"

namespace kalvex::cli {

namespace {

// A multiple of 3, so that no piece but the last one produces Base64 padding.
constexpr std::size_t kEncryptPiece = 3 * 64 * 1024;

// Where the plaintext comes from, a piece at a time.
class PlainSource {
  public:
    virtual ~PlainSource() = default;
    // The next piece, or nothing once the plaintext has ended.
    virtual std::optional<std::string_view> Next() = 0;
};

// The TEXT argument, in one piece.
class TextSource : public PlainSource {
  public:
    explicit TextSource(std::string_view text) : m_text(text) {}
    std::optional<std::string_view> Next() override {
        if (m_given) {
            return std::nullopt;
        }
        m_given = true;
        return m_text;
    }

  private:
    std::string_view m_text;
    bool m_given = false;
};

// Standard input or --in FILE, in full pieces; a short read does not end a piece, and the input
// is not read again once it has ended (a terminal would wait for more typing).
class InputSource : public PlainSource {
  public:
    explicit InputSource(Input& in) : m_in(in), m_piece(kEncryptPiece) {}
    std::optional<std::string_view> Next() override {
        std::size_t filled = 0;
        while (!m_ended && filled < m_piece.Size()) {
            const std::size_t got = m_in.Read(m_piece.Data() + filled, m_piece.Size() - filled);
            m_ended = got == 0;
            filled += got;
        }
        if (filled == 0) {
            return std::nullopt;
        }
        return std::string_view(m_piece.Data(), filled);
    }

  private:
    Input& m_in;
    IoBuffer m_piece;
    bool m_ended = false;
};

// UTF-8 text from another source, as the bytes of a code page. Throws DataError for a character
// the code page cannot hold.
class EncodingSource : public PlainSource {
  public:
    EncodingSource(PlainSource& text, const codepage::Encoding& encoding)
        : m_text(text), m_encoding(encoding), m_encoder(encoding) {}
    std::optional<std::string_view> Next() override {
        if (m_finished) {
            return std::nullopt;
        }
        m_bytes.clear();
        const std::optional<std::string_view> text = m_text.Next();
        const bool converted = text ? m_encoder.Feed(*text, m_bytes) : m_encoder.Finish(m_bytes);
        if (!converted) {
            throw DataError(codepage::DescribeError(*m_encoder.Error(), m_encoding));
        }
        m_finished = !text;
        return std::string_view(m_bytes);
    }

  private:
    PlainSource& m_text;
    codepage::Encoding m_encoding;
    codepage::Encoder m_encoder;
    std::string m_bytes;
    bool m_finished = false;
};

// The combined line of the plaintext `source` gives, written as it is made.
void Encrypt(const KeyNumbers& keys, PlainSource& source, Output& out) {
    StreamEncryptor encryptor(keys);
    // Reused for every piece: fresh memory each time costs more than the encoding.
    IoBuffer encoded(StreamEncryptor::Room(kEncryptPiece));
    // Read before writing anything, so that an unreadable input leaves the output empty.
    std::optional<std::string_view> piece = source.Next();
    out.Write(FormatCombinedLine(keys.keyOne, keys.keyTwo, {}));
    for (; piece; piece = source.Next()) {
        for (std::size_t pos = 0; pos < piece->size(); pos += kEncryptPiece) {
            const std::size_t length =
                encryptor.Feed(piece->substr(pos, kEncryptPiece), encoded.Data());
            out.Write(std::string_view(encoded.Data(), length));
        }
    }
    out.Write(std::string_view(encoded.Data(), encryptor.Finish(encoded.Data())));
    out.Write("\n");
}

}  // namespace

void RunEncrypt(const Command& command, Input& in, Output& out, Files& files) {
    const KeyNumbers keys = command.keys ? *command.keys : DrawFreshKeys();
    TextSource text(command.text.value_or(std::string_view()));
    InputSource input(in);
    PlainSource& plain = command.text ? static_cast<PlainSource&>(text) : input;
    if (!command.encoding) {
        Encrypt(keys, plain, out);
        return;
    }
    // A character the code page cannot hold may come at the very end, so nothing is final
    // before then: the line is held back (in memory, then in a scratch file) unless the output
    // can start over (a new file, renamed into place only when the command succeeds; a file
    // written at its end, cut back when it fails).
    EncodingSource converted(plain, *command.encoding);
    HeldOutput held(files, g_streamSizes.heldInMemory);
    Output& line = out.CanStartOver() ? out : held;
    Encrypt(keys, converted, line);
    if (&line == &held) {
        held.ReleaseTo(out);
    }
}

void RunKeyStream(const Command& command, Output& out) {
    out.Write(MakeKeyStream(command.keys->keyOne, command.keys->keyTwo));
    out.Write("\n");
}

}  // namespace kalvex::cli
