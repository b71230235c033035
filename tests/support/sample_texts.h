// SPDX-License-Identifier: MIT
// Long texts for the layout engine's tests and benchmarks, made the same way in both.
#pragma once

#include <QLatin1Char>
#include <QString>

// A Base64-looking line with no white space, as a ciphertext field receives it.
inline QString Base64Line(qsizetype length) {
    static const char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    QString text(length, Qt::Uninitialized);
    for (qsizetype i = 0; i < length; ++i) text[i] = QLatin1Char(kAlphabet[(i * 37 + i / 7) % 64]);
    return text;
}

// `piece` again and again until the text is at least `length` characters long.
inline QString Repeated(const QString& piece, qsizetype length) {
    QString text;
    text.reserve(length + piece.size());
    while (text.size() < length) text += piece;
    return text;
}
