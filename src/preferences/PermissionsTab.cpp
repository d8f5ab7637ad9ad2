#include "preferences/PermissionsTab.h"

#include "platform/L10n.h"
#include "preferences/PreferencesView.h"
#include "ui/Ui.h"

#include <QBoxLayout>
#include <QShowEvent>

namespace bc {

namespace {

// The status badge: its text in green or orange on a capsule of the same colour, faint.
void setBadge(ui::Box* capsule, ui::Label* badge, bool enabled)
{
    const ui::Tint tint = enabled ? ui::Tint::green : ui::Tint::orange;
    badge->setText(enabled ? L10n::text(QStringLiteral("Enabled")) : L10n::text(QStringLiteral("Not enabled")));
    badge->setTint(tint);
    capsule->setFill(ui::Box::Fill::tint, tint, 0.12);
}

} // namespace

QString PermissionsTab::footerText()
{
    return L10n::text(QString::fromUtf8("macOS does not allow apps to grant or revoke permissions directly. Use "
                                        "\u201COpen System Settings\u201D to manage each permission, then tap "
                                        "\u201CRe-check\u201D to update the status shown here."));
}

PermissionsTab::PermissionsTab(PreferencesView& view, QWidget* parent)
    : PreferencesForm(parent), m_view(view)
{
    setObjectName(QStringLiteral("permissionsTab"));
    addSection(L10n::text(QStringLiteral("System Permissions")));
    m_rows.append(addPermissionRow(QStringLiteral("Accessibility"),
        QStringLiteral("Required to capture notifications from Notification Center in real time."),
        SystemSettings::Pane::accessibility));
    m_rows.append(addPermissionRow(QStringLiteral("Full Disk Access"),
        QStringLiteral("Enables recovery of past notifications from the system database."),
        SystemSettings::Pane::fullDiskAccess));
    // Each re-check reads its own permission only.
    connect(m_rows[0].recheck, &QAbstractButton::clicked, &view, &PreferencesView::recheckAccessibility);
    connect(m_rows[1].recheck, &QAbstractButton::clicked, &view, &PreferencesView::recheckFullDiskAccess);

    addSection();
    addTextRow(footerText());

    connect(&view, &PreferencesView::permissionsChanged, this, &PermissionsTab::showStatus);
    showStatus();
}

PermissionsTab::Row PermissionsTab::addPermissionRow(const QString& title, const QString& caption, SystemSettings::Pane pane)
{
    Row out;
    QBoxLayout* row = rowLayout(addRow());
    row->setContentsMargins(10, 8, 10, 8);
    row->setSpacing(8);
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
    out.badge = new ui::Label(QString(), ui::systemFont(10, QFont::Medium));
    cl->addWidget(out.badge);
    out.capsule->setRadius((out.badge->sizeHint().height() + 4) / 2.0);
    out.capsule->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    titleLine->addWidget(out.capsule, 0, Qt::AlignVCenter);
    titleLine->addStretch();
    texts->addLayout(titleLine);
    texts->addWidget(new ui::Label(caption, ui::caption(), ui::Tint::secondary, true));
    row->addLayout(texts, 1);

    out.recheck = new ui::Button(L10n::text(QStringLiteral("Re-check")), ui::Button::Kind::bordered, ui::Button::Size::small);
    out.settings = new ui::Button(L10n::text(QStringLiteral("Open System Settings")), ui::Button::Kind::bordered,
        ui::Button::Size::small);
    // The two buttons one over the other, equally wide, so the texts keep room at this width.
    auto* buttons = new QVBoxLayout;
    buttons->setSpacing(4);
    const int width = std::max(out.recheck->sizeHint().width(), out.settings->sizeHint().width());
    for (ui::Button* b : { out.recheck, out.settings }) {
        b->setFixedWidth(width);
        buttons->addWidget(b);
    }
    row->addLayout(buttons);
    // Fire and forget: a settings program that does not start shows nothing.
    connect(out.settings, &QAbstractButton::clicked, this, [pane] { SystemSettings::open(pane); });
    return out;
}

void PermissionsTab::showStatus()
{
    const bool states[] = { m_view.axEnabled(), m_view.fdaEnabled() };
    for (int i = 0; i < m_rows.size(); ++i) {
        const bool on = states[i];
        m_rows[i].symbol->setSymbol(on ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("xmark.circle.fill"));
        m_rows[i].symbol->setTint(on ? ui::Tint::green : ui::Tint::secondary);
        setBadge(m_rows[i].capsule, m_rows[i].badge, on);
    }
}

void PermissionsTab::showEvent(QShowEvent* event)
{
    PreferencesForm::showEvent(event);
    // Each time the tab comes into view both permissions are read afresh.
    if (!event->spontaneous())
        m_view.refreshPermissions();
}

ui::Button* PermissionsTab::recheckButton(Permission p) const { return m_rows.at(int(p)).recheck; }
ui::Button* PermissionsTab::settingsButton(Permission p) const { return m_rows.at(int(p)).settings; }
ui::Label* PermissionsTab::badge(Permission p) const { return m_rows.at(int(p)).badge; }
ui::SymbolView* PermissionsTab::statusSymbol(Permission p) const { return m_rows.at(int(p)).symbol; }

} // namespace bc
