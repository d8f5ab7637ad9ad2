// The log as the window lists it: the two filters, and how the list follows the store.

#include "DiagnosticsFixture.h"

#include "diagnostics/DiagnosticsLogModel.h"
#include "platform/Clock.h"
#include "store/CofraStore.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace bc;
using namespace bctest;

namespace {

// Each test gets a fresh store built from the system clock and a function that returns the shared
// archive store, so log contents never carry over between tests.
class LogModelTest : public testing::Test {
protected:
    DiagnosticsStore store { Clock::system(), []() -> CofraStore& { return CofraStore::shared(); } };

    // Reads the model's filtered entries in its own row order and keeps only their messages, so
    // the expectations can be compared as plain string lists.
    QStringList shown(const DiagnosticsLogModel& model)
    {
        QStringList out;
        for (const auto& e : model.filteredEntries())
            out << e.message;
        return out;
    }
};

} // namespace

TEST_F(LogModelTest, CategoryAndTextFilters)
{
    // Six entries are logged oldest first, two of them in the ax category and one in each other
    // category, so the newest, "nospace", heads the unfiltered list.
    store.log("Poll complete — no new records", Level::info, Category::usernoted);
    store.log("Notification from [Feedback]", Level::success, Category::ax);
    store.log("AXObserver attached", Level::success, Category::ax);
    store.log("Backup done", Level::success, Category::cofra);
    store.log("two  spaces", Level::info, Category::system);
    store.log("nospace", Level::info, Category::legacy);
    DiagnosticsLogModel model(store);
    EXPECT_EQ(model.rowCount(), 6);
    EXPECT_EQ(shown(model).first(), "nospace"); // newest first

    struct Case {
        std::optional<Category> category;
        const char* text;
        QStringList expected;
    };
    // Every case sets both filters, so no case depends on the one before it. The text is matched
    // without regard to case against both the message and the category's raw value. That is why
    // "COFRA" finds "Backup done" only through its category. A single space matches every message
    // containing a space, which leaves out only "nospace".
    const Case cases[] = {
        // "db" matches the raw value "DB" and "Feedback" in any case.
        { std::nullopt, "db", { "Notification from [Feedback]", "Poll complete — no new records" } },
        { Category::ax, "db", { "Notification from [Feedback]" } },
        { Category::ax, "", { "AXObserver attached", "Notification from [Feedback]" } },
        // A text of one space is not empty and is used as typed.
        { std::nullopt, " ",
            { "two  spaces", "Backup done", "AXObserver attached", "Notification from [Feedback]",
                "Poll complete — no new records" } },
        { std::nullopt, "  ", { "two  spaces" } },
        { std::nullopt, "COFRA", { "Backup done" } },
        { Category::legacy, "x", {} },
        { std::nullopt, "", { "nospace", "two  spaces", "Backup done", "AXObserver attached",
                              "Notification from [Feedback]", "Poll complete — no new records" } },
    };
    for (const Case& c : cases) {
        model.setSelectedCategory(c.category);
        model.setSearchText(QString::fromUtf8(c.text));
        // The streamed text names the failing case, since several cases share a category.
        EXPECT_EQ(shown(model), c.expected) << '"' << c.text << '"';
        // The row count must agree with filteredEntries, or views and helpers would see different
        // lists.
        EXPECT_EQ(model.rowCount(), c.expected.size());
    }
}

// This fills the store to its cap. The odd-numbered lines are ax and the even ones usernoted, and
// the assertion below fixes the ax count at 100.
TEST_F(LogModelTest, NewEntriesArriveAsInsertedRowsAndTheOldestLeave)
{
    for (int i = 0; i < DiagnosticsStore::maxEntries; ++i)
        store.log(QStringLiteral("line %1").arg(i), Level::info, i % 2 ? Category::ax : Category::usernoted);
    DiagnosticsLogModel model(store);
    model.setSelectedCategory(Category::ax);
    ASSERT_EQ(model.rowCount(), 100);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

    store.log("new ax", Level::info, Category::ax); // pushes out "line 0" (usernoted)
    EXPECT_EQ(inserted.size(), 1);
    EXPECT_EQ(removed.size(), 0);
    EXPECT_EQ(model.rowCount(), 101);
    store.log("new db", Level::info, Category::usernoted); // pushes out "line 1" (ax)
    EXPECT_EQ(inserted.size(), 1);
    EXPECT_EQ(removed.size(), 1);
    // In the rowsRemoved arguments, index 1 holds the first removed row.
    EXPECT_EQ(removed.last().at(1).toInt(), 100);
    EXPECT_EQ(shown(model).first(), "new ax");
    EXPECT_EQ(shown(model).last(), "line 3");
    EXPECT_EQ(reset.size(), 0);
    EXPECT_EQ(shown(model), shown(model)); // stable
    EXPECT_EQ(model.filteredEntries().size(), 100);

    // Clear empties the list in one step.
    store.setEntries({});
    // Replacing the entries with an empty list must empty the model too, and later logs must still
    // reach it.
    EXPECT_EQ(model.rowCount(), 0);
    store.log("after clear", Level::info, Category::ax);
    EXPECT_EQ(shown(model), QStringList { "after clear" });
}

TEST_F(LogModelTest, RowsShowOutsideTextOnOneBoundedLine)
{
    const QString huge = QString(10 * 1024, u'x') + "\nsecond line";
    store.log(huge, Level::info, Category::ax);
    // This second message, the newest and so row 0, mixes a right-to-left override, a newline,
    // HTML tags and a bell character.
    store.log(QStringLiteral("Notification from [\u202Eevil\n<b>bold</b>\x07]"), Level::success, Category::ax);
    DiagnosticsLogModel model(store);
    const QString controls = model.data(model.index(0), Qt::DisplayRole).toString();
    EXPECT_FALSE(controls.contains(u'\n'));
    EXPECT_FALSE(controls.contains(QChar(0x202E)));
    EXPECT_TRUE(controls.contains("<b>bold</b>"));
    // The display text drops the newline and the override. It keeps the tags as literal text and
    // shows the bell as U+2407.
    EXPECT_TRUE(controls.contains(QChar(0x2407))); // the bell as its control picture
    const QString big = model.data(model.index(1), Qt::DisplayRole).toString();
    // The 10 KiB message is cut to rowChars, with an allowance of three more characters.
    EXPECT_LE(big.size(), DiagnosticsLogModel::rowChars + 3);
    EXPECT_FALSE(big.contains(u'\n'));
    // Tool tips never read a message as markup.
    const QString tip = model.data(model.index(0), Qt::ToolTipRole).toString();
    EXPECT_TRUE(tip.contains("&lt;b&gt;bold&lt;/b&gt;")) << tip.toStdString();
    EXPECT_LE(model.data(model.index(1), Qt::ToolTipRole).toString().size(), DiagnosticsLogModel::toolTipChars + 20);
    // The filter searches the whole message.
    model.setSearchText("second line");
    // The search still finds "second line" even though it lies beyond the 10,240 characters of the
    // display cut.
    EXPECT_EQ(model.rowCount(), 1);
}
