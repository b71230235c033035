// SPDX-License-Identifier: MIT
#include "app/window_encoding.h"

#include <QList>
#include <QStringDecoder>
#include <cstring>
#include <optional>

#include "codepage/detect.h"
#include "codepage/reader_locale.h"
#include "codepage/round_trip.h"
#include "codepage/text_conversion.h"

namespace kalvex {
namespace {

// Turns decoded bytes into text for display and words the Chinese notes about the encoding used.
// An empty EncodingChoice means automatic: writing then uses UTF-8, while reading is left to
// detection. The TextReading that ReadDecodedText returns records which encoding was used and
// whether the text is damaged, and DescribeReading and ChoiceLabel put that into words. The last
// two functions tell the user about characters that the encoding cannot carry unchanged.
QString Name(const codepage::Encoding& encoding) {
    return QString::fromLatin1(encoding.name.data(), qsizetype(encoding.name.size()));
}

// UTF-8 as text; bad sequences become U+FFFD. A byte order mark at the start is part of the
// text that was encrypted: it is kept.
QString FromUtf8(std::string_view bytes) {
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
}

}  // namespace

codepage::Encoding WrittenEncoding(const EncodingChoice& choice) {
    return choice ? *choice : codepage::Utf8Encoding();
}

codepage::Encoding SystemLocaleEncoding() { return codepage::ReaderEncoding(); }

DecodedText ReadDecodedText(std::string_view bytes, const EncodingChoice& choice,
                            const codepage::Encoding& localeEncoding) {
    // The text ends at the first NUL byte: "ab\0cd" is read as "ab". The size bound keeps the scan
    // inside the view, which need not end in NUL.
    bytes = bytes.substr(0, ::strnlen(bytes.data(), bytes.size()));
    if (choice) {
        codepage::DecodeResult decoded = codepage::Decode(bytes, *choice);
        // A decoding error is not reported here but falls through to detection, so the returned
        // reading may name another encoding than the choice.
        if (!decoded.error) return {FromUtf8(decoded.text), {*choice}};
    }
    if (std::optional<codepage::DetectedText> read = codepage::ReadDetected(bytes, localeEncoding))
        return {FromUtf8(read->text), {read->encoding}};
    // Last resort when detection gives nothing: read as UTF-8 with replacement characters and mark
    // the reading as damaged.
    return {FromUtf8(bytes), {codepage::Utf8Encoding(), true}};
}

QString DescribeReading(const TextReading& reading) {
    if (reading.damaged) {
        return QStringLiteral("已按 %1 读取，无法识别的字节显示为 \uFFFD")
            .arg(Name(reading.encoding));
    }
    return QStringLiteral("已按 %1 读取").arg(Name(reading.encoding));
}

QString ChoiceLabel(const EncodingChoice& entry, const EncodingChoice& inForce,
                    const std::optional<TextReading>& lastReading) {
    const QString name = entry ? Name(*entry) : QStringLiteral("自动");
    // Only the entry in force says how the last text was read; the others stay plain names.
    if (entry != inForce || !lastReading) return name;
    // A reading that went as chosen adds nothing to the name. The automatic entry gets the detail
    // whenever there is a reading, since its name does not tell the encoding.
    if (entry && !lastReading->damaged && lastReading->encoding == *entry) return name;
    return QStringLiteral("%1（%2）").arg(name, DescribeReading(*lastReading));
}

namespace {

// A character as a tooltip shows it: itself where it can be seen, else its number (a tag
// character, a control, a surrogate alone).
QString Shown(const QString& text) {
    const char32_t c = text.size() == 2 && text[0].isHighSurrogate() && text[1].isLowSurrogate()
                           ? QChar::surrogateToUcs4(text[0], text[1])
                           : (text.isEmpty() ? 0 : text[0].unicode());
    if (QChar::isPrint(c) && !QChar::isSurrogate(c)) return text;
    // The width of 4 pads small numbers, so a tab gives U+0009, while U+E0001 keeps its five
    // digits. arg() writes hexadecimal digits in lower case, hence toUpper().
    return QStringLiteral("U+%1").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
}

}  // namespace

QString LostCharacterToolTip(const QString& character, const codepage::Encoding& encoding) {
    const QString name = Name(encoding);
    const QList<uint> ucs4 = character.toUcs4();
    const codepage::RoundTrip trip = ucs4.size() == 1 && !QChar::isSurrogate(ucs4.front())
                                         ? codepage::RoundTripOf(char32_t(ucs4.front()), encoding)
                                         : codepage::RoundTrip{};
    const QString shown = Shown(character);
    // A lost character is worded by what is read back: nothing means it is dropped, otherwise
    // another character takes its place. Any other fate gets the “?” wording at the end.
    if (trip.fate == codepage::Fate::kLost && trip.readBack.empty())
        return QStringLiteral("%1 会被丢掉\n%2 编码写不出这个字符，加密时略去。").arg(shown, name);
    if (trip.fate == codepage::Fate::kLost) {
        return QStringLiteral("%1 会变成 %2\n%3 编码把它写成另一个字符，解密后读回来不是原样。")
            .arg(shown, Shown(QString::fromStdString(trip.readBack)), name);
    }
    return QStringLiteral("%1 会变成 ?\n%2 编码无法表示这个字符，加密时以“?”代替。")
        .arg(shown, name);
}

QString LostCharactersQuestion(const codepage::Encoding& encoding, qsizetype count) {
    return QStringLiteral(
               "明文中有 %1 个字符无法用 %2 编码原样写出，整合结果里会变成“?”或别的字符"
               "（鼠标停在波浪线上可以看到每个会变成什么）。\n"
               "仍要复制到剪贴板吗？")
        .arg(count)
        .arg(Name(encoding));
}

}  // namespace kalvex
