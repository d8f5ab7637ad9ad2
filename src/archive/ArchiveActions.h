#pragma once
// The archive window's operations that change the archive or the window's state: copying,
// pinning, the deletions (one row, the selection, an app, a day, everything), loading older
// rows, opening a row's app with the banner that reports it. Every archive change goes through
// the store synchronously and is followed by a reload of the page the listener publishes.

#include "archive/AppLauncher.h"
#include "store/CapturedNotification.h"

#include <QObject>

namespace bc {

class ArchiveListModel;
class Clock;
class CofraStore;
class InlineBannerStrip;
struct InlineBanner;

class ArchiveActions : public QObject {
    Q_OBJECT
public:
    // The total count is read again whenever the page's number of rows changes.
    ArchiveActions(ArchiveListModel& model, CofraStore& store, InlineBannerStrip& banner, Clock& clock,
        QObject* parent = nullptr);

    // cofraTotalCount from the store.
    void refreshTotalCount();
    // The newest loadLimit rows, pinned first, published as the page.
    void reloadPage();

    void showBanner(const InlineBanner& banner);
    // Title and body joined by a line feed, empty ones left out; nothing to copy leaves the
    // clipboard as it was.
    void copyNotification(const CapturedNotification& n);
    void copyFocusedNotification();
    void deleteNotification(const CapturedNotification& n);
    void deleteSelected();
    void deleteAllFrom(const QString& appName);
    void deleteAllFromDate(const QString& dayKey);
    void deleteAll();
    void togglePin(const CapturedNotification& n);
    void loadOlder();

    // Double click outside selection mode: focus the row and open its app.
    void handleDoubleTap(const CapturedNotification& n);
    // Opens the row's app and shows the banner for the outcome (none when the app just opened).
    AppLauncher::OpenResult openInApp(const CapturedNotification& n);

private:
    ArchiveListModel& m_model;
    CofraStore& m_store;
    InlineBannerStrip& m_banner;
    Clock& m_clock;
};

} // namespace bc
