// The export sheet driven as the user drives it: cards, the privacy block and its confirmation,
// Return and Escape, the save panel, the writer on its worker thread, the done and error rows,
// the file shown in the file manager and the close that follows. Also the archive window's way
// in, and a result that comes back after the sheet has gone.

#include "ExportTestUtil.h"

#include "support/ArchiveViewsFixture.h"

#include "archive/ArchiveWindowState.h"
#include "archive/ContentView.h"
#include "capture/NotificationListener.h"
#include "export/ExportManager.h"
#include "export/ExportOptionsSheet.h"
#include "export/FormatCard.h"
#include "platform/Appearance.h"
#include "platform/Clock.h"
#include "platform/L10n.h"
#include "platform/UserDefaults.h"
#include "store/CofraStore.h"
#include "store/PreferencesStore.h"
#include "support/fakes/FakeAlerts.h"
#include "support/fakes/FakeSavePanel.h"
#include "support/fakes/FakeWorkspace.h"
#include "ui/PlainButton.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <QToolButton>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>

using namespace bc;
using bctest::waitUntil;

namespace {

// The writers of the real manager, the CSV one held at a gate until the test opens it.
class GatedExportManager : public ExportManager {
public:
    // Drives the export sheet through its real widgets, with the workspace, save panel and alerts
    // replaced by fakes in SetUp, and checks what the user sees and which files get written. The
    // fixture opens a sheet over a plain window and counts dismissals through the callback it
    // passes. gatedManager installs a manager whose CSV writer records its thread, signals that it
    // has started and then blocks until the test releases a semaphore, so the sheet can be
    // inspected mid-export. TearDown releases that gate and drains the thread pool before deleting
    // the sheet, so no writer outlives its test. Written files are compared byte for byte with
    // fixtures under a fixed time zone and US English locale.
    ExportResult exportCSV(const QList<CapturedNotification>& list, bool includePrivate, const QString& destination,
        const ExportPrivacy& privacy) override
    {
        // Stored before signalling entered, so the value is set once the test acquires it. It is
        // atomic because the writer thread stores it while the test thread loads it.
        writerThread = QThread::currentThread();
        entered.release();
        gate.acquire();
        // Once released, it writes through the base manager, so the output can be compared with
        // the real fixtures.
        return ExportManager::exportCSV(list, includePrivate, destination, privacy);
    }
    QSemaphore entered;
    QSemaphore gate;
    std::atomic<QThread*> writerThread { nullptr };
};

void click(QWidget* w)
{
    // Moving to the centre before clicking gives the widget the pointer events a real click would
    // bring.
    const QPoint centre = w->rect().center();
    QTest::mouseMove(w, centre);
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, centre);
}

void activate(QWidget* w)
{
    // Key clicks and focus behaviour depend on the sheet being the active window. This waits up to
    // 2000 ms and carries on whatever the outcome.
    w->raise();
    w->activateWindow();
    QApplication::setActiveWindow(w);
    waitUntil([w] { return QApplication::activeWindow() == w; }, 2000);
}

