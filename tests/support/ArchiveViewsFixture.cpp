#include "ArchiveViewsFixture.h"

#include "store/CofraStore.h"

namespace bcfixture {

using bc::CapturedNotification;

namespace {

CapturedNotification make(const QString& bundle, const QString& app, const QString& title, const QString& body,
    const QDateTime& when, bool pinned = false)
{
    CapturedNotification n;
    n.appBundleId = bundle;
    n.appName = app;
    n.title = title;
    n.body = body;
    n.timestamp = when;
    n.pinned = pinned;
    return n;
}

} // namespace

QString privateBundleId() { return QStringLiteral("org.signal.desktop"); }

QList<CapturedNotification> realisticArchive(const QDateTime& now)
{
    auto ago = [&](int minutes) { return now.addSecs(-60LL * minutes); };
    const QString mail = QStringLiteral("org.gnome.Evolution");
    const QString slack = QStringLiteral("com.slack.Slack");
    const QString cal = QStringLiteral("org.gnome.Calendar");
    const QString msgs = QStringLiteral("org.gnome.Messages");
    const QString signal = privateBundleId();
    const QString bank = QStringLiteral("ch.example.bank");
    const QString sys = QStringLiteral("org.gnome.Settings");
    QList<CapturedNotification> out {
        make(slack, "Slack", "#release-train", "Maya: The 4.2 build is green on all three platforms. Tagging in 10 minutes unless someone shouts.", ago(4)),
        make(signal, "Signal", "Jonas", "Are we still on for dinner tonight? I booked the place near the station for 19:30.", ago(9)),
        make(mail, "Mail", "Invoice INV-20931 from Hosting Co.", "Your invoice for December is ready. Amount due: CHF 48.00. Payment will be collected automatically on 20 December.", ago(26), true),
        make(cal, "Calendar", "Design review in 15 minutes", "Room 3.14 · Agenda: archive window polish, export sheet, onboarding copy", ago(41)),
        make(bank, "Bank", "Your sign-in code", "Your code is 482913. It expires in 5 minutes. Never share this code with anyone.", ago(55)),
        make(msgs, "Messages", "Mum", "Call me when you land ❤️", ago(80)),
        make(slack, "Slack", "Direct message from Priya", "Could you take a look at the crash report before standup?\nIt only happens on the second launch after a wake from sleep.\nStack trace attached in the thread.", ago(130)),
        make(signal, "Signal", "Family", "Photo", ago(190)),
        make(mail, "Mail", "Re: Flat viewing on Saturday", "Thanks for getting back to me so quickly. Saturday at 11 works well; the landlord will meet you at the main entrance. Please bring an ID and, if possible, your last three payslips.", ago(240)),
        make(sys, "Settings", "Software updates are available", "", ago(300)),
        make(cal, "Calendar", "Dentist", "Tomorrow, 08:45 – 09:30", ago(60 * 20)),
        make(slack, "Slack", "#general", "Reminder: the office is closed on Friday for the winter party 🎉", ago(60 * 22), true),
        make(mail, "Mail", "Your parcel is on its way", "Tracking number 99 1234 5678 9012. Expected delivery: Wednesday between 10:00 and 14:00.", ago(60 * 25)),
        make(msgs, "Messages", "+41 79 555 01 23", "Your table for 2 is confirmed for tonight at 19:30.", ago(60 * 27)),
        make(bank, "Bank", "Card payment", "CHF 23.40 at Migros Zürich HB", ago(60 * 30)),
        make(slack, "Slack", "Direct message from Leo", "lgtm 👍", ago(60 * 44)),
        make(signal, "Signal", "Jonas", "See you there!", ago(60 * 47)),
        make(mail, "Mail", "", "A message without a subject line arrived from noreply@example.org.", ago(60 * 50)),
        make(cal, "Calendar", "Weekly planning", "Every Monday 09:00 – 09:30", ago(60 * 70)),
        make(mail, "Mail", "Quarterly report draft", "Hi all,\n\nattached is the draft of the Q4 report. Please send comments by Thursday.\n\nSections 3 and 5 still need numbers from finance.\n\nBest,\nAnna", ago(60 * 75)),
        make(slack, "Slack", "#design", "New mock-ups for the archive window are up in Figma", ago(60 * 98)),
        make(sys, "Settings", "Battery low", "10% remaining. Connect your computer to power.", ago(60 * 120)),
        make(msgs, "Messages", "Alex", "Running 5 min late, sorry!", ago(60 * 150)),
        make(bank, "Bank", "Salary received", "CHF 6,420.00 from Brindle AG", ago(60 * 170)),
        make(mail, "Mail", "Welcome to the beta", "Thank you for joining. Here is what's new in this build: faster search, a calmer archive window and exports you can share.", ago(60 * 200)),
        make(QStringLiteral("app_id_1234"), "app_id_1234", "Sync finished", "", ago(60 * 215)),
    };
    return out;
}

void fillStore(bc::CofraStore& store, const QList<CapturedNotification>& rows)
{
    static qint64 noteId = 1000; // distinct across calls
    for (CapturedNotification n : rows) {
        n.noteId = ++noteId;
        n.pinned = false;
        store.insertSystem(n);
    }
    QSet<QString> pinnedTitles;
    for (const auto& n : rows)
        if (n.pinned)
            pinnedTitles.insert(n.title);
    for (const auto& n : store.fetch(100000))
        if (pinnedTitles.contains(n.title))
            store.togglePin(int(n.dbId));
}

QList<CapturedNotification> generatedPage(int count, const QDateTime& now, int stepSeconds)
{
    static const char* apps[][2] = { { "com.slack.Slack", "Slack" }, { "org.gnome.Evolution", "Mail" },
        { "org.gnome.Calendar", "Calendar" }, { "org.gnome.Messages", "Messages" }, { "org.signal.desktop", "Signal" },
        { "ch.example.bank", "Bank" }, { "org.gnome.Settings", "Settings" }, { "com.spotify.Client", "Spotify" },
        { "org.mozilla.firefox", "Firefox" }, { "com.github.Desktop", "GitHub" }, { "org.telegram.desktop", "Telegram" },
        { "com.zoom.Zoom", "Zoom" } };
    QList<CapturedNotification> out;
    out.reserve(count);
    for (int i = 0; i < count; ++i) {
        const auto& a = apps[i % 12];
        CapturedNotification n;
        n.dbId = i + 1;
        n.noteId = 100000 + i;
        n.appBundleId = QString::fromLatin1(a[0]);
        n.appName = QString::fromLatin1(a[1]);
        n.title = QStringLiteral("Notification %1 from %2").arg(i).arg(n.appName);
        n.body = (i % 3 == 0)
            ? QStringLiteral("A longer body that wraps over more than one line in the archive list, so the row needs its full height; item %1.").arg(i)
            : QStringLiteral("Short body %1").arg(i);
        n.timestamp = now.addSecs(-qint64(stepSeconds) * i);
        n.pinned = i % 500 == 7;
        out.append(n);
    }
    return out;
}

} // namespace bcfixture
