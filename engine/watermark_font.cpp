#include "engine/watermark_font.h"

#include "engine/drawing.h"

#include <algorithm>
#include <fontconfig/fontconfig.h>
#include <memory>

namespace {

// Qt's font engines measure text wrongly once a line's ascent nears 16384 pixels; larger
// fonts are drawn at this size, which is taller than any picture a watermark is laid on.
constexpr int64_t kLargestPixelSize = 8192;

// A family name no configuration mentions: what fontconfig adds to it is what it adds to
// every family it has never heard of.
constexpr char kUnheardOfFamily[] = "Pixwright Unheard Of Family 3f9c41";

struct PatternDeleter
{
    void operator()(FcPattern* pattern) const noexcept { FcPatternDestroy(pattern); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;

const FcChar8* Utf8(const QByteArray& text)
{
    return reinterpret_cast<const FcChar8*>(text.constData());
}

// Family names compare as fontconfig compares them: without regard to case or blanks.
QString FamilyKey(const QString& family)
{
    QString key = family.toCaseFolded();
    key.remove(u' ');
    return key;
}

// True when an installed font carries `family` among its family names.
bool IsInstalledFamily(const QByteArray& family)
{
    const Pattern pattern(FcPatternCreate());
    if (!pattern)
        return false;
    FcPatternAddString(pattern.get(), FC_FAMILY, Utf8(family));
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* fonts = FcFontList(nullptr, pattern.get(), objects);
    const bool found = fonts && fonts->nfont > 0;
    if (fonts)
        FcFontSetDestroy(fonts);
    if (objects)
        FcObjectSetDestroy(objects);
    return found;
}

// The families fontconfig's rules put beside `family` (and `generic`, when given), with
// `family` itself taken out.
QStringList SubstitutedFamilies(const QByteArray& family, const char* generic)
{
    QStringList families;
    const Pattern pattern(FcPatternCreate());
    if (!pattern)
        return families;
    FcPatternAddString(pattern.get(), FC_FAMILY, Utf8(family));
    if (generic)
        FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(generic));
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    const QString own = FamilyKey(QString::fromUtf8(family));
    FcChar8* value = nullptr;
    for (int i = 0; FcPatternGetString(pattern.get(), FC_FAMILY, i, &value) == FcResultMatch; ++i) {
        const QString name = QString::fromUtf8(reinterpret_cast<const char*>(value));
        if (FamilyKey(name) != own)
            families.append(FamilyKey(name));
    }
    return families;
}

// True when a rule of fontconfig's configuration names `family`. A family without one
// still gets "sans-serif" from the rule for families without a generic name, exactly as a
// family whose own rule is to be drawn sans-serif ("Tahoma"). Naming a generic family in
// the request keeps that last-resort rule quiet, so the family's own rules show; two
// generics are tried, since a rule adding the one already named changes nothing.
bool HasAliasRule(const QByteArray& family)
{
    const char* const generics[] = {nullptr, "serif", "sans-serif"};
    for (const char* generic : generics) {
        if (SubstitutedFamilies(family, generic) != SubstitutedFamilies(kUnheardOfFamily, generic))
            return true;
    }
    return false;
}

// The family of the font fontconfig picks for `family`.
QString MatchedFamily(const QByteArray& family)
{
    const Pattern pattern(FcPatternCreate());
    if (!pattern)
        return {};
    FcPatternAddString(pattern.get(), FC_FAMILY, Utf8(family));
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    const Pattern match(FcFontMatch(nullptr, pattern.get(), &result));
    FcChar8* value = nullptr;
    if (!match || FcPatternGetString(match.get(), FC_FAMILY, 0, &value) != FcResultMatch)
        return {};
    return QString::fromUtf8(reinterpret_cast<const char*>(value));
}

} // namespace

QString ResolveFontFamily(const QString& family)
{
    if (family.trimmed().isEmpty() || !FcInit())
        return {};
    const QByteArray name = family.toUtf8();
    if (IsInstalledFamily(name))
        return family;
    if (!HasAliasRule(name))
        return {};
    return MatchedFamily(name);
}

int FontPixelSize(int32_t points)
{
    if (points < 1)
        return 0;
    const int64_t pixels = (static_cast<int64_t>(points) * 96 + 36) / 72;
    return static_cast<int>(std::min(pixels, kLargestPixelSize));
}

bool LoadWatermarkFont(const WatermarkSettings& watermark)
{
    ClearTextFont();
    const QString resolved = ResolveFontFamily(watermark.font);
    if (resolved.isEmpty())
        return false;
    FontRequest font;
    font.family = watermark.font;
    font.resolvedFamily = resolved;
    font.pixelSize = FontPixelSize(watermark.fontSize);
    font.bold = watermark.fontStyle == 1 || watermark.fontStyle == 3;
    font.italic = watermark.fontStyle == 2 || watermark.fontStyle == 3;
    font.underline = watermark.fontEffect == 1;
    font.strikeOut = watermark.fontEffect == 2;
    return SetTextFont(font);
}

void ReleaseWatermarkFont()
{
    ClearTextFont();
}