class ExportSheet : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto ws = std::make_unique<FakeWorkspace>();
        workspace = ws.get();
        Workspace::setShared(std::move(ws));
        auto panel = std::make_unique<FakeSavePanel>();
        savePanel = panel.get();
        SavePanel::setShared(std::move(panel));
        auto alerts = std::make_unique<FakeAlerts>();
        fakeAlerts = alerts.get();
        Alerts::setShared(std::move(alerts));
        // Marks the fixture's private app so the mixed list has content that the privacy settings
        // can mask.
        prefs().setPrivacyApps({ QString::fromLatin1(bcexport::kPrivateBundle) });
        window.resize(800, 600);
        window.show();
    }
    void TearDown() override
    {
        // Releases far more permits than any test uses, so a writer still blocked on the gate can
        // finish; waitForDone then makes sure it has finished before the sheet is deleted.
        if (gated)
            gated->gate.release(100);
        QThreadPool::globalInstance()->waitForDone();
        // Deleting a null pointer does nothing, so tests that already deleted the sheet need no
        // special case here.
        delete sheet.data();
    }

    static PreferencesStore& prefs() { return PreferencesStore::shared(); }

    // A sheet over the window, as the archive window presents it.
    ExportOptionsSheet* open(const QList<CapturedNotification>& list)
    {
        // The callback stands in for the presenter and only counts, so the sheet stays alive after
        // a dismissal until the test or TearDown deletes it.
        sheet = new ExportOptionsSheet(list, [this] { ++dismissals; }, &window);
        sheet->open();
        activate(sheet);
        return sheet;
    }
    GatedExportManager& gatedManager()
    {
        // setShared takes ownership of the manager; the raw pointer kept here lets the test reach
        // its semaphores.
        auto m = std::make_unique<GatedExportManager>();
        gated = m.get();
        ExportManager::setShared(std::move(m));
        return *gated;
    }
    FormatCard* card(ExportFormat f) const
    {
        // Linear search over the sheet's cards; returns null when no card has the format.
        for (FormatCard* c : sheet->formatCards())
            if (c->format() == f)
                return c;
        return nullptr;
    }
    QString path(const QString& name) const { return dir.filePath(name); }

    // The fixed zone and locale make dates and numbers in the written files match the fixtures. As
    // the first members, they are constructed before the window and any sheet exist.
    bctest::ScopedTimeZone tz { bcexport::kZone };
    bcexport::ScopedDefaultLocale locale { QLocale(QLocale::English, QLocale::UnitedStates) };
    QTemporaryDir dir;
    QWidget window;
    // A QPointer becomes null when the sheet is deleted, including when the sheet deletes itself,
    // which the self-closing test waits on.
    QPointer<ExportOptionsSheet> sheet;
    int dismissals = 0;
    FakeWorkspace* workspace = nullptr;
    FakeSavePanel* savePanel = nullptr;
    FakeAlerts* fakeAlerts = nullptr;
    GatedExportManager* gated = nullptr;
};

} // namespace

TEST_F(ExportSheet, OpensReadyWithCsvChosen)
{
    open(bcexport::mixedNotifications());
    EXPECT_EQ(sheet->width(), 460);
    EXPECT_TRUE(sheet->isModal() || sheet->windowModality() == Qt::WindowModal);
    EXPECT_EQ(sheet->countLabel()->text(), "6 notifications will be exported.");
    EXPECT_EQ(sheet->selectedFormat(), ExportFormat::csv);
    ASSERT_EQ(sheet->formatCards().size(), 3);
    EXPECT_EQ(sheet->formatCards()[0]->text(), "Text");
    EXPECT_EQ(sheet->formatCards()[1]->text(), "CSV");
    EXPECT_EQ(sheet->formatCards()[2]->text(), "PDF Report");
    EXPECT_TRUE(card(ExportFormat::csv)->isSelected());
    EXPECT_EQ(sheet->exportButton()->text(), "Export CSV");
    EXPECT_TRUE(sheet->exportButton()->isEnabled());
    EXPECT_EQ(sheet->descriptionLabel()->text(), L10n::text("export.format.csv.desc"));
    EXPECT_FALSE(sheet->privacyBlock()->isVisible());
    EXPECT_FALSE(sheet->errorRow()->isVisible());
    EXPECT_FALSE(sheet->doneRow()->isVisible());
    EXPECT_FALSE(sheet->progressIndicator()->isVisible());
    // Every text of the sheet is plain text.
    for (QLabel* l : sheet->findChildren<QLabel*>())
        EXPECT_EQ(l->textFormat(), Qt::PlainText) << l->text().toStdString();

    // Clicking in this order ends on CSV, leaving the sheet as it opened. Each step checks that
    // exactly one card is selected.
    for (ExportFormat f : { ExportFormat::pdf, ExportFormat::txt, ExportFormat::csv }) {
        click(card(f));
        EXPECT_EQ(sheet->selectedFormat(), f);
        for (FormatCard* c : sheet->formatCards())
            EXPECT_EQ(c->isSelected(), c->format() == f);
        // The title is "Export " plus the format's raw value, for example "Export CSV" for csv, as
        // asserted above.
        EXPECT_EQ(sheet->exportButton()->text(), "Export " + ExportFormats::rawValue(f));
        EXPECT_EQ(sheet->descriptionLabel()->text(), L10n::text(FormatCard::descriptionKey(f)));
    }

    // One notification reads in the singular.
    delete sheet.data();
    open({ bcexport::mixedNotifications().first() });
    EXPECT_EQ(sheet->countLabel()->text(), "1 notification will be exported.");
}

