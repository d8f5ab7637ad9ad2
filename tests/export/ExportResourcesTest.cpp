// Every text key and symbol name the export code writes literally exists.

#include "support/TestUtil.h"

#include "platform/L10n.h"
#include "platform/Symbols.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

using namespace bc;

// Scans every .cpp file under src/export for quoted dotted names and requires each one to be a
// known localisation key or a known symbol name, and every symbol found to resolve from the theme.
// Minimum counts keep a scan that matches nothing from passing. Keys composed at run time never
// appear as literals, so they are checked one by one.
TEST(ExportResources, EveryKeyAndSymbolExists)
{
    const QStringList symbols = Symbols::names();
    const QSet<QString> symbolNames(symbols.begin(), symbols.end());
    // Matches a quoted name that starts with a lowercase letter and has at least one dot segment:
    // "export.format.csv.desc" matches, "csv" does not.
    const QRegularExpression quoted(QStringLiteral(R"re("([a-z][a-zA-Z0-9]*(?:\.[a-zA-Z0-9]+)+)")re"));
    int keys = 0;
    int symbolsUsed = 0;
    for (QDirIterator it(bctest::sourceDir() + "/src/export", { "*.cpp" }, QDir::Files); it.hasNext();) {
        const QString path = it.next();
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString source = QString::fromUtf8(f.readAll());
        for (auto m = quoted.globalMatch(source); m.hasNext();) {
            const QString name = m.next().captured(1);
            const bool key = L10n::has(name);
            const bool symbol = symbolNames.contains(name);
            keys += key;
            symbolsUsed += symbol;
            EXPECT_TRUE(key || symbol) << name.toStdString() << " in " << path.toStdString();
            if (symbol) {
                EXPECT_TRUE(Symbols::resolvesFromTheme(name)) << name.toStdString();
            }
        }
    }
    EXPECT_GT(keys, 25);
    EXPECT_GE(symbolsUsed, 10);
    // The keys built at run time.
    for (const char* key : { "export.format.txt.desc", "export.format.csv.desc", "export.format.pdf.desc", "export.count.one" })
        EXPECT_TRUE(L10n::has(QString::fromLatin1(key))) << key;
}
