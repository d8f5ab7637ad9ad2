/*
 * Builds the two banner kinds with localised, formatted text, passing app names and identifiers
 * through outsideText to a single line of limited length, and picks each style's tint.
 */
#include "archive/InlineBanner.h"

#include "platform/L10n.h"
#include "ui/OutsideText.h"

namespace bc {

InlineBanner InlineBanner::deepLinkOpened(const QString& appName)
{
    return { QStringLiteral("arrow.up.forward.app"), Style::info,
        L10n::format(QStringLiteral("banner.deepLink.title"), ui::outsideText(appName, ui::Lines::single, ui::kNameChars)),
        L10n::text(QStringLiteral("banner.deepLink.subtitle")) };
}

InlineBanner InlineBanner::notInstalled(const CapturedNotification& n)
{
    // An unresolved identifier gets the question-mark variant, which names the raw identifier in
    // its subtitle; otherwise the app name fills both title and subtitle.
    if (n.appBundleId.startsWith(QLatin1String("app_id_"), Qt::CaseSensitive))
        return { QStringLiteral("questionmark.app"), Style::warning, L10n::text(QStringLiteral("banner.notInstalled.unknownTitle")),
            L10n::format(QStringLiteral("banner.notInstalled.unknownSubtitle"),
                ui::outsideText(n.appBundleId, ui::Lines::single, ui::kNameChars)) };
    const QString name = ui::outsideText(n.appName, ui::Lines::single, ui::kNameChars);
    return { QStringLiteral("iphone"), Style::warning, L10n::format(QStringLiteral("banner.notInstalled.title"), name),
        L10n::format(QStringLiteral("banner.notInstalled.subtitle"), name) };
}

QColor InlineBanner::tint(Style style, const QPalette& palette)
{
    // Warning is a fixed orange whatever the palette; info follows the palette's Highlight colour.
    if (style == Style::warning)
        return QColor(255, 149, 0);
    return palette.color(QPalette::Highlight);
}

} // namespace bc