TEST_F(ExportSheet, AnEmptyListCannotBeExported)
{
    open({});
    EXPECT_EQ(sheet->countLabel()->text(), "0 notifications will be exported.");
    EXPECT_FALSE(sheet->exportButton()->isEnabled());
    // Return, a click and a direct runExport call are all tried, and none of them may reach the
    // save panel.
    QTest::keyClick(sheet, Qt::Key_Return);
    click(sheet->exportButton());
    sheet->runExport();
    EXPECT_TRUE(savePanel->requests.isEmpty());
}

TEST_F(ExportSheet, PrivacyBlockAndItsConfirmation)
{
    open(bcexport::mixedNotifications());
    EXPECT_FALSE(sheet->privacyBlock()->isVisible());
    // Turning the global mode on while the sheet is open shows the block at once, so the sheet
    // follows the preference live.
    prefs().setGlobalPrivacyMode(true);
    EXPECT_TRUE(sheet->privacyBlock()->isVisible());
    EXPECT_FALSE(sheet->includeHiddenWarning()->isVisible());
    EXPECT_EQ(fakeAlerts->shown.size(), 0); // nothing is asked on opening

    // Ticking the box asks; keeping the content hidden unticks it.
    click(sheet->includeHiddenBox());
    // The fake alert stays pending until answer is called, which lets the test inspect it first.
    ASSERT_EQ(fakeAlerts->pending(), 1);
    const Alert& alert = fakeAlerts->shown.last().alert;
    EXPECT_EQ(alert.title, L10n::text("export.privacy.confirmTitle"));
    EXPECT_EQ(alert.message, L10n::text("export.privacy.confirmMessage"));
    ASSERT_EQ(alert.buttons.size(), 2);
    EXPECT_EQ(alert.buttons[0].text, L10n::text("export.privacy.includeReal"));
    EXPECT_EQ(alert.buttons[0].role, AlertButton::Role::destructive);
    EXPECT_EQ(alert.buttons[1].text, L10n::text("export.privacy.keepHidden"));
    EXPECT_EQ(alert.buttons[1].role, AlertButton::Role::cancel);
    // Index 1 is the cancel button and index 0 the destructive one, in the order asserted above.
    fakeAlerts->answer(1);
    EXPECT_FALSE(sheet->includeHiddenBox()->isChecked());
    EXPECT_FALSE(sheet->includePrivateContent());
    EXPECT_FALSE(sheet->includeHiddenWarning()->isVisible());

    // Including the real content keeps it ticked, with the warning under it.
    click(sheet->includeHiddenBox());
    fakeAlerts->answer(0);
    EXPECT_TRUE(sheet->includePrivateContent());
    EXPECT_TRUE(sheet->includeHiddenWarning()->isVisible());
    // Unticking asks nothing.
    click(sheet->includeHiddenBox());
    EXPECT_EQ(fakeAlerts->pending(), 0);
    // Still two, since each earlier tick asked once and the untick added nothing.
    EXPECT_EQ(fakeAlerts->shown.size(), 2);
    EXPECT_FALSE(sheet->includePrivateContent());

    // The confirmed choice outlives the privacy block: with the mode turned off, it still exports
    // the private app's content in clear.
    click(sheet->includeHiddenBox());
    fakeAlerts->answer(0);
    prefs().setGlobalPrivacyMode(false);
    EXPECT_FALSE(sheet->privacyBlock()->isVisible());
    EXPECT_TRUE(sheet->includePrivateContent());
    // The expected bytes come from the unmasked fixture, not mixed.csv.
    savePanel->answers << path("clear.csv");
    click(sheet->exportButton());
    ASSERT_TRUE(waitUntil([&] { return sheet && sheet->exportDone(); }));
    EXPECT_EQ(bctest::fileBytes(path("clear.csv")), bcexport::fixture("mixed-clear.csv"));
}

