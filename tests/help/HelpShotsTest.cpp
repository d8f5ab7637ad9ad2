// Pictures of every help page, light and dark, at the window's first size, at its minimum size
// and in a tall window, for looking at them: what the window shows, and each page whole. Runs only when
// BC_SHOTS_DIR names a folder to write them to.

#include "support/TestUtil.h"

#include "help/HelpPage.h"
#include "help/HelpView.h"
#include "help/AboutSection.h"
#include "platform/Appearance.h"
#include "support/fakes/FakeClock.h"

#include <QApplication>
#include <QDir>
#include <QScrollArea>
#include <gtest/gtest.h>

using namespace bc;

TEST(HelpShots, EveryPageLightAndDark)
{
    if (qEnvironmentVariableIsEmpty("BC_SHOTS_DIR"))
        GTEST_SKIP() << "set BC_SHOTS_DIR to write screenshots";
    const QString dir = qEnvironmentVariable("BC_SHOTS_DIR");
    QDir().mkpath(dir);
    FakeClock clock;
    for (const char* mode : { "light", "dark" }) {
        Appearance::apply(QString::fromLatin1(mode));
        for (const QSize size : { QSize(760, 560), QSize(700, 520), QSize(760, 1000) }) {
            HelpView view(HelpSection::howItWorks, clock);
            view.resize(size);
            view.show();
            for (HelpSection s : allHelpSections()) {
                view.setSelectedSection(s);
                if (s == HelpSection::about)
                    static_cast<AboutSection*>(view.page())->toggleEULA();
                for (int i = 0; i < 5; ++i)
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
                // The tall window's pictures are told apart by their height.
                const QString sizeName = size.height() > 560 ? QStringLiteral("%1x%2").arg(size.width()).arg(size.height())
                                                              : QString::number(size.width());
                const QString name = QStringLiteral("%1/%2-%3-%4").arg(dir, rawValue(s), QLatin1String(mode), sizeName);
                view.grab().save(name + QStringLiteral(".png"));
                view.detail()->widget()->grab().save(name + QStringLiteral("-page.png"));
            }
        }
    }
    Appearance::apply(QStringLiteral("auto"));
}
