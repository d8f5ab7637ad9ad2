/*
 * Builds the permissions form with two rows, Accessibility then Full Disk Access. Each row has a
 * status symbol, a badge in a capsule, a caption and two buttons. m_rows holds the rows in the
 * order of the Permission enum, and the accessors use that enum as an index. The view's
 * permissionsChanged signal drives showStatus, which turns what the view read into one of three
 * states per row. Showing the tab asks the view to read again, and each Re-check button calls the
 * view's check for its own permission.
 */
#include "preferences/PermissionsTab.h"

#include "platform/Alerts.h"
#include "platform/L10n.h"
#include "preferences/PreferencesView.h"
#include "ui/Ui.h"

#include <QBoxLayout>
#include <QShowEvent>

namespace bc {

namespace {

// The status badge: its text in green or orange on a capsule of the same colour, faint.
void setBadge(ui::Box* capsule, ui::Label* badge, const QString& text, ui::Tint tint)
{
    badge->setText(text);
    badge->setTint(tint);
    capsule->setFill(ui::Box::Fill::tint, tint, 0.12);
}

} // namespace

QString PermissionsTab::footerText()
{
    return L10n::text(QString::fromUtf8("Use \u201COpen System Settings\u201D to manage permissions where your desktop "
                                        "offers them, then click \u201CRe-check\u201D to update the status shown here."));
}

PermissionsTab::PermissionsTab(PreferencesView& view, QWidget* parent)
    : PreferencesForm(parent), m_view(view)
{
    setObjectName(QStringLiteral("permissionsTab"));
    addSection(L10n::text(QStringLiteral("System Permissions")));
    // The note starts hidden, and only showStatus shows it, in the noSource state. It is handed to
    // the Accessibility row so it sits under that row's caption.
    m_sourceNote = new ui::Label(L10n::text(QStringLiteral("prefs.permissions.ax.noSource.note")), ui::caption(),
        ui::Tint::secondary, true);
    m_sourceNote->setObjectName(QStringLiteral("sourceNote"));
    m_sourceNote->hide();
    // These two appends must stay in the order of Permission, because the accessors and the states
    // array in showStatus both index m_rows by it.
    m_rows.append(addPermissionRow(QStringLiteral("Accessibility"),
        QStringLiteral("Required to capture notifications from Notification Center in real time."),
        SystemSettings::Pane::accessibility, m_sourceNote));
    m_rows.append(addPermissionRow(QStringLiteral("Full Disk Access"),
        QStringLiteral("Enables recovery of past notifications from the system database."),
        SystemSettings::Pane::fullDiskAccess));
    // Each re-check reads its own permission only.
    connect(m_rows[0].recheck, &QAbstractButton::clicked, &view, &PreferencesView::recheckAccessibility);
    connect(m_rows[1].recheck, &QAbstractButton::clicked, &view, &PreferencesView::recheckFullDiskAccess);

    // A section with no header that holds only the footer text.
    addSection();
    addTextRow(footerText());

    // Connected before the first showStatus, so every later reading by the view also repaints the
    // rows. The first call paints whatever the view holds at construction.
    connect(&view, &PreferencesView::permissionsChanged, this, &PermissionsTab::showStatus);
    showStatus();
}

PermissionsTab::Row PermissionsTab::addPermissionRow(const QString& title, const QString& caption,
    SystemSettings::Pane pane, ui::Label* note)
{
    Row out;
    // addRow gives a horizontal row, and its margins and spacing are replaced here to fit the
    // taller permission layout.
    QBoxLayout* row = rowLayout(addRow());
    row->setContentsMargins(10, 8, 10, 8);
    row->setSpacing(8);
    // The not-enabled symbol is only a starting point, since showStatus replaces it.
    out.symbol = new ui::SymbolView(QStringLiteral("xmark.circle.fill"), 17, ui::Tint::secondary);
    out.symbol->setFixedWidth(28);
    row->addWidget(out.symbol, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* titleLine = new QHBoxLayout;
    titleLine->setSpacing(6);
    auto* titleLabel = new ui::Label(title, ui::body());
    titleLabel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    titleLine->addWidget(titleLabel);
    out.capsule = new ui::Box;
    auto* cl = new QHBoxLayout(out.capsule);
    cl->setContentsMargins(6, 2, 6, 2);
    // The badge text stays empty until showStatus sets it.
    out.badge = new ui::Label(QString(), ui::systemFont(10, QFont::Medium));
    cl->addWidget(out.badge);
    // The radius is half the capsule's height, which is the badge height plus the 2 + 2 vertical
    // margins, so the capsule has round ends. For example, a badge 14 high gives a capsule 18 high
    // and a radius of 9.
    out.capsule->setRadius((out.badge->sizeHint().height() + 4) / 2.0);
    out.capsule->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    titleLine->addWidget(out.capsule, 0, Qt::AlignVCenter);
    titleLine->addStretch();
    texts->addLayout(titleLine);
    texts->addWidget(new ui::Label(caption, ui::caption(), ui::Tint::secondary, true));
    // Only the Accessibility row passes a note.
    if (note)
        texts->addWidget(note);
    row->addLayout(texts, 1);

    out.recheck = new ui::Button(L10n::text(QStringLiteral("Re-check")), ui::Button::Kind::bordered, ui::Button::Size::small);
    out.settings = new ui::Button(L10n::text(QStringLiteral("Open System Settings")), ui::Button::Kind::bordered,
        ui::Button::Size::small);
    // The two buttons one over the other, equally wide, so the texts keep room at this width.
    auto* buttons = new QVBoxLayout;
    buttons->setSpacing(4);
    // Both buttons take the wider of the two size hints. For example, hints of 90 and 130 give
    // both buttons a width of 130.
    const int width = std::max(out.recheck->sizeHint().width(), out.settings->sizeHint().width());
    // Kept together, centred, when the texts beside them take more lines.
    buttons->addStretch();
    for (ui::Button* b : { out.recheck, out.settings }) {
        b->setFixedWidth(width);
        buttons->addWidget(b);
    }
    buttons->addStretch();
    row->addLayout(buttons);
    // The pane is captured by value, so each row's button opens its own pane.
    connect(out.settings, &QAbstractButton::clicked, this, [this, pane] { openSettings(pane); });
    return out;
}

void PermissionsTab::openSettings(SystemSettings::Pane pane)
{
    // When the settings cannot be started, a localised alert is presented over this tab's window
    // instead.
    if (SystemSettings::open(pane))
        return;
    Alert alert;
    alert.title = L10n::text(QStringLiteral("prefs.permissions.noSettings.title"));
    alert.message = L10n::text(QStringLiteral("prefs.permissions.noSettings.message"));
    Alerts::shared().present(window(), alert);
}

void PermissionsTab::showStatus()
{
    // noSource applies only to Accessibility: the process is trusted, but the view reports the
    // notification-centre source as missing.
    enum class State { enabled, notEnabled, noSource };
    // Entries follow the order of m_rows. Trust is tested first, so an untrusted process reads
    // notEnabled whatever the source lookup found.
    const State states[] = {
        !m_view.axEnabled()                     ? State::notEnabled
            : m_view.notificationCentreMissing() ? State::noSource
                                                 : State::enabled,
        m_view.fdaEnabled() ? State::enabled : State::notEnabled,
    };
    for (int i = 0; i < m_rows.size(); ++i) {
        const Row& row = m_rows[i];
        switch (states[i]) {
        case State::enabled:
            row.symbol->setSymbol(QStringLiteral("checkmark.circle.fill"));
            row.symbol->setTint(ui::Tint::green);
            setBadge(row.capsule, row.badge, L10n::text(QStringLiteral("Enabled")), ui::Tint::green);
            break;
        case State::notEnabled:
            row.symbol->setSymbol(QStringLiteral("xmark.circle.fill"));
            // In the notEnabled state the symbol keeps the secondary tint while the badge turns
            // orange.
            row.symbol->setTint(ui::Tint::secondary);
            setBadge(row.capsule, row.badge, L10n::text(QStringLiteral("Not enabled")), ui::Tint::orange);
            break;
        case State::noSource:
            row.symbol->setSymbol(QStringLiteral("exclamationmark.triangle.fill"));
            row.symbol->setTint(ui::Tint::orange);
            setBadge(row.capsule, row.badge, L10n::text(QStringLiteral("prefs.permissions.ax.noSource")), ui::Tint::orange);
            break;
        }
    }
    // Only the Accessibility state decides whether the note is visible.
    m_sourceNote->setVisible(states[0] == State::noSource);
}

void PermissionsTab::showEvent(QShowEvent* event)
{
    // The base class handles the event first. A spontaneous show, which comes from the window
    // system, skips the fresh reading.
    PreferencesForm::showEvent(event);
    // Each time the tab comes into view both permissions are read afresh.
    if (!event->spontaneous())
        m_view.refreshPermissions();
}

// Each Permission value converts to a row index. at() needs that index in range, which holds for
// both enum values because the constructor adds two rows.
ui::Button* PermissionsTab::recheckButton(Permission p) const { return m_rows.at(int(p)).recheck; }
ui::Button* PermissionsTab::settingsButton(Permission p) const { return m_rows.at(int(p)).settings; }
ui::Label* PermissionsTab::badge(Permission p) const { return m_rows.at(int(p)).badge; }
ui::SymbolView* PermissionsTab::statusSymbol(Permission p) const { return m_rows.at(int(p)).symbol; }

} // namespace bc
