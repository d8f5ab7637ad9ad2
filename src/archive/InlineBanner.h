#pragma once
// The notice shown in a thin strip at the top of the archive window after opening a
// notification's app: the app was opened at the notification, or it is not installed here.

#include "store/CapturedNotification.h"

#include <QColor>
#include <QPalette>
#include <QString>

namespace bc {

struct InlineBanner {
    enum class Style { info, warning };

    QString icon;     // symbol name
    Style style = Style::info;
    QString title;    // localised and formatted
    QString subtitle;

    bool operator==(const InlineBanner&) const = default;

    static InlineBanner deepLinkOpened(const QString& appName);
    // Identifiers starting with "app_id_" (case counts) name an app the capture could not resolve.
    static InlineBanner notInstalled(const CapturedNotification& n);

    // Tint of a style (orange, or the palette's accent) and its background opacity.
    static QColor tint(Style style, const QPalette& palette);
    static double backgroundOpacity(Style style) { return style == Style::warning ? 0.09 : 0.07; }
};

} // namespace bc
