#include "engine/output_naming.h"

#include "core/path_parts.h"
#include "engine/output_depth.h"

#include <algorithm>
#include <string_view>

namespace {

// The input's base name: the text after the last slash or backslash, without its
// last dot and what follows ("a.b.nef" gives "a.b", "x." gives "x").
QString BaseName(const NamingValues& values)
{
    return BaseNamePart(values.inputPath);
}

// The first character (a whole surrogate pair when it is one) in upper case, the rest in lower case.
QString TitleCase(const QString& text)
{
    if (text.isEmpty())
        return text;
    const qsizetype head = text.size() >= 2 && text[0].isHighSurrogate() && text[1].isLowSurrogate() ? 2 : 1;
    return text.left(head).toUpper() + text.mid(head).toLower();
}

// Zero-padded on the left to `width` characters; an invalid date or time (negative
// parts) reads as zeros.
QString Padded(int64_t number, int width)
{
    return QString::number(std::max<int64_t>(number, 0)).rightJustified(width, u'0');
}

// At least five characters, zero-padded on the left. A longer number keeps all its
// digits: cutting it to five would give file 100000 the name of file 10000 and
// overwrite that output.
QString FiveDigits(int32_t number)
{
    return QString::number(number).rightJustified(5, u'0');
}

struct NamingToken
{
    QStringView token;
    QString (*value)(const NamingValues&);
    std::string_view meaning; // for the manual page
};

// The tokens in the order they are expanded. A value is inserted before later tokens
// are looked for, so token-like text inside it is expanded by a later row
// ("a%n%" as a base name becomes "a00001"), never by an earlier one.
// clang-format off
constexpr NamingToken kNamingTokens[] = {
    // token            value                                                                meaning
    { u"%filename%",    [](const NamingValues& v) { return BaseName(v); },                    "the input's name without its extension" },
    { u"%filename[u]%", [](const NamingValues& v) { return BaseName(v).toUpper(); },          "the same in upper case" },
    { u"%filename[l]%", [](const NamingValues& v) { return BaseName(v).toLower(); },          "the same in lower case" },
    { u"%filename[t]%", [](const NamingValues& v) { return TitleCase(BaseName(v)); },         "the same, first letter in upper case, the rest in lower case" },
    { u"%ext%",         [](const NamingValues& v) { return v.outputExtension; },              "the output extension" },
    { u"%ext[u]%",      [](const NamingValues& v) { return v.outputExtension.toUpper(); },    "the output extension in upper case" },
    { u"%ext[t]%",      [](const NamingValues& v) { return TitleCase(v.outputExtension); },   "the output extension, first letter in upper case" },
    { u"%yyyy%",        [](const NamingValues& v) { return Padded(v.localNow.date().year(), 4); },   "the year of the conversion" },
    { u"%mm%",          [](const NamingValues& v) { return Padded(v.localNow.date().month(), 2); },  "its month, two digits" },
    { u"%dd%",          [](const NamingValues& v) { return Padded(v.localNow.date().day(), 2); },    "its day, two digits" },
    { u"%hh%",          [](const NamingValues& v) { return Padded(v.localNow.time().hour(), 2); },   "its hour, two digits" },
    { u"%ii%",          [](const NamingValues& v) { return Padded(v.localNow.time().minute(), 2); }, "its minute, two digits" },
    { u"%ss%",          [](const NamingValues& v) { return Padded(v.localNow.time().second(), 2); }, "its second, two digits" },
    { u"%bpp%",         [](const NamingValues& v) { return QString::number(v.outputBpp); },   "the bits per pixel written" },
    { u"%width%",       [](const NamingValues& v) { return QString::number(v.finalWidth); },  "the output's width in pixels" },
    { u"%height%",      [](const NamingValues& v) { return QString::number(v.finalHeight); }, "the output's height in pixels" },
    { u"%rnd%",         [](const NamingValues& v) { return FiveDigits(v.randomNumber); },     "a random number of five digits" },
    { u"%n%",           [](const NamingValues& v) { return FiveDigits(v.sequenceNumber); },   "the file's number in the run, five digits, from 00001" },
};
// clang-format on

QString Expand(QString text, const NamingToken& row, const NamingValues& values)
{
    const QString value = row.value(values);
    return text.replace(
        row.token.data(), row.token.size(), value.constData(), value.size(), Qt::CaseInsensitive);
}

} // namespace

NamingValues NamingValuesOf(const ConversionJob& job, const QDateTime& localNow)
{
    NamingValues values;
    values.inputPath = job.inputPath;
    values.outputExtension = job.outputExtension;
    values.outputBpp = job.autoBpp ? ChooseAutoBpp(job.outputExtension, job.sourceBpp) : job.outputBpp;
    values.finalWidth = job.finalWidth;
    values.finalHeight = job.finalHeight;
    values.randomNumber = job.randomNumber;
    values.sequenceNumber = job.sequenceNumber;
    values.localNow = localNow;
    return values;
}

QString OutputFileName(const QString& mask, const NamingValues& values)
{
    QString name = mask.toLower();
    if (name.isEmpty())
        name = QString::fromUtf16(kDefaultFilenameMask);
    for (const NamingToken& row : kNamingTokens) {
        // The mask is in lower case, but inserted values keep theirs: a value holding
        // "%N%" is not taken for "%n%".
        if (name.contains(row.token))
            name = Expand(name, row, values);
    }
    return name;
}

QString ExpandWatermarkText(const QString& text, const NamingValues& values)
{
    if (text.count(u'%') < 2)
        return text;
    // Tokens are looked for in the text as written, lower-cased once; a token that
    // only appears inside an inserted value is not expanded.
    const QString probe = text.toLower();
    QString result = text;
    for (const NamingToken& row : kNamingTokens) {
        if (probe.contains(row.token))
            result = Expand(result, row, values);
    }
    return result;
}

std::vector<NamingTokenDoc> NamingTokenDocs()
{
    std::vector<NamingTokenDoc> docs;
    for (const NamingToken& row : kNamingTokens)
        docs.push_back({row.token.toString(), QString::fromLatin1(row.meaning.data(), qsizetype(row.meaning.size()))});
    return docs;
}
