// Shared layers that start with the shell: single instance, symbols, texts, the prompt's keys.

#include "AppFakes.h"
#include "app/LaunchAtLoginPromptView.h"
#include "platform/Appearance.h"
#include "platform/L10n.h"
#include "platform/SingleInstance.h"
#include "platform/Symbols.h"
#include "platform/Updater.h"
#include "support/TestUtil.h"
#include "ui/AgreementText.h"
#include "ui/Ui.h"

#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QKeyEvent>
#include <QWindow>
#include <gtest/gtest.h>

using namespace bc;

namespace {

// The first copy's claim succeeds and each later claim fails, and each failed claim makes the
// first copy emit activateRequested once, so the count goes 1 then 2. The signal comes through the
// event loop, so the test polls with waitUntil instead of checking at once.
TEST(SingleInstance, SecondCopyActivatesTheFirstAndBacksOff)
{
    SingleInstance first;
    EXPECT_TRUE(first.serverName().contains(QLatin1String("com.kiv.Brindlecast.")));
    int activations = 0;
    QObject::connect(&first, &SingleInstance::activateRequested, [&] { ++activations; });
    ASSERT_TRUE(first.claim());

    SingleInstance second;
    EXPECT_FALSE(second.claim());
    EXPECT_TRUE(bctest::waitUntil([&] { return activations == 1; }));

    SingleInstance third;
    EXPECT_FALSE(third.claim());
    EXPECT_TRUE(bctest::waitUntil([&] { return activations == 2; }));
}

// A regular file already sitting at the default server name mimics what a crashed copy leaves
// behind. The claim must still succeed, so such a file must not be taken for a live listener.
TEST(SingleInstance, ASocketLeftByACrashedCopyDoesNotBlockTheNextOne)
{
    const QString name = SingleInstance::defaultServerName();
    {
        // The inner scope closes the file before the claim, so the path exists but no handle is
        // held on it.
        QFile stale(name);
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly)) << name.toStdString();
    }
    SingleInstance next;
    EXPECT_TRUE(next.claim());
}

// Each listed symbol must resolve from the icon theme, give a non-null icon, and paint at least
// one pixel with alpha above zero when rendered at 24 px. An unknown name still yields a non-null
// icon but is reported as not resolving.
TEST(Symbols, EveryNameResolvesThroughTheIconTheme)
{
    const QStringList names = Symbols::names();
    // A lower bound, so an empty or cut-down name list cannot pass the loop without checking
    // anything.
    ASSERT_GT(names.size(), 50);
    for (const QString& name : names) {
        EXPECT_TRUE(Symbols::resolvesFromTheme(name)) << name.toStdString();
        EXPECT_FALSE(Symbols::icon(name).isNull()) << name.toStdString();
        const QImage image = Symbols::pixmap(name, 24, QColor(Qt::red)).toImage();
        bool painted = false;
        // Stops at the first pixel with alpha above zero; a fully transparent image leaves painted
        // false.
        for (int y = 0; y < image.height() && !painted; ++y)
            for (int x = 0; x < image.width() && !painted; ++x)
                painted = qAlpha(image.pixel(x, y)) > 0;
        EXPECT_TRUE(painted) << name.toStdString();
    }
    EXPECT_FALSE(Symbols::icon(QStringLiteral("no.such.symbol")).isNull());
    EXPECT_FALSE(Symbols::resolvesFromTheme(QStringLiteral("no.such.symbol")));
}

