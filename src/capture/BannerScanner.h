#pragma once
// Walks the windows of the notification-centre process and finds its notification banners:
// group elements with a description and at least one static-text child. Runs on scan threads.

#include "platform/Accessibility.h"
#include "store/CapturedNotification.h"

#include <QDateTime>
#include <QList>
#include <atomic>
#include <functional>

namespace bc {

class BannerScanner {
public:
    // Levels the walk descends below (and including) each window: depths 0 to 11.
    static constexpr int axMaxDepth = 12;
    // Every request to the process gives up after this many seconds.
    static constexpr double messagingTimeout = 2.0;

    using Deliver = std::function<void(const CapturedNotification&)>;

    // Reads every banner of the process's windows and hands each parsed banner to `deliver`, in
    // tree order. Stops before the next window or banner once `cancelled` is set; `now` is the
    // moment the banners' time labels are read against.
    static void scanNotificationCenter(Accessibility& accessibility, qint32 pid, const std::atomic<bool>& cancelled,
        const QDateTime& now, const Deliver& deliver);

    // The banners at or below `element`, in tree order; a banner's own subtree is not searched.
    static QList<AXElement> collectBanners(const AXElement& element, int depth);
};

} // namespace bc