TEST_F(ExportSheet, AnAnswerAfterTheSheetClosedDoesNothing)
{
    prefs().setGlobalPrivacyMode(true);
    open(bcexport::mixedNotifications());
    click(sheet->includeHiddenBox());
    ASSERT_EQ(fakeAlerts->pending(), 1);
    // The alert is still pending when its sheet is deleted, so answering afterwards must not reach
    // the deleted sheet.
    delete sheet.data();
    EXPECT_TRUE(fakeAlerts->answer(1)); // no crash, nothing to change
}

TEST_F(ExportSheet, ReturnExportsThroughTheSavePanelAndTheSheetClosesAfterShowingTheFile)
{
    open(bcexport::mixedNotifications());
    savePanel->answers << path("chosen");
    // Return starts the export just as the export button does.
    QTest::keyClick(sheet, Qt::Key_Return);
    ASSERT_EQ(savePanel->requests.size(), 1);
    const SaveRequest& request = savePanel->requests.first();
    EXPECT_EQ(request.title, "Export CSV");
    EXPECT_EQ(request.acceptLabel, "Export");
    EXPECT_EQ(request.proposedName, ExportManager::defaultFileName(ExportFormat::csv));
    // The panel gets no name filters; the proposed name is the manager's default for CSV.
    EXPECT_TRUE(request.nameFilters.isEmpty());

    ASSERT_TRUE(waitUntil([&] { return sheet->exportDone(); }));
    // The timer starts once done is seen, so the check below measures the time from the done row
    // to the dismissal.
    QElapsedTimer sinceDone;
    sinceDone.start();
    EXPECT_TRUE(sheet->doneRow()->isVisible());
    EXPECT_FALSE(sheet->errorRow()->isVisible());
    EXPECT_TRUE(sheet->exportButton()->isEnabled());
    // The file as chosen, without an added extension, masked by the settings of the moment.
    EXPECT_EQ(bctest::fileBytes(path("chosen")), bcexport::fixture("mixed.csv"));
    EXPECT_EQ(workspace->revealedFiles(), QStringList { path("chosen") });
    EXPECT_EQ(dismissals, 0);
    ASSERT_TRUE(waitUntil([&] { return dismissals == 1; }, 4000));
    // 100 ms of slack covers the gap between the sheet finishing and waitUntil noticing it, which
    // starts the timer late.
    EXPECT_GE(sinceDone.elapsed(), ExportOptionsSheet::kCloseDelayMs - 100);
}

TEST_F(ExportSheet, EveryFormatWritesItsFile)
{
    open(bcexport::mixedNotifications());
    // One sheet serves every format in turn, since the dismissal callback only counts and the
    // sheet stays open between exports.
    for (ExportFormat f : ExportFormats::all()) {
        click(card(f));
        const QString file = path("out." + ExportFormats::fileExtension(f));
        savePanel->answers << file;
        click(sheet->exportButton());
        ASSERT_TRUE(waitUntil([&] { return sheet->exportDone(); })) << ExportFormats::rawValue(f).toStdString();
        EXPECT_EQ(savePanel->requests.last().title, "Export " + ExportFormats::rawValue(f));
        EXPECT_EQ(workspace->revealedFiles().last(), file);
    }
    EXPECT_EQ(bctest::fileBytes(path("out.csv")), bcexport::fixture("mixed.csv"));
    // Only prefixes are checked for text and PDF, because their full contents are not compared
    // with fixtures here.
    EXPECT_TRUE(bctest::fileBytes(path("out.txt")).startsWith("Brindlecast \xE2\x80\x94 Notification Archive\n"));
    EXPECT_TRUE(bctest::fileBytes(path("out.pdf")).startsWith("%PDF-"));
}