// Every symbol and text key written literally in the shell's sources must exist.
TEST(Resources, EveryKeyAndSymbolTheShellUsesExists)
{
    const QStringList allSymbols = Symbols::names();
    const QSet<QString> symbolNames(allSymbols.begin(), allSymbols.end());
    // Matches L10n::text(QStringLiteral(", L10n::format(QStringLiteral(" or a standalone t(,
    // followed by a quoted key of letters, digits, underscores and dots, and captures that key.
    // For example, t("a.b") captures a.b.
    const QRegularExpression keyCall(QStringLiteral(R"re((?:L10n::(?:text|format)\(QStringLiteral\(|\bt\()"([a-zA-Z0-9_.]+)")re"));
    // Any quoted lowercase run with at least one dot: "a.b" matches, while "a" and "A.b" do not.
    const QRegularExpression quoted(QStringLiteral(R"re("([a-z0-9]+(?:\.[a-z0-9]+)+)")re"));
    int keys = 0;
    // The last entry is a single file, not a folder. QDir::Files without the Subdirectories flag
    // scans only the top level of each folder.
    for (const char* folder : { "src/app", "src/archive", "src/preferences", "src/diagnostics", "src/help", "src/platform/Updater.cpp" }) {
        QStringList files;
        const QString root = bctest::sourceDir() + u'/' + QLatin1String(folder);
        // A .cpp path is added as it stands, because it is a file and not a folder that holds
        // files.
        if (root.endsWith(QLatin1String(".cpp")))
            files << root;
        for (QDirIterator it(root, { QStringLiteral("*.cpp") }, QDir::Files); it.hasNext();)
            files << it.next();
        for (const QString& path : files) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            const QString source = QString::fromUtf8(f.readAll());
            for (auto m = keyCall.globalMatch(source); m.hasNext();) {
                const QString key = m.next().captured(1);
                // A key ending in a dot is a prefix joined to a value at run time; the loops after
                // the scan check its completed forms.
                if (key.endsWith(u'.'))
                    continue; // a prefix completed at run time, checked below
                // Counted so the check after the scan can catch a pattern that silently stops
                // matching.
                ++keys;
                EXPECT_TRUE(L10n::has(key)) << key.toStdString() << " in " << path.toStdString();
            }
            // Symbol names: quoted dotted names that are not text keys or file names. The
            // launcher's and the icon resolver's tables hold bundle identifiers, not symbols.
            if (path.endsWith(QLatin1String("/AppLauncher.cpp")) || path.endsWith(QLatin1String("/AppIconResolver.cpp")))
                continue;
            for (auto m = quoted.globalMatch(source); m.hasNext();) {
                const QString name = m.next().captured(1);
                // Skips literals that are text keys, .txt or .plist names, com.-prefixed
                // identifiers, names ending in .com, and appearance keys. Every other dotted
                // literal in these sources must be a symbol name, so a new kind of dotted string
                // there needs an exclusion here.
                if (L10n::has(name) || name.endsWith(QLatin1String(".txt")) || name.endsWith(QLatin1String(".plist"))
                    || name.startsWith(QLatin1String("com.")) || name.endsWith(QLatin1String(".com")) || name.startsWith(QLatin1String("prefs.general.appearance.")))
                    continue;
                EXPECT_TRUE(symbolNames.contains(name)) << name.toStdString() << " in " << path.toStdString();
            }
        }
    }
    // Guards against sources moving or the pattern breaking, either of which would leave nothing
    // checked.
    EXPECT_GT(keys, 60);
    // Keys the pages build from numbers.
    for (int i = 1; i <= 4; ++i)
        for (const char* part : { "title", "text" }) {
            // These keys never appear literally in the sources. For i=2 and part "text" the key is
            // onboarding.feature2.text, which gives eight keys for each family.
            EXPECT_TRUE(L10n::has(QStringLiteral("onboarding.feature%1.%2").arg(i).arg(QLatin1String(part))));
            EXPECT_TRUE(L10n::has(QStringLiteral("onboarding.privacy.row%1.%2").arg(i).arg(QLatin1String(part))));
        }
    // Checks perm.fda.step1 through perm.fda.step5.
    for (int i = 1; i <= 5; ++i)
        EXPECT_TRUE(L10n::has(QStringLiteral("perm.fda.step%1").arg(i)));
    for (const char* mode : { "auto", "light", "dark" })
        EXPECT_TRUE(L10n::has(QStringLiteral("prefs.general.appearance.") + QLatin1String(mode)));
}

// The text must be between 3500 and 5000 bytes as UTF-8 and hold at least five blank-line breaks.
// It must contain no '<', so it carries no markup, and a second call must return the same text.
TEST(Resources, AgreementIsOnePlainTextOfAboutFourKilobytes)
{
    const QString text = agreementText();
    const qsizetype bytes = text.toUtf8().size();
    EXPECT_GT(bytes, 3500);
    EXPECT_LT(bytes, 5000);
    EXPECT_GE(text.count(QStringLiteral("\n\n")), 5) << "several paragraphs";
    EXPECT_FALSE(text.contains(u'<'));
    EXPECT_EQ(agreementText(), text);
}

// The status must contain the build's version string and no unreplaced %@ placeholder.
TEST(Updater, ReportsTheRunningVersionWithoutAFeed)
{
    const QString status = Updater::statusText();
    EXPECT_TRUE(status.contains(QStringLiteral(BRINDLE_VERSION))) << status.toStdString();
    EXPECT_FALSE(status.contains(QLatin1String("%@")));
}

// Escape must call the second callback and Return the first, and the don't-ask button must call
// the third. The view must also be exactly 440 wide.
TEST(LaunchAtLoginPrompt, EscapeIsNotNowAndReturnIsEnable)
{
    int enable = 0, notNow = 0, suppressed = 0;
    LaunchAtLoginPromptView view([&] { ++enable; }, [&] { ++notNow; }, [&] { ++suppressed; });
    view.show();
    view.activateWindow();
    // Key events are only checked once the view's window has focus, so that they are not sent
    // before the window is activated.
    ASSERT_TRUE(bctest::waitUntil([&] { return view.windowHandle() && QGuiApplication::focusWindow() == view.windowHandle(); }));
    auto press = [&](Qt::Key key) {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &view;
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
        QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
        // When a native window exists the event goes to it, so Qt routes it as real input;
        // otherwise it goes straight to the widget. processEvents then flushes anything queued
        // before the counts are read.
        QCoreApplication::sendEvent(target->windowHandle() ? static_cast<QObject*>(target->windowHandle()) : target, &down);
        QCoreApplication::sendEvent(target->windowHandle() ? static_cast<QObject*>(target->windowHandle()) : target, &up);
        QCoreApplication::processEvents();
    };
    press(Qt::Key_Escape);
    EXPECT_EQ(notNow, 1);
    press(Qt::Key_Return);
    EXPECT_EQ(enable, 1);
    view.dontAskButton()->click();
    EXPECT_EQ(suppressed, 1);
    EXPECT_EQ(view.width(), 440);
}

