#include "help/AboutSection.h"

#include "help/HelpText.h"
#include "platform/L10n.h"
#include "ui/AgreementView.h"

#include <QHBoxLayout>
#include <QTextEdit>
#include <QVBoxLayout>
#include <sqlite3.h>

namespace bc {

AboutSection::LibraryVersions AboutSection::libraryVersions()
{
    // The Qt and SQLite strings are read from the loaded libraries. The plist string comes from a
    // build macro, so it reflects the build rather than the running library.
    return { QString::fromLatin1(qVersion()), QString::fromLatin1(sqlite3_libversion()),
        QStringLiteral(BRINDLE_PLIST_VERSION) };
}

QString AboutSection::versionString()
{
    const QString version = QStringLiteral(BRINDLE_VERSION);
    return version.isEmpty() ? QString(QChar(0x2014)) : version;
}

AboutSection::AboutSection(QWidget* parent) : HelpPage(20, parent)
{
    addTitle("help.about.title");
    addParagraph("help.about.p1");
    addParagraph("help.about.p2");
    stack()->addWidget(new ui::Divider);

    auto* versionLine = new QHBoxLayout;
    versionLine->setSpacing(4);
    versionLine->addWidget(new HelpText(localized("Version"), ui::systemFont(12), ui::Tint::secondary));
    // Kept in m_version so versionText() can return this label rather than the "Version" caption
    // beside it.
    m_version = new HelpText(versionString(), ui::systemFont(12));
    m_version->setObjectName(QStringLiteral("version"));
    versionLine->addWidget(m_version);
    versionLine->addStretch(1);
    stack()->addLayout(versionLine);
    stack()->addWidget(new ui::Divider);

    // The agreement: the same text the first run shows, built into the program.
    auto* eula = new QVBoxLayout;
    eula->setSpacing(8);
    eula->addWidget(new HelpText(localized("help.about.h.eula"), ui::headline()));
    eula->addWidget(new HelpText(localized("help.about.eula.accepted"), ui::caption(), ui::Tint::secondary));
    m_eulaButton = new ui::Button(localized("help.about.eula.reviewBtn"), ui::Button::Kind::bordered);
    m_eulaButton->setObjectName(QStringLiteral("reviewAgreement"));
    m_eulaButton->setFont(ui::systemFont(11));
    m_eulaButton->setFixedHeight(22);
    // The button's clicks go through the same toggleEULA that callers can invoke directly, so both
    // paths keep the flag and the box in step.
    connect(m_eulaButton, &QAbstractButton::clicked, this, &AboutSection::toggleEULA);
    eula->addWidget(m_eulaButton, 0, Qt::AlignLeft);

    // m_agreement is the text edit inside the view. Its interaction flags allow selecting and
    // copying but not editing. The fixed 260-pixel height, with a vertical scroll bar as needed,
    // makes long agreement text scroll inside the box instead of lengthening the page.
    auto* agreement = new AgreementView(12);
    agreement->setObjectName(QStringLiteral("agreementBox"));
    agreement->setFixedHeight(260);
    m_agreement = agreement->text();
    m_agreement->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_agreement->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_agreement->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Hidden at first, matching m_showEULA's false default. The first toggleEULA shows it.
    agreement->setVisible(false);
    m_agreementBox = agreement;
    eula->addWidget(agreement);
    stack()->addLayout(eula);
    stack()->addWidget(new ui::Divider);

    stack()->addWidget(new HelpText(localized("help.about.h.acknowledgements"), ui::headline()));
    // A control-filled card with accent tint at 0.5 opacity, radius 7, laid out top to bottom with
    // 10 pixels of padding and 6 between lines.
    auto [card, cardLines] = box(QStringLiteral("acknowledgementCard"), ui::Box::Fill::control, ui::Tint::accent, 0.5,
        7, QBoxLayout::TopToBottom, 10, 6);
    const LibraryVersions versions = libraryVersions();
    // Recorded by hand because L10n::format looks this key up itself rather than through
    // localized(). Without this call, usedKeys would miss the key.
    noteKey(QStringLiteral("help.about.ack.libraries"));
    m_acknowledgement = new HelpText(
        L10n::format(QStringLiteral("help.about.ack.libraries"), versions.qt, versions.sqlite, versions.plist),
        ui::systemFont(12, QFont::Medium));
    cardLines->addWidget(m_acknowledgement);
    cardLines->addWidget(new HelpText(localized("help.about.ack.credit"), ui::caption(), ui::Tint::secondary));
    stack()->addWidget(card);
    stack()->addWidget(new ui::Divider);

    stack()->addWidget(new HelpText(localized("help.about.copyright"), ui::caption(), ui::Tint::secondary));
}

void AboutSection::toggleEULA()
{
    // The flag changes first, and the box's visibility is then set from it.
    m_showEULA = !m_showEULA;
    m_agreementBox->setVisible(m_showEULA);
}

} // namespace bc
