#pragma once
// The help window's content: the sidebar of sections on the left and, on the right, the page of
// the selected section in a vertical scroll area. A page is built afresh each time its section
// is selected and discarded with its state when another one is.

#include "help/HelpSection.h"

#include <QWidget>

class QScrollArea;
class QSplitter;
class QVBoxLayout;

namespace bc {

class Clock;
class HelpPage;
class HelpSidebar;

class HelpView : public QWidget {
    Q_OBJECT
public:
    explicit HelpView(HelpSection selectedSection, QWidget* parent = nullptr);
    // With the clock of the phone walkthrough's timer.
    HelpView(HelpSection selectedSection, Clock& clock, QWidget* parent = nullptr);

    // A new page of a section.
    static HelpPage* makePage(HelpSection section, Clock& clock);

    HelpSection selectedSection() const { return m_selectedSection; }
    void setSelectedSection(HelpSection section);

    HelpPage* page() const { return m_page; }
    HelpSidebar* sidebar() const { return m_sidebar; }
    QScrollArea* detail() const { return m_detail; }
    QSplitter* splitter() const { return m_splitter; }

signals:
    void selectedSectionChanged(HelpSection section);

private:
    void showPage();

    Clock& m_clock;
    HelpSection m_selectedSection;
    HelpSidebar* m_sidebar;
    QSplitter* m_splitter;
    QScrollArea* m_detail;
    QVBoxLayout* m_pageHolder;
    HelpPage* m_page = nullptr;
};

} // namespace bc
