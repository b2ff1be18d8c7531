#pragma once

// The reference both the core's and the command-line program's tests check
// against: Unicode's own data, not ours.

#include <QFile>
#include <QString>

#include <vector>

#include "translate.h"

// Every code point but the surrogates, each with what translation must make of
// it: UnicodeData.txt's simple lower-case mapping (field 13), then the table.
struct Reference
{
    std::vector<char32_t> codePoints;
    std::vector<char32_t> expected;
    QString error; // why the data could not be read
};

inline Reference readReference(std::string_view table)
{
    Reference reference;
    QFile data(QStringLiteral(UNICODE_DATA));
    if (!data.open(QIODevice::ReadOnly)) {
        reference.error = QStringLiteral("cannot read %1").arg(data.fileName());
        return reference;
    }
    std::vector<char32_t> lower(0x110000);
    for (char32_t c = 0; c < lower.size(); ++c)
        lower[c] = c;
    int mappings = 0;
    while (!data.atEnd()) {
        const QList<QByteArray> fields = data.readLine().split(';');
        if (fields.size() < 14) {
            reference.error = QStringLiteral("malformed line in %1").arg(data.fileName());
            return reference;
        }
        if (!fields[13].isEmpty()) {
            lower[fields[0].toUInt(nullptr, 16)] = fields[13].toUInt(nullptr, 16);
            ++mappings;
        }
    }
    if (mappings < 1000)
        reference.error = QStringLiteral("only %1 lower-case mappings in %2").arg(mappings).arg(data.fileName());

    for (char32_t c = 0; c < lower.size(); ++c) {
        if (c >= 0xD800 && c <= 0xDFFF)
            continue; // not characters; lone surrogates have their own cases
        char32_t translated = lower[c];
        if (translated >= U'a' && translated <= U'z')
            translated = char32_t(table[translated - U'a']);
        reference.codePoints.push_back(c);
        reference.expected.push_back(translated);
    }
    return reference;
}

inline QString fromCodePoints(const std::vector<char32_t> &codePoints)
{
    return QString::fromUcs4(codePoints.data(), qsizetype(codePoints.size()));
}
