// The about page: the agreement shown and hidden by its button, the same text as the first run
// shows, the program's version and the libraries' versions.

#include "HelpTestUtil.h"

#include "app/OnboardingView.h"
#include "help/AboutSection.h"
#include "platform/Appearance.h"
#include "support/fakes/FakeClock.h"
#include "ui/AgreementText.h"
#include "ui/Ui.h"

#include <QApplication>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextEdit>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace bc;

TEST(AboutSection, ButtonShowsAndHidesTheAgreement)
{
    // One click on the button shows the agreement and a second hides it. The button's caption
    // stays the same both ways, so the open state is read from showEULA() and not from the label.
    bctest::ShownHelpView shown(HelpSection::about);
    auto* about = qobject_cast<AboutSection*>(shown.view.page());
    ASSERT_NE(about, nullptr);
    // The box is the text view's parent, so visibility and the fixed 260-pixel height are checked
    // on the container and not on the text widget.
    QWidget* box = about->agreementView()->parentWidget();
    EXPECT_FALSE(about->showEULA());
    EXPECT_FALSE(box->isVisible());
    const QString title = about->eulaButton()->text();

    bctest::click(about->eulaButton());
    bctest::settle();
    EXPECT_TRUE(about->showEULA());
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->height(), 260);
    EXPECT_EQ(about->eulaButton()->text(), title);
    // Longer than its box: it scrolls inside it, and it can be selected but not edited.
    EXPECT_GT(about->agreementView()->verticalScrollBar()->maximum(), 0);
    EXPECT_TRUE(about->agreementView()->isReadOnly());
    EXPECT_TRUE(about->agreementView()->textInteractionFlags() & Qt::TextSelectableByMouse);

    bctest::click(about->eulaButton());
    bctest::settle();
    EXPECT_FALSE(about->showEULA());
    EXPECT_FALSE(box->isVisible());
    EXPECT_EQ(about->eulaButton()->text(), title);
}

TEST(AboutSection, AgreementIsTheOneTheFirstRunShows)
{
    AboutSection about;
    const QString shown = about.agreementView()->toPlainText();
    // The page's text must equal agreementText() exactly, and the size check rules out a match
    // between two empty or near-empty texts.
    EXPECT_EQ(shown.toUtf8(), agreementText().toUtf8());
    ASSERT_GT(shown.size(), 1000);

    FakeClock clock;
    // The onboarding view is built with a fake clock and an empty callback. Its agreement is found
    // by the object name "agreementText", so renaming that object breaks this test.
    OnboardingView onboarding(true, 1, [] {}, clock);
    onboarding.show();
    bctest::settle();
    auto* firstRun = onboarding.findChild<QTextEdit*>(QStringLiteral("agreementText"));
    ASSERT_NE(firstRun, nullptr);
    EXPECT_EQ(firstRun->toPlainText().toUtf8(), shown.toUtf8());
}

TEST(AboutSection, VersionAndLibraries)
{
    AboutSection about;
    // Both the label and the static versionString() must equal the BRINDLE_VERSION macro.
    EXPECT_EQ(about.versionText()->text(), QStringLiteral(BRINDLE_VERSION));
    EXPECT_EQ(AboutSection::versionString(), QStringLiteral(BRINDLE_VERSION));

    const AboutSection::LibraryVersions v = AboutSection::libraryVersions();
    EXPECT_EQ(v.qt, QString::fromLatin1(qVersion()));
    EXPECT_EQ(v.sqlite, QString::fromLatin1(sqlite3_libversion()));
    // Qt and SQLite are compared with their runtime version calls. libplist is only checked to
    // begin with digits, a dot and digits, e.g. "2.3".
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^\d+\.\d+)")).match(v.plist).hasMatch()) << v.plist.toStdString();
    const QString card = about.acknowledgementText()->text();
    // The acknowledgement card must name each library followed by a space and its version, e.g.
    // "SQLite " plus the sqlite3_libversion() string.
    for (const QString& part : { QStringLiteral("Qt ") + v.qt, QStringLiteral("SQLite ") + v.sqlite,
             QStringLiteral("libplist ") + v.plist })
        EXPECT_TRUE(card.contains(part)) << card.toStdString();
}

TEST(AboutSection, TheAgreementFollowsAnAppearanceChangeWhileShown)
{
    // Dark is applied before the view is built, so the first check covers a view created in dark
    // mode. "auto" is restored at the end so later tests do not inherit a forced mode.
    Appearance::apply(QStringLiteral("dark"));
    bctest::ShownHelpView shown(HelpSection::about);
    auto* about = qobject_cast<AboutSection*>(shown.view.page());
    ASSERT_NE(about, nullptr);
    about->toggleEULA();
    bctest::settle();
    QTextEdit* text = about->agreementView();
    QWidget* box = text->parentWidget();
    // The text against the box behind it, as the user sees them.
    auto contrast = [&] {
        // The background is sampled 4 pixels in from the left edge at half height, a point on the
        // box's fill rather than on the text.
        const QColor background = box->grab().toImage().pixelColor(4, box->height() / 2);
        const QColor ink = text->palette().color(QPalette::Text);
        // Contrast is the difference in HSL lightness, from 0 to 1. Above 0.4 means, e.g., ink at
        // 0.9 needs a background below 0.5.
        return std::abs(ink.lightnessF() - background.lightnessF());
    };
    EXPECT_GT(contrast(), 0.4);
    for (const char* mode : { "light", "dark", "light" }) {
        SCOPED_TRACE(mode);
        Appearance::apply(QString::fromLatin1(mode));
        bctest::settle();
        EXPECT_GT(contrast(), 0.4);
        // After each switch, the scroll bar's window colour must follow the application palette.
        EXPECT_EQ(text->verticalScrollBar()->palette().color(QPalette::Window), QApplication::palette().color(QPalette::Window));
    }
    Appearance::apply(QStringLiteral("auto"));
}
