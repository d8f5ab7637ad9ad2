/*
 * Supplies notification lists for the archive window tests and a way to load them into a store.
 * realisticArchive and generatedPage only build values in memory. The first is a fixed
 * hand-written mix spread over about nine days before now; the second is any number of rows
 * cycling through twelve apps. fillStore is the one that writes: it inserts each row as a new
 * system record, then pins by title the rows marked pinned in its input.
 */
#include "ArchiveViewsFixture.h"

#include "store/CofraStore.h"
#include "support/NotificationBuilder.h"

namespace bcfixture {

using bc::CapturedNotification;
using bctest::notification;

// Kept as a function so tests can compare against the same identifier that realisticArchive gives
// the app it treats as private.
QString privateBundleId() { return QStringLiteral("org.signal.desktop"); }

// Rows are listed newest first, each a whole number of minutes before now, from 4 minutes up to
// 215 hours, which is just under nine days.
QList<CapturedNotification> realisticArchive(const QDateTime& now)
{
    // Counts minutes back from now: ago(60 * 20) is twenty hours earlier.
    auto ago = [&](int minutes) { return now.addSecs(-60LL * minutes); };
    const QString mail = QStringLiteral("org.gnome.Evolution");
    const QString slack = QStringLiteral("com.slack.Slack");
    const QString cal = QStringLiteral("org.gnome.Calendar");
    const QString msgs = QStringLiteral("org.gnome.Messages");
    const QString signal = privateBundleId();
    const QString bank = QStringLiteral("ch.example.bank");
    const QString sys = QStringLiteral("org.gnome.Settings");
    // Two rows are marked pinned, some rows have no title or no body, and the last row uses its
    // bundle identifier as its name, so each of those cases appears at least once.
    QList<CapturedNotification> out {
        notification().app("Slack", slack).title("#release-train").body("Maya: The 4.2 build is green on all three platforms. Tagging in 10 minutes unless someone shouts.").at(ago(4)),
        notification().app("Signal", signal).title("Jonas").body("Are we still on for dinner tonight? I booked the place near the station for 19:30.").at(ago(9)),
        notification().app("Mail", mail).title("Invoice INV-20931 from Hosting Co.").body("Your invoice for December is ready. Amount due: CHF 48.00. Payment will be collected automatically on 20 December.").at(ago(26)).pinned(),
        notification().app("Calendar", cal).title("Design review in 15 minutes").body("Room 3.14 · Agenda: archive window polish, export sheet, onboarding copy").at(ago(41)),
        notification().app("Bank", bank).title("Your sign-in code").body("Your code is 482913. It expires in 5 minutes. Never share this code with anyone.").at(ago(55)),
        notification().app("Messages", msgs).title("Mum").body("Call me when you land ❤️").at(ago(80)),
        notification().app("Slack", slack).title("Direct message from Priya").body("Could you take a look at the crash report before standup?\nIt only happens on the second launch after a wake from sleep.\nStack trace attached in the thread.").at(ago(130)),
        notification().app("Signal", signal).title("Family").body("Photo").at(ago(190)),
        notification().app("Mail", mail).title("Re: Flat viewing on Saturday").body("Thanks for getting back to me so quickly. Saturday at 11 works well; the landlord will meet you at the main entrance. Please bring an ID and, if possible, your last three payslips.").at(ago(240)),
        notification().app("Settings", sys).title("Software updates are available").at(ago(300)),
        notification().app("Calendar", cal).title("Dentist").body("Tomorrow, 08:45 – 09:30").at(ago(60 * 20)),
        notification().app("Slack", slack).title("#general").body("Reminder: the office is closed on Friday for the winter party 🎉").at(ago(60 * 22)).pinned(),
        notification().app("Mail", mail).title("Your parcel is on its way").body("Tracking number 99 1234 5678 9012. Expected delivery: Wednesday between 10:00 and 14:00.").at(ago(60 * 25)),
        notification().app("Messages", msgs).title("+41 79 555 01 23").body("Your table for 2 is confirmed for tonight at 19:30.").at(ago(60 * 27)),
        notification().app("Bank", bank).title("Card payment").body("CHF 23.40 at Migros Zürich HB").at(ago(60 * 30)),
        notification().app("Slack", slack).title("Direct message from Leo").body("lgtm 👍").at(ago(60 * 44)),
        notification().app("Signal", signal).title("Jonas").body("See you there!").at(ago(60 * 47)),
        notification().app("Mail", mail).body("A message without a subject line arrived from noreply@example.org.").at(ago(60 * 50)),
        notification().app("Calendar", cal).title("Weekly planning").body("Every Monday 09:00 – 09:30").at(ago(60 * 70)),
        notification().app("Mail", mail).title("Quarterly report draft").body("Hi all,\n\nattached is the draft of the Q4 report. Please send comments by Thursday.\n\nSections 3 and 5 still need numbers from finance.\n\nBest,\nAnna").at(ago(60 * 75)),
        notification().app("Slack", slack).title("#design").body("New mock-ups for the archive window are up in Figma").at(ago(60 * 98)),
        notification().app("Settings", sys).title("Battery low").body("10% remaining. Connect your computer to power.").at(ago(60 * 120)),
        notification().app("Messages", msgs).title("Alex").body("Running 5 min late, sorry!").at(ago(60 * 150)),
        notification().app("Bank", bank).title("Salary received").body("CHF 6,420.00 from Brindle AG").at(ago(60 * 170)),
        notification().app("Mail", mail).title("Welcome to the beta").body("Thank you for joining. Here is what's new in this build: faster search, a calmer archive window and exports you can share.").at(ago(60 * 200)),
        notification().app("app_id_1234", QStringLiteral("app_id_1234")).title("Sync finished").at(ago(60 * 215)),
    };
    return out;
}

// Inserts every row as a fresh record, then sets pins in a second pass. Each row reaches
// insertSystem with pinned cleared and is pinned afterwards through the store's own toggle.
void fillStore(bc::CofraStore& store, const QList<CapturedNotification>& rows)
{
    // The counter is shared by every call in the process: the first row ever stored gets 1001, the
    // next 1002, so a second fill of the same store never reuses an id.
    static qint64 noteId = 1000; // distinct across calls
    // Iterates by value so the note id and the pin flag can change without touching the caller's
    // list.
    for (CapturedNotification n : rows) {
        n.noteId = ++noteId;
        n.pinned = false;
        store.insertSystem(n);
    }
    // Pinned rows are remembered by title, because the input rows don't know the dbIds the store
    // assigns.
    QSet<QString> pinnedTitles;
    for (const auto& n : rows)
        if (n.pinned)
            pinnedTitles.insert(n.title);
    // Reads back up to 100000 rows and toggles each one whose title belongs to a pinned input row.
    // Matching is by title alone, so any stored row with such a title is toggled.
    for (const auto& n : store.fetch(100000))
        if (pinnedTitles.contains(n.title))
            store.togglePin(n.dbId);
}

// Nothing is written to a store. Row i gets dbId i + 1 and note id 100000 + i, so ids are unique
// within one page.
QList<CapturedNotification> generatedPage(int count, const QDateTime& now, int stepSeconds)
{
    // Twelve bundle id and name pairs; row i uses pair i % 12, so row 13 comes from the second
    // pair.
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
        // Every third row, starting at row 0, gets the long body, so pages mix long and short
        // texts.
        n.body = (i % 3 == 0)
            ? QStringLiteral("A longer body that wraps over more than one line in the archive list, so the row needs its full height; item %1.").arg(i)
            : QStringLiteral("Short body %1").arg(i);
        // Rows step back in time: with the default of 97 seconds, row 2 is 194 seconds before now.
        n.timestamp = now.addSecs(-qint64(stepSeconds) * i);
        // Only rows 7, 507, 1007 and so on are pinned, one in every 500.
        n.pinned = i % 500 == 7;
        out.append(n);
    }
    return out;
}

} // namespace bcfixture
