// The source folders are layers: platform, store, capture, ui, the windows, and the shell (app)
// on top. A folder includes only itself and the layers below it; a window includes another
// window only through the small header that opens it.

#include "support/TestUtil.h"

#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

TEST(FolderLayers, IncludesGoDownOrToAWindowsEntryPoint)
{
    // The layer of each source folder; a higher number sits above a lower one, and the five window
    // folders share layer 4.
    const QHash<QString, int> layer = { { QStringLiteral("platform"), 0 }, { QStringLiteral("store"), 1 },
        { QStringLiteral("capture"), 2 }, { QStringLiteral("ui"), 3 }, { QStringLiteral("archive"), 4 },
        { QStringLiteral("export"), 4 }, { QStringLiteral("preferences"), 4 }, { QStringLiteral("diagnostics"), 4 },
        { QStringLiteral("help"), 4 }, { QStringLiteral("app"), 5 } };
    // The windows' shared layer: an include between two folders of this layer counts as sideways.
    const int windows = 4;
    // The only headers that a window folder may include from another window folder.
    const QStringList entryPoints = { QStringLiteral("export/ExportEntry.h") };

    const QString src = bctest::sourceDir() + QStringLiteral("/src");
    // Group 1 is the quoted path and group 2 its first folder; a quoted include without a slash
    // does not match, and neither does any angle-bracket include.
    const QRegularExpression include(QStringLiteral(R"re(^\s*#\s*include\s+"(([^"/]+)/[^"]+)")re"),
        QRegularExpression::MultilineOption);
    QStringList wrong;
    int files = 0;
    QDirIterator it(src, { QStringLiteral("*.h"), QStringLiteral("*.cpp") }, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = path.mid(src.size() + 1);
        // The first path component; a file lying directly in src gives its own name, which has no
        // layer, so the assertion below stops the test.
        const QString folder = relative.section(QLatin1Char('/'), 0, 0);
        ASSERT_TRUE(layer.contains(folder)) << "a folder without a layer: " << folder.toStdString();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        ++files;
        auto matches = include.globalMatch(QString::fromUtf8(file.readAll()));
        while (matches.hasNext()) {
            const auto m = matches.next();
            const QString target = m.captured(2);
            // Includes within the same folder, and into folders outside the map, are not judged.
            if (target == folder || !layer.contains(target))
                continue;
            // For example, ui (3) including app (5) is upward and listed, while archive including
            // export/ExportEntry.h is sideways but allowed.
            const bool up = layer[target] > layer[folder];
            const bool sideways = layer[target] == windows && layer[folder] == windows && !entryPoints.contains(m.captured(1));
            if (up || sideways)
                wrong << relative + QStringLiteral(" -> ") + m.captured(1);
        }
    }
    // With a wrong source path no file would be read, and the empty list of wrong includes would
    // pass.
    EXPECT_GT(files, 100);
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(QLatin1Char('\n')).toStdString();
}

} // namespace