TEST_F(ExportSheet, ACancelledPanelWritesNothing)
{
    open(bcexport::mixedNotifications());
    // An empty answer stands for a cancelled panel.
    savePanel->answers << QString();
    click(sheet->exportButton());
    EXPECT_EQ(savePanel->requests.size(), 1);
    // One event pass lets any work queued after the panel run before the test checks that nothing
    // started.
    QCoreApplication::processEvents();
    EXPECT_FALSE(sheet->isExporting());
    EXPECT_FALSE(sheet->doneRow()->isVisible());
    EXPECT_FALSE(sheet->errorRow()->isVisible());
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
    EXPECT_TRUE(workspace->revealedFiles().isEmpty());
}

TEST_F(ExportSheet, AFailureShowsItsMessageAndTheUserCanTryAgain)
{
    open(bcexport::mixedNotifications());
    // The missing intermediate folders make the write fail with ENOENT, and the system's message
    // for it follows the CSV prefix.
    savePanel->answers << path("missing/folder/out.csv");
    click(sheet->exportButton());
    ASSERT_TRUE(waitUntil([&] { return !sheet->exportError().isEmpty(); }));
    EXPECT_EQ(sheet->errorLabel()->text(), "Could not write CSV: " + bcexport::systemError(ENOENT));
    EXPECT_TRUE(sheet->errorRow()->isVisible());
    EXPECT_FALSE(sheet->doneRow()->isVisible());
    EXPECT_TRUE(sheet->exportButton()->isEnabled());
    EXPECT_TRUE(workspace->revealedFiles().isEmpty());
    // The error row is at most four lines high.
    EXPECT_LE(sheet->errorLabel()->height(), sheet->errorLabel()->fontMetrics().lineSpacing() * 4);

    // A new attempt clears it, even when it is cancelled.
    savePanel->answers << QString();
    click(sheet->exportButton());
    EXPECT_FALSE(sheet->errorRow()->isVisible());
    // Waits past the close delay to show that a failed export schedules no dismissal.
    QTest::qWait(ExportOptionsSheet::kCloseDelayMs + 200);
    EXPECT_EQ(dismissals, 0); // a failure never closes the sheet
}

