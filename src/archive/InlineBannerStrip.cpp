/*
 * Holds the current banner and at most one pending hide task, tracked by its clock id, with 0
 * meaning none.
 */
#include "archive/InlineBannerStrip.h"

#include "platform/Clock.h"

namespace bc {

InlineBannerStrip::InlineBannerStrip(Clock& clock, QObject* parent) : QObject(parent), m_clock(clock) {}

InlineBannerStrip::~InlineBannerStrip()
{
    // Cancels the pending task so it cannot run against a destroyed strip.
    if (m_task)
        m_clock.cancel(m_task);
}

void InlineBannerStrip::showBanner(const InlineBanner& banner)
{
    if (m_task)
        m_clock.cancel(m_task);
    m_banner = banner;
    emit bannerChanged();
    m_task = m_clock.singleShot(kShowMs, this, [this] {
        m_task = 0;
        // After a dismiss the banner is already gone, so the expiry only clears m_task and sends
        // no signals.
        const bool had = m_banner.has_value();
        m_banner.reset();
        if (had) {
            emit bannerChanged();
            emit expired();
        }
    });
}

void InlineBannerStrip::dismiss()
{
    if (!m_banner)
        return;
    m_banner.reset();
    emit bannerChanged();
    emit dismissed();
}

} // namespace bc
