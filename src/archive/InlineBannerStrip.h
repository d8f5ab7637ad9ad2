#pragma once
// The banner the archive window shows, and its hide timer: a banner stays 4 s unless a newer
// one replaces it (and is then shown for its own 4 s) or the user dismisses it. Dismissing
// leaves the timer running; only a newer banner cancels it.

#include "archive/InlineBanner.h"

#include <QObject>
#include <optional>

namespace bc {

class Clock;

class InlineBannerStrip : public QObject {
    Q_OBJECT
public:
    static constexpr int kShowMs = 4000;

    explicit InlineBannerStrip(Clock& clock, QObject* parent = nullptr);
    ~InlineBannerStrip() override;

    const std::optional<InlineBanner>& banner() const { return m_banner; }
    bool hasTimer() const { return m_task != 0; }

    // Shows the banner now and hides it 4 s later.
    void showBanner(const InlineBanner& banner);
    // The dismiss button: hides the banner, keeps the timer.
    void dismiss();

signals:
    // Sent with how it changed, so a view can animate: dismissed (0.2 s), expired (0.3 s).
    void bannerChanged();
    void dismissed();
    void expired();

private:
    Clock& m_clock;
    std::optional<InlineBanner> m_banner;
    quint64 m_task = 0;
};

} // namespace bc