// A destination that is one of the program's own files - the archive, a file SQLite keeps beside
// it, the settings - is refused in the sheet as soon as it is chosen: its message in the error
// row, nothing written, and the user can choose again.
TEST_F(ExportSheet, TheProgramsOwnFilesAreRefusedWhenChosen)
{
    CofraStore& store = CofraStore::shared();
    // Inserting a row and setting the retention give the archive, its companion file and the
    // settings file real content to compare after each refusal.
    ASSERT_TRUE(store.insert(bcexport::mixedNotifications().first()));
    prefs().setRetentionDays(30);
    const QString archive = store.dbPath();
    const QString settings = UserDefaults::standardPath();
    // A link in the temporary folder that points at the settings must be refused as well, so the
    // check follows links rather than comparing path strings.
    ASSERT_TRUE(QFile::link(settings, path("settings-link.csv")));
    const QByteArray settingsBytes = bctest::fileBytes(settings);
    const QByteArray walBytes = bctest::fileBytes(archive + "-wal");
    ASSERT_FALSE(settingsBytes.isEmpty());

    open(bcexport::mixedNotifications());
    struct Case {
        QString destination;
        const char* message;
    };
    // Each case expects the text of its named key in the error row.
    const Case cases[] = {
        { settings, "export.error.settingsFile" },
        { path("settings-link.csv"), "export.error.settingsFile" },
        { archive, "export.error.liveArchive" },
        { archive + "-wal", "export.error.liveArchive" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.destination.toStdString());
        savePanel->answers << c.destination;
        click(sheet->exportButton());
        ASSERT_TRUE(waitUntil([&] { return !sheet->exportError().isEmpty(); }));
        EXPECT_EQ(sheet->errorLabel()->text(), L10n::text(QString::fromLatin1(c.message)));
        EXPECT_TRUE(sheet->errorRow()->isVisible());
        EXPECT_FALSE(sheet->isExporting());
        EXPECT_TRUE(sheet->exportButton()->isEnabled());
        // After every case the real files are unchanged, and the link is still a link rather than
        // a regular file written in its place.
        EXPECT_EQ(bctest::fileBytes(settings), settingsBytes);
        EXPECT_EQ(bctest::fileBytes(archive + "-wal"), walBytes);
        EXPECT_TRUE(QFileInfo(path("settings-link.csv")).isSymLink());
        EXPECT_TRUE(workspace->revealedFiles().isEmpty());
    }
    // Hidden and system entries are listed too, so any stray file left by a refused write would
    // show up here.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
        QStringList { "settings-link.csv" });
    // The archive still holds its one row, and the settings still read a retention of 30.
    EXPECT_EQ(store.count(), 1);
    EXPECT_EQ(UserDefaults(settings).integer("retentionDays"), 30);

    // Another name goes on as usual.
    savePanel->answers << path("out.csv");
    click(sheet->exportButton());
    ASSERT_TRUE(waitUntil([&] { return sheet->exportDone(); }));
    EXPECT_FALSE(sheet->errorRow()->isVisible());
}

TEST_F(ExportSheet, WhileExportingOnlyOneRunsAndTheSettingsAreThoseOfThePress)
{
    GatedExportManager& manager = gatedManager();
    open(bcexport::mixedNotifications());
    // Two answers are queued, but only the first may be used, because Return during the export
    // must not start a second one.
    savePanel->answers << path("held.csv") << path("second.csv");
    click(sheet->exportButton());
    // Waits up to 5 s for the writer to start; the thread check shows the write runs off the GUI
    // thread.
    ASSERT_TRUE(manager.entered.tryAcquire(1, 5000));
    EXPECT_NE(manager.writerThread.load(), QThread::currentThread());
    EXPECT_TRUE(sheet->isExporting());
    EXPECT_FALSE(sheet->exportButton()->isEnabled());
    EXPECT_EQ(sheet->exportButton()->text(), L10n::text("export.exporting"));
    EXPECT_TRUE(sheet->progressIndicator()->isVisible());
    // Cancel and close stay enabled during a write, so the user can still leave.
    EXPECT_TRUE(sheet->cancelButton()->isEnabled());
    EXPECT_TRUE(sheet->closeButton()->isEnabled());
    QTest::keyClick(sheet, Qt::Key_Return);
    EXPECT_EQ(savePanel->requests.size(), 1); // no second export

    // Settings and choices changed meanwhile do not reach the running writer.
    prefs().setGlobalPrivacyMode(true);
    prefs().setPrivacyApps({});
    click(card(ExportFormat::pdf));
    // The writer is let go only after privacy and format have changed. The file must still equal
    // mixed.csv, the output for the settings at the moment of the press.
    manager.gate.release();
    ASSERT_TRUE(waitUntil([&] { return sheet->exportDone(); }));
    EXPECT_EQ(bctest::fileBytes(path("held.csv")), bcexport::fixture("mixed.csv"));
}

