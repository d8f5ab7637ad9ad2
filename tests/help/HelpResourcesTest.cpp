// Every text key the help pages use has an English text, every key of the help's table is used,
// every symbol resolves through the icon theme, and with the real texts nothing on any page is
// cut or runs past its element at the window's minimum size.

#include "HelpTestUtil.h"

#include "help/IPhoneCoverageSection.h"
#include "help/LimitationSeverity.h"
#include "help/WalkthroughStepRow.h"
#include "platform/L10n.h"
#include "platform/Symbols.h"
#include "support/TestUtil.h"
#include "support/fakes/FakeClock.h"
#include "ui/Ui.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScrollArea>
#include <QSet>
#include <gtest/gtest.h>

using namespace bc;

namespace {

QSet<QString> keysOfHelpTable()
{
    QFile f(bctest::sourceDir() + QStringLiteral("/resources/strings/en/help.json"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
    const QStringList keys = o.keys();
    return QSet<QString>(keys.begin(), keys.end());
}

} // namespace

TEST(HelpResources, EveryKeyThePagesUseHasAnEnglishTextAndEveryHelpKeyIsUsed)
{
    FakeClock clock;
    QSet<QString> used;
    for (HelpSection s : allHelpSections()) {
        used.insert(titleKey(s));
        std::unique_ptr<HelpPage> page(HelpView::makePage(s, clock));
        if (auto* phone = qobject_cast<IPhoneCoverageSection*>(page.get())) {
            // Both labels of the play button.
            phone->startTimer();
            phone->stopTimer();
        }
        const QStringList keys = page->usedKeys();
        EXPECT_GT(keys.size(), 3) << rawValue(s).toStdString();
        for (const QString& key : keys) {
            EXPECT_TRUE(L10n::has(key)) << rawValue(s).toStdString() << " uses \"" << key.toStdString()
                                        << "\" with no English text";
            used.insert(key);
        }
        // A missing text would show its key.
        for (const QString& text : bctest::texts(page.get()))
            EXPECT_FALSE(text.startsWith(QLatin1String("help."))) << text.toStdString();
    }
    const QSet<QString> table = keysOfHelpTable();
    ASSERT_GT(table.size(), 250);
    for (const QString& key : table)
        EXPECT_TRUE(used.contains(key)) << "help.json has \"" << key.toStdString() << "\", which no page uses";
    EXPECT_TRUE(table.contains(QStringLiteral("%lld.")));
    EXPECT_TRUE(table.contains(QStringLiteral("**Workaround:** %@")));
}

TEST(HelpResources, EverySymbolResolvesThroughTheIconTheme)
{
    FakeClock clock;
    const QStringList known = Symbols::names();
    QSet<QString> symbols;
    for (HelpSection s : allHelpSections()) {
        symbols.insert(icon(s));
        std::unique_ptr<HelpPage> page(HelpView::makePage(s, clock));
        for (const ui::SymbolView* v : page->findChildren<ui::SymbolView*>())
            symbols.insert(v->symbol());
        for (const ui::Button* b : page->findChildren<ui::Button*>())
            if (!b->symbol().isEmpty())
                symbols.insert(b->symbol());
        for (const WalkthroughStepRow* row : page->findChildren<WalkthroughStepRow*>())
            symbols.insert(row->icon());
    }
    for (LimitationSeverity severity : { LimitationSeverity::important, LimitationSeverity::minor, LimitationSeverity::info })
        symbols.insert(symbol(severity));
    // Painted by the walkthrough and its play button, not held by a view.
    for (const char* name : { "arrow.right.circle.fill", "play.fill", "pause.fill" })
        symbols.insert(QString::fromLatin1(name));
    EXPECT_GT(symbols.size(), 40);
    for (const QString& name : symbols) {
        EXPECT_TRUE(known.contains(name)) << name.toStdString() << " is not in the symbol table";
        EXPECT_TRUE(Symbols::resolvesFromTheme(name)) << name.toStdString();
    }
}

// At the smallest window every text keeps its full wrapped height and stays inside its parent.
TEST(HelpResources, NothingIsCutOrOverflowsAtTheMinimumSize)
{
    bctest::ShownHelpView shown(HelpSection::howItWorks, QSize(700, 520));
    HelpView& view = shown.view;
    ASSERT_EQ(view.size(), view.minimumSize());
    for (HelpSection s : allHelpSections()) {
        view.setSelectedSection(s);
        bctest::settle();
        const QWidget* holder = view.detail()->widget();
        EXPECT_LE(holder->width(), view.detail()->viewport()->width()) << rawValue(s).toStdString();
        EXPECT_GE(holder->height(), holder->heightForWidth(holder->width())) << rawValue(s).toStdString();
        for (const HelpText* t : view.page()->findChildren<HelpText*>()) {
            if (!t->isVisibleTo(view.page()))
                continue;
            const std::string what = rawValue(s).toStdString() + ": " + t->text().left(40).toStdString();
            EXPECT_GE(t->height(), t->heightForWidth(t->width())) << what;
            EXPECT_GE(t->x(), 0) << what;
            EXPECT_LE(t->x() + t->width(), t->parentWidget()->width()) << what;
            const QPoint right = t->mapTo(holder, QPoint(t->width(), 0));
            EXPECT_LE(right.x(), holder->width() - 24) << what;
        }
    }
}
