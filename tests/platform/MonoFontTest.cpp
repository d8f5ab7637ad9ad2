// The choice of the monospaced face, from fonts described here rather than those installed.

#include "ui/MonoFont.h"

#include <QHash>
#include <gtest/gtest.h>

namespace {

// Gives the eleven-entry layout the tests expect: ten entries for the digits, then the colon's
// advance last. For example, widths(57, 30) is ten 57s followed by 30.
QList<qreal> widths(qreal digit, qreal colon)
{
    QList<qreal> out(10, digit);
    out.append(colon);
    return out;
}

} // namespace

TEST(MonoFont, EvenAdvances)
{
    struct Case {
        QList<qreal> advances;
        bool even;
    };
    // The second case counts as even although the colon is 1e-6 wider, so a tiny difference is
    // tolerated. An empty list and an all-zero list both count as not even.
    const Case cases[] = {
        { widths(60.2, 60.2), true },
        { widths(60.2, 60.2 + 1e-6), true },  // the faces' own rounding
        { widths(60.2, 27.5), false },        // a proportional colon
        { { 60, 60, 55, 60, 60, 60, 60, 60, 60, 60, 60 }, false }, // one narrower digit
        { {}, false },                        // nothing measured
        { widths(0, 0), false },
    };
    // Prints the size and the last advance, which is the colon's, so a failing case can be
    // identified.
    for (const Case& c : cases)
        EXPECT_EQ(bc::ui::evenAdvances(c.advances), c.even) << c.advances.size() << " " << (c.advances.isEmpty() ? 0 : c.advances.last());
}

TEST(MonoFont, ChoosesTheFirstFamilyWithEvenDigitsAndColon)
{
    const QList<qreal> even = widths(60, 60);
    const QList<qreal> narrowColon = widths(57, 30);
    // Only the second digit is narrower, so these advances are uneven even though the colon
    // matches most of the digits.
    const QList<qreal> unevenDigits = { 60, 52, 60, 60, 60, 60, 60, 60, 60, 60, 60 };
    struct Case {
        const char* what;
        // Built as the desktop's family, then the installed families, then those declared fixed
        // pitch. The case descriptions show that a family missing from the installed list is never
        // taken, even when it measures even.
        bc::ui::MonoFontCatalog fonts;
        QHash<QString, QList<qreal>> measured; // families not listed measure as nothing
        QString chosen;
    };
    // Search order: the desktop face first; then the known families in their own order, which is
    // why DejaVu Sans Mono wins over Liberation Mono listed ahead of it; then declared fixed-pitch
    // families by name, so Alpha comes before Zeta. If none of these is even, the desktop face is
    // returned unchanged.
    const Case cases[] = {
        { "the desktop's face when even, declared fixed pitch or not",
            { "Noto Sans Mono", { "DejaVu Sans Mono", "Noto Sans Mono" }, { "DejaVu Sans Mono" } },
            { { "Noto Sans Mono", even }, { "DejaVu Sans Mono", even } }, "Noto Sans Mono" },
        { "a proportional desktop face: the known families in their own order",
            { "DejaVu Sans", { "Liberation Mono", "DejaVu Sans", "DejaVu Sans Mono" }, {} },
            { { "DejaVu Sans", narrowColon }, { "Liberation Mono", even }, { "DejaVu Sans Mono", even } },
            "DejaVu Sans Mono" },
        { "a known family that is not installed is not taken",
            { "Inter", { "Inter", "Noto Sans Mono" }, {} },
            { { "Inter", narrowColon }, { "DejaVu Sans Mono", even }, { "Noto Sans Mono", even } }, "Noto Sans Mono" },
        { "known families measured uneven are passed over, then declared ones by name",
            { "Inter", { "Inter", "Liberation Mono", "Zeta Mono", "Alpha Mono" }, { "Zeta Mono", "Alpha Mono" } },
            { { "Inter", narrowColon }, { "Liberation Mono", unevenDigits }, { "Zeta Mono", even }, { "Alpha Mono", even } },
            "Alpha Mono" },
        { "a family that declares fixed pitch but is not",
            { "Inter", { "Inter", "Alpha Mono", "Beta Mono" }, { "Alpha Mono", "Beta Mono" } },
            { { "Inter", narrowColon }, { "Alpha Mono", unevenDigits }, { "Beta Mono", even } }, "Beta Mono" },
        { "a desktop face that cannot be measured",
            { "Ghost", { "Noto Sans Mono" }, {} }, { { "Noto Sans Mono", even } }, "Noto Sans Mono" },
        { "nothing even: the desktop's face as it is",
            { "Inter", { "Inter", "DejaVu Sans Mono", "Alpha Mono" }, { "Alpha Mono" } },
            { { "Inter", narrowColon }, { "DejaVu Sans Mono", unevenDigits }, { "Alpha Mono", narrowColon } }, "Inter" },
    };
    for (const Case& c : cases) {
        QStringList asked;
        // Each family asked about is recorded. A family absent from measured yields an empty list,
        // which evenAdvances rejects, and that is how the unmeasurable "Ghost" face is passed
        // over.
        const QString chosen = bc::ui::chooseMonoFamily(c.fonts, [&](const QString& family) {
            asked.append(family);
            return c.measured.value(family);
        });
        // On failure, lists the families that were measured, in the order they were asked.
        EXPECT_EQ(chosen, c.chosen) << c.what << "; measured: " << asked.join(u", ").toStdString();
    }
}