TEST_F(ExportSheet, EscapeAndTheCloseButtonsDismiss)
{
    open(bcexport::mixedNotifications());
    QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_EQ(dismissals, 1);
    click(sheet->closeButton());
    EXPECT_EQ(dismissals, 2);
    click(sheet->cancelButton());
    EXPECT_EQ(dismissals, 3);
}

// The presenter deletes the sheet while its writer runs: the file is still written, but nothing
// comes back to the sheet, nothing is shown in the file manager and nothing is dismissed again.
TEST_F(ExportSheet, AResultAfterTheSheetClosedDoesNothing)
{
    GatedExportManager& manager = gatedManager();
    open(bcexport::mixedNotifications());
    savePanel->answers << path("late.csv");
    click(sheet->exportButton());
    ASSERT_TRUE(manager.entered.tryAcquire(1, 5000));
    // Dismisses while the writer is blocked, then deletes the sheet as a presenter would.
    click(sheet->cancelButton());
    EXPECT_EQ(dismissals, 1);
    delete sheet.data();
    manager.gate.release();
    QThreadPool::globalInstance()->waitForDone();
    // Waiting past the close delay gives any late result or delayed close the chance to run.
    QTest::qWait(ExportOptionsSheet::kCloseDelayMs + 200);
    EXPECT_EQ(bctest::fileBytes(path("late.csv")), bcexport::fixture("mixed.csv"));
    EXPECT_TRUE(workspace->revealedFiles().isEmpty());
    EXPECT_EQ(dismissals, 1);
}

// The diagnostics window's form: the sheet takes its list and parent and closes itself.
TEST_F(ExportSheet, ASheetThatClosesItself)
{
    // Without a callback, the sheet emits dismissed and deletes itself after a successful export.
    sheet = new ExportOptionsSheet(bcexport::mixedNotifications(), &window);
    int dismissed = 0;
    QObject::connect(sheet, &ExportOptionsSheet::dismissed, [&] { ++dismissed; });
    sheet->open();
    activate(sheet);
    savePanel->answers << path("self.csv");
    click(sheet->exportButton());
    // Waits for the QPointer to become null, which happens when the sheet deletes itself after the
    // close delay.
    ASSERT_TRUE(waitUntil([&] { return !sheet; }, 5000));
    EXPECT_EQ(dismissed, 1);
    EXPECT_EQ(workspace->revealedFiles(), QStringList { path("self.csv") });

    sheet = new ExportOptionsSheet(bcexport::mixedNotifications(), &window);
    sheet->open();
    activate(sheet);
    QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_FALSE(sheet->isVisible());
    // The self-close goes through deferred deletion, and delivering DeferredDelete events lets the
    // QPointer see it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(sheet.isNull());
}

// From the archive window, as the user does it: its export button, a format, the save panel.
TEST_F(ExportSheet, FromTheArchiveWindow)
{
    const QDateTime now = QDateTime::currentDateTime();
    // Fills the shared store with an archive built around now, and feeds up to 500 of its rows to
    // the listener that the view reads.
    bcfixture::fillStore(CofraStore::shared(), bcfixture::realisticArchive(now));
    prefs().setPrivacyApps({ bcfixture::privateBundleId() });
    NotificationListener listener;
    listener.setNotifications(CofraStore::shared().fetch(500));
    ContentView view(listener, CofraStore::shared(), prefs(), Clock::system());
    view.resize(860, 640);
    view.show();
    activate(&view);
    for (ExportFormat f : ExportFormats::all()) {
        click(view.exportButton());
        ASSERT_TRUE(waitUntil([&] { return view.exportSheet() != nullptr; }));
        sheet = view.exportSheet();
        // The sheet receives the rows of the view's current page.
        EXPECT_EQ(sheet->notifications().size(), view.model().page().size());
        EXPECT_EQ(sheet->parentWidget(), &view);
        activate(sheet);
        click(card(f));
        const QString file = path("archive." + ExportFormats::fileExtension(f));
        savePanel->answers << file;
        QTest::keyClick(sheet, Qt::Key_Return);
        // The view drops its sheet once it is dismissed. 8 s allows for the write, the reveal and
        // the close delay.
        ASSERT_TRUE(waitUntil([&] { return view.exportSheet() == nullptr; }, 8000)) << ExportFormats::rawValue(f).toStdString();
        EXPECT_FALSE(view.model().showExportSheet());
        EXPECT_EQ(workspace->revealedFiles().last(), file);
        EXPECT_GT(QFileInfo(file).size(), 37);
        // The private app's content is masked.
        if (f != ExportFormat::pdf) {
            EXPECT_TRUE(bctest::fileBytes(file).contains("[hidden]"));
        }
    }
}

