#pragma once
// Turns one notification banner of the notification-centre process into a captured
// notification: app name and identifier from the banner's description, title, time label and
// body from its static texts, and the delivery time from the time label. Runs on scan threads:
// everything here is free of shared state.

#include "platform/Accessibility.h"
#include "store/CapturedNotification.h"

#include <QDateTime>
#include <QStringList>
#include <QTimeZone>
#include <optional>

namespace bc {

class BannerParser {
public:
    // The banner's record; nullopt when it holds no non-empty static text. Clock times in its
    // time label are read in `zone` (the local zone when not given).
    static std::optional<CapturedNotification> parseBanner(const AXUIElement& banner, const QDateTime& now);
    static std::optional<CapturedNotification> parseBanner(const AXUIElement& banner, const QDateTime& now,
        const QTimeZone& zone);
    // The same with the texts already read: the banner's description and its static texts.
    static std::optional<CapturedNotification> parseTexts(const QString& description, const QStringList& texts,
        const QDateTime& now, const QTimeZone& zone = QTimeZone::systemTimeZone());

    // The delivery time a time label ("5m ago", "Just now", "14:05") stands for, seen at `now`;
    // clock times are read in `zone` and belong to the day before when later than now.
    static QDateTime timestampFromLabel(const QString& label, const QDateTime& now,
        const QTimeZone& zone = QTimeZone::systemTimeZone());

    // The display name: the description up to its first ", ".
    static QString appNameFromDescription(const QString& description);
    // The identifier made from a display name: lower case, every space a full stop.
    static QString bundleIdFromAppName(const QString& appName);

    // Whether a whole text is a time label.
    static bool isTimeLabel(const QString& text);
    // The body made of the lines after the title: time labels left out, times inside a line cut
    // out together with the white space around them (a line that is only a day phrase with a
    // time stays), each line trimmed, empty lines dropped, the rest joined with single spaces.
    static QString bodyFromLines(const QStringList& lines);
};

} // namespace bc
