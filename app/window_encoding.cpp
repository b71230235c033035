// SPDX-License-Identifier: MIT
#include "app/window_encoding.h"

#include <QLocale>
#include <QStringDecoder>
#include <cstring>
#include <optional>

#include "codepage/detect.h"
#include "codepage/text_conversion.h"

namespace kalvex {
namespace {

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

codepage::Encoding SystemLocaleEncoding() {
    return codepage::EncodingForLocale(QLocale::system().name().toStdString());
}

DecodedText ReadDecodedText(std::string_view bytes, const EncodingChoice& choice,
                            const codepage::Encoding& localeEncoding) {
    bytes = bytes.substr(0, ::strnlen(bytes.data(), bytes.size()));
    if (choice) {
        codepage::DecodeResult decoded = codepage::Decode(bytes, *choice);
        if (!decoded.error) return {FromUtf8(decoded.text), {*choice}};
    }
    if (std::optional<codepage::DetectedText> read = codepage::ReadDetected(bytes, localeEncoding))
        return {FromUtf8(read->text), {read->encoding}};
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
    if (entry != inForce || !lastReading) return name;
    if (entry && !lastReading->damaged && lastReading->encoding == *entry) return name;
    return QStringLiteral("%1（%2）").arg(name, DescribeReading(*lastReading));
}

QString LostCharacterToolTip(const codepage::Encoding& encoding) {
    return QStringLiteral("%1 编码无法表示这个字符，加密时以“?”代替。").arg(Name(encoding));
}

QString LostCharactersQuestion(const codepage::Encoding& encoding, qsizetype count) {
    return QStringLiteral(
               "明文中有 %1 个字符无法用 %2 编码表示，整合结果里以“?”代替。\n"
               "仍要复制到剪贴板吗？")
        .arg(count)
        .arg(Name(encoding));
}

}  // namespace kalvex
