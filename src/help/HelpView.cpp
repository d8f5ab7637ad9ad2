/*
 * Builds the help window's content as a horizontal splitter: the sidebar on the left, and on the
 * right a scroll area whose holder widget stacks the current page above a stretch. A section
 * change, from the sidebar's sectionChosen signal or from setSelectedSection(), records the
 * section, syncs the sidebar, rebuilds the page through showPage() and then emits
 * selectedSectionChanged. makePage() maps each section to its page class, and only the iPhone page
 * gets the clock.
 */
#include "help/HelpView.h"

#include "help/AboutSection.h"
#include "help/DiagnosticsHelpSection.h"
#include "help/ExportingSection.h"
#include "help/HelpSidebar.h"
#include "help/HowItWorksSection.h"
#include "help/IPhoneCoverageSection.h"
#include "help/KnownLimitationsSection.h"
#include "help/MacOSSettingsSection.h"
#include "help/MenuBarSection.h"
#include "help/PreferencesHelpSection.h"
#include "help/PrivacySection.h"
#include "help/SearchFilterSection.h"
#include "help/SelectDeleteSection.h"
#include "help/TheCofraSection.h"
#include "help/TipsSection.h"
#include "platform/Clock.h"
#include "ui/Ui.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QVBoxLayout>

namespace bc {

// Delegates to the clock constructor with the system clock.
HelpView::HelpView(HelpSection selectedSection, QWidget* parent) : HelpView(selectedSection, Clock::system(), parent) {}

HelpView::HelpView(HelpSection selectedSection, Clock& clock, QWidget* parent)
    : QWidget(parent), m_clock(clock), m_selectedSection(selectedSection)
{
    setMinimumSize(700, 520);
    auto* root = new QHBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);

    m_splitter = new QSplitter(Qt::Horizontal);
    // Neither pane can be dragged down to nothing.
    m_splitter->setChildrenCollapsible(false);
    m_splitter->setHandleWidth(1);

    m_sidebar = new HelpSidebar;
    m_sidebar->setMinimumWidth(190);
    m_sidebar->setMaximumWidth(210);
    m_splitter->addWidget(m_sidebar);

    auto* holder = new QWidget;
    holder->setObjectName(QStringLiteral("helpPageHolder"));
    m_pageHolder = new QVBoxLayout(holder);
    m_pageHolder->setContentsMargins(24, 24, 24, 24);
    m_pageHolder->setSpacing(0);
    // A page shorter than the pane keeps its own height; the extra height stays below it.
    m_pageHolder->addStretch(1);
    m_detail = ui::scrollArea(holder);
    m_detail->setObjectName(QStringLiteral("helpDetail"));
    m_detail->setMinimumWidth(480);
    // Always shown, so the pages keep one width whether they scroll or not.
    m_detail->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_splitter->addWidget(m_detail);
    // Extra width goes to the detail pane; the sidebar stays between its 190 and 210 px limits.
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setSizes({ 200, 560 });
    root->addWidget(m_splitter);

    // The sidebar is selected before the connection exists, so this call reaches no slot here.
    m_sidebar->select(m_selectedSection);
    connect(m_sidebar, &HelpSidebar::sectionChosen, this, &HelpView::setSelectedSection);
    showPage();
}

HelpPage* HelpView::makePage(HelpSection section, Clock& clock)
{
    switch (section) {
    case HelpSection::howItWorks: return new HowItWorksSection;
    case HelpSection::theCofra: return new TheCofraSection;
    case HelpSection::searchFilter: return new SearchFilterSection;
    case HelpSection::selectDelete: return new SelectDeleteSection;
    case HelpSection::exporting: return new ExportingSection;
    case HelpSection::preferences: return new PreferencesHelpSection;
    case HelpSection::privacy: return new PrivacySection;
    case HelpSection::menuBar: return new MenuBarSection;
    case HelpSection::diagnostics: return new DiagnosticsHelpSection;
    case HelpSection::iphone: return new IPhoneCoverageSection(clock);
    case HelpSection::macosSettings: return new MacOSSettingsSection;
    case HelpSection::tips: return new TipsSection;
    case HelpSection::limitations: return new KnownLimitationsSection;
    case HelpSection::about: return new AboutSection;
    }
    // Reached only for a value outside the listed sections.
    return new HowItWorksSection;
}

void HelpView::setSelectedSection(HelpSection section)
{
    // Choosing the current section again neither rebuilds the page, which would reset its
    // walkthrough, nor emits.
    if (section == m_selectedSection)
        return;
    m_selectedSection = section;
    // Keeps the sidebar in step when the change comes from outside it.
    m_sidebar->select(section);
    showPage();
    emit selectedSectionChanged(section);
}

void HelpView::showPage()
{
    // The page that leaves goes with its state (a walkthrough's timer included).
    delete m_page;
    m_page = makePage(m_selectedSection, m_clock);
    // Laid out once, at the width it gets: its texts then wrap only once.
    const QRect area = m_pageHolder->parentWidget()->contentsRect().marginsRemoved(m_pageHolder->contentsMargins());
    m_page->setGeometry(area.x(), area.y(), area.width(), m_page->heightForWidth(area.width()));
    // Index 0 puts the page above the stretch added in the constructor.
    m_pageHolder->insertWidget(0, m_page);
    m_page->show();
    // A new page starts at its top, not at the old page's scroll offset.
    m_detail->verticalScrollBar()->setValue(0);
}

} // namespace bc