TEST_F(ExportSheet, TheSheetShrinksBackWhenTheWarningGoes)
{
    prefs().setGlobalPrivacyMode(true);
    open(bcexport::mixedNotifications());
    // The plain-text warning box is as tall as its text needs, never stretched by a sheet that
    // kept the height of something that went away.
    QWidget* plainWarning = nullptr;
    // Finds the warning's container by its label's text; if several labels match, the last one
    // wins.
    for (QLabel* l : sheet->findChildren<QLabel*>())
        if (l->text() == L10n::text("export.plaintextWarning"))
            plainWarning = l->parentWidget();
    ASSERT_NE(plainWarning, nullptr);
    auto fitted = [&] {
        QApplication::processEvents();
        // Fitted means the box's height equals the height its layout wants for its current width.
        return plainWarning->height() == plainWarning->heightForWidth(plainWarning->width());
    };
    EXPECT_TRUE(fitted());
    const int ready = sheet->height();

    // Ticking makes the sheet taller, and cancelling must bring it back to exactly the ready
    // height.
    click(sheet->includeHiddenBox());
    EXPECT_TRUE(fitted());
    EXPECT_GT(sheet->height(), ready);
    fakeAlerts->answer(1);
    EXPECT_TRUE(fitted());
    EXPECT_EQ(sheet->height(), ready);

    // Repeats the include-and-untick cycle with PDF chosen, and it must still end at the ready
    // height.
    click(card(ExportFormat::pdf));
    EXPECT_TRUE(fitted());
    click(sheet->includeHiddenBox());
    fakeAlerts->answer(0);
    EXPECT_TRUE(fitted());
    click(sheet->includeHiddenBox());
    EXPECT_TRUE(fitted());
    EXPECT_EQ(sheet->height(), ready);
}

// The close button's symbol is drawn in the secondary text colour of the appearance shown, also
// after the appearance changed while the sheet was open.
TEST_F(ExportSheet, TheCloseSymbolFollowsAnAppearanceChange)
{
    // The lightness of the symbol's most opaque pixel.
    auto symbolLightness = [&] {
        // Renders the icon at 18 by 18 and takes the most opaque pixel as the symbol's colour,
        // which skips faint anti-aliased edge pixels.
        const QImage image = sheet->closeButton()->icon().pixmap(18, 18).toImage();
        QColor strongest;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (const QColor c = image.pixelColor(x, y); !strongest.isValid() || c.alpha() > strongest.alpha())
                    strongest = c;
        return strongest.lightnessF();
    };
    Appearance::apply(QStringLiteral("light"));
    open(bcexport::mixedNotifications());
    // Lightness below 0.5 means dark ink on the light appearance; above 0.5 means light ink on the
    // dark one.
    EXPECT_LT(symbolLightness(), 0.5);
    Appearance::apply(QStringLiteral("dark"));
    QApplication::processEvents();
    EXPECT_GT(symbolLightness(), 0.5);
    Appearance::apply(QStringLiteral("light"));
    QApplication::processEvents();
    EXPECT_LT(symbolLightness(), 0.5);
    // Restores the automatic appearance so later tests are not left in light.
    Appearance::apply(QStringLiteral("auto"));
}
