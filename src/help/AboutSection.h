#pragma once
// Help page: about Brindlecast: the version, the end-user agreement (shown and hidden by a
// button), the libraries it is built on and the closing line.

#include "help/HelpPage.h"

class QTextEdit;

namespace bc {

namespace ui {
class Button;
}
class HelpText;

class AboutSection : public HelpPage {
    Q_OBJECT
public:
    struct LibraryVersions {
        QString qt;      // of the Qt libraries loaded, read at run time
        QString sqlite;  // of the SQLite library loaded, read at run time
        QString plist;   // of libplist as the build found it (the library reports none at run time)
    };
    static LibraryVersions libraryVersions();
    // The program's version, or an em dash when the build has none.
    static QString versionString();

    explicit AboutSection(QWidget* parent = nullptr);

    bool showEULA() const { return m_showEULA; }
    // Shows or hides the agreement text, as the button does.
    void toggleEULA();

    ui::Button* eulaButton() const { return m_eulaButton; }
    QTextEdit* agreementView() const { return m_agreement; }
    HelpText* versionText() const { return m_version; }
    HelpText* acknowledgementText() const { return m_acknowledgement; }

private:
    bool m_showEULA = false;
    ui::Button* m_eulaButton;
    QWidget* m_agreementBox;
    QTextEdit* m_agreement;
    HelpText* m_version;
    HelpText* m_acknowledgement;
};

} // namespace bc