TEST(LaunchAtLoginPrompt, InfoTextsUseTheSmallBodyFontAndWrap)
{
    LaunchAtLoginPromptView view([] {}, [] {}, [] {});
    const QFont want = ui::subheadline();
    for (const char* key : { "launchAtLogin.info.missedNotifs", "launchAtLogin.info.silentStart",
             "launchAtLogin.info.changeLater" }) {
        SCOPED_TRACE(key);
        const QString text = L10n::text(QString::fromLatin1(key));
        const ui::Label* found = nullptr;
        // If several labels share the text, the last one found is the one checked.
        for (const ui::Label* label : view.findChildren<ui::Label*>())
            if (label->text() == text)
                found = label;
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->font().pixelSize(), want.pixelSize());
        EXPECT_EQ(found->font().weight(), want.weight());
        EXPECT_EQ(found->tint(), ui::Tint::primary);
        EXPECT_TRUE(found->wordWrap());
    }
}

} // namespace

namespace {

// Markup passed to a Label must stay literal plain text. Switching the appearance from light to
// dark must change the label's text colour to the secondary tint's colour.
TEST(Ui, LabelsStayPlainTextAndFollowTheAppearance)
{
    Appearance::apply(QStringLiteral("light"));
    ui::Label label(QStringLiteral("<b>not bold</b>"), ui::caption(), ui::Tint::secondary, true);
    EXPECT_EQ(label.textFormat(), Qt::PlainText);
    EXPECT_TRUE(label.hasHeightForWidth());
    const QColor light = label.palette().color(QPalette::WindowText);
    Appearance::apply(QStringLiteral("dark"));
    // Lets the appearance change reach the label before its palette is read.
    QCoreApplication::processEvents();
    const QColor dark = label.palette().color(QPalette::WindowText);
    EXPECT_NE(light, dark);
    EXPECT_EQ(dark, ui::color(ui::Tint::secondary));
    // Restores the default so later tests in this process do not inherit dark. The checks above
    // are EXPECTs, so this line still runs when one of them fails.
    Appearance::apply(QStringLiteral("auto"));
}

} // namespace

namespace {

// The program itself: a second copy leaves at once with status 0 while the first keeps running.
TEST(Program, SecondLaunchExitsAtOnceWithStatusZero)
{
    if (bctest::builtProgram().isEmpty())
        GTEST_SKIP() << "program not built next to the tests";
    // A place for the program's socket whatever temporary folder the tests run in.
    const bctest::ShortRuntimeFolder runtime;
    ASSERT_TRUE(runtime.isValid());
    QProcess first;
    bctest::startProgram(first);
    ASSERT_TRUE(first.waitForStarted(5000));
    // The first copy listens once it runs.
    const QString socket = SingleInstance::defaultServerName();
    // The second copy is started only once the first one's socket exists; otherwise both could
    // find no listener and both keep running.
    ASSERT_TRUE(bctest::waitUntil([&] { return QFile::exists(socket); }, 10000));

    QProcess second;
    bctest::startProgram(second);
    // The second copy must end on its own within 10 s, normally and with code 0, while the first
    // keeps running.
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);

    // Stops the first copy so it does not outlive the test.
    bctest::endProcess(first);
}

// A copy that finds no running copy and no place where it could listen, and so where a later one
// could find it, does not start unseen: it says why, naming each place, and ends with status 1.
TEST(Program, ACopyWithNoPlaceToListenSaysWhyAndExitsWithStatusOne)
{
    if (bctest::builtProgram().isEmpty())
        GTEST_SKIP() << "program not built next to the tests";
    // No runtime folder, and temporary and data folders so deep that no socket name fits in them.
    const QString deepTemp = QDir::homePath() + u'/' + QString(120, u'd');
    const QString deepData = QDir::homePath() + u'/' + QString(120, u'e');
    ASSERT_TRUE(QDir().mkpath(deepTemp));
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Lets the copy run without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Leaves only the temporary and data folders as places where the copy could listen.
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    env.insert(QStringLiteral("TMPDIR"), deepTemp);
    env.insert(QStringLiteral("XDG_DATA_HOME"), deepData);
    program.setProcessEnvironment(env);
    program.start(bctest::builtProgram(), {});
    const bool ended = program.waitForFinished(10000);
    // A copy still running after 10 s is ended before the assertion fails, so it does not linger.
    if (!ended)
        bctest::endProcess(program);
    ASSERT_TRUE(ended) << "the copy runs where no later copy can find it";
    EXPECT_EQ(program.exitCode(), 1);
    const QString said = QString::fromLocal8Bit(program.readAllStandardError());
    EXPECT_TRUE(said.contains(QStringLiteral("brindlecast: "))) << said.toStdString();
    // The error output must name each folder, with a trailing slash.
    for (const QString& folder : { deepTemp, deepData })
        EXPECT_TRUE(said.contains(folder + u'/')) << said.toStdString();
}

} // namespace
