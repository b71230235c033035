// SPDX-License-Identifier: MIT
// The encoding the window writes plaintexts in and reads decoded bytes in, and the window's
// words for it. "自动" (no choice) writes UTF-8, exactly as typed; it reads decoded bytes in the
// encoding codepage::ReadDetected finds, the user's language weighing in.
#pragma once

#include <QString>
#include <optional>
#include <string_view>

#include "codepage/encoding.h"

namespace kalvex {

// Empty for "自动".
using EncodingChoice = std::optional<codepage::Encoding>;

// The encoding that plaintexts are written in under a choice.
codepage::Encoding WrittenEncoding(const EncodingChoice& choice);

// The code page of the user's language, as a Windows system set to that language would use:
// codepage::ReaderEncoding(), the one kalvex-cli favours too (not QLocale::system(), which
// follows LC_MESSAGES).
codepage::Encoding SystemLocaleEncoding();

// How decoded bytes were read.
struct TextReading {
    codepage::Encoding encoding;
    // No encoding tried took the bytes: they were read as UTF-8, with U+FFFD for each bad
    // sequence.
    bool damaged = false;
    friend bool operator==(const TextReading&, const TextReading&) = default;
};

struct DecodedText {
    QString text;
    TextReading reading;
};

// Decoded bytes as text, up to the first zero byte: in the chosen encoding if it reads them
// whole, otherwise in the one the detector finds for a reader whose code page is
// `localeEncoding`; as damaged UTF-8 when none reads them.
DecodedText ReadDecodedText(std::string_view bytes, const EncodingChoice& choice,
                            const codepage::Encoding& localeEncoding);

// "已按 GBK 读取": for the decoded field's accessible description.
QString DescribeReading(const TextReading& reading);

// The label of an entry of the encoding menu: the encoding's name, or "自动" for no choice. The
// entry in force tells how the last decode read its bytes, unless that was simply its own
// encoding: "自动（已按 GBK 读取）".
QString ChoiceLabel(const EncodingChoice& entry, const EncodingChoice& inForce,
                    const std::optional<TextReading>& lastReading);

// The tooltip over `character` (one character, a pair of surrogates or one alone), marked as
// lost under `encoding`: what it turns into, "¥ 会变成 \", and why; and the question the encrypt
// button asks before it copies a line that lost `count` characters.
QString LostCharacterToolTip(const QString& character, const codepage::Encoding& encoding);
QString LostCharactersQuestion(const codepage::Encoding& encoding, qsizetype count);

}  // namespace kalvex
