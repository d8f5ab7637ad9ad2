/*
 * Draws each row of the excluded-apps list from the model's roles, and turns a left click released
 * on the row's switch into switchClicked with the row number. paint and editorEvent both place the
 * switch through switchRect, so the spot that reacts is the spot that is drawn. The icon sits at
 * the left, the switch at the right, and the two lines of text fill the space between them.
 */
#include "preferences/AppExclusionRow.h"

#include "preferences/ExcludedAppsModel.h"
#include "ui/ArchiveIcons.h"
#include "ui/OutsideText.h"
#include "ui/Switch.h"
#include "ui/Ui.h"

#include <QMouseEvent>
#include <QPainter>

namespace bc {

namespace {
// kPadH is the inset from both row edges: the icon at the left, the switch at the right. kSpacing
// is the gap between the icon and the text, and between the text and the switch.
constexpr int kPadH = 10;
constexpr int kSpacing = 12;
} // namespace

AppExclusionRow::AppExclusionRow(QObject* parent) : QStyledItemDelegate(parent) {}

QRect AppExclusionRow::switchRect(const QRect& rowRect)
{
    // QRect::right() is left + width - 1, hence the + 1. For a row at x 0 that is 400 wide,
    // right() is 399, so the switch ends at pixel 389 and exactly kPadH (10) pixels stay free. The
    // switch is centred vertically on the row.
    return QRect(rowRect.right() - kPadH - ui::Switch::kWidth + 1, rowRect.center().y() - ui::Switch::kHeight / 2,
        ui::Switch::kWidth, ui::Switch::kHeight);
}

QSize AppExclusionRow::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    // As wide as the list gives; never wider, so no sideways scrolling.
    return { 0, kRowHeight };
}

void AppExclusionRow::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QRect r = option.rect;
    const bool excluded = index.data(ExcludedAppsModel::ExcludedRole).toBool();
    const QString bundleId = index.data(ExcludedAppsModel::BundleIdRole).toString();
    const QString appName = index.data(ExcludedAppsModel::AppNameRole).toString();
    // The opacity, fonts and pens set below are undone by restore, so they never carry over into
    // the next row.
    p->save();
    if (option.state & QStyle::State_HasFocus)
        p->fillRect(r, ui::color(ui::Tint::accent, 0.08));
    // Set before anything is drawn, so the dimming covers the icon, both texts and the switch.
    p->setOpacity(excluded ? 0.6 : 1.0);

    const QRectF icon(r.left() + kPadH, r.center().y() - kIcon / 2.0 + 0.5, kIcon, kIcon);
    ArchiveIcons::paint(*p, icon, bundleId, appName, 6);

    const QRect sw = switchRect(r);
    // textWidth is clamped at 0 for a row too narrow to leave any room between the icon and the
    // switch.
    const int textLeft = qRound(icon.right()) + kSpacing;
    const int textWidth = std::max(0, sw.left() - kSpacing - textLeft);
    const QFont nameFont = ui::body();
    const QFont idFont = ui::caption();
    const QFontMetrics nameFm(nameFont);
    const QFontMetrics idFm(idFont);
    // The name and the id are stacked with a 1-pixel gap and centred as one block. With heights 17
    // and 14, total is 32; for a row centre of 20, top is 20 - 16 + 1 = 5.
    const int total = nameFm.height() + 1 + idFm.height();
    const int top = r.center().y() - total / 2 + 1;
    // The text goes through ui::outsideText with a single line and kMaxChars before elidedText
    // cuts it to textWidth.
    const QString name = ui::outsideText(index.data().toString(), ui::Lines::single, kMaxChars);
    p->setFont(nameFont);
    p->setPen(ui::color(ui::Tint::primary));
    p->drawText(QRect(textLeft, top, textWidth, nameFm.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip,
        nameFm.elidedText(name, Qt::ElideRight, textWidth));
    p->setFont(idFont);
    p->setPen(ui::color(ui::Tint::secondary));
    p->drawText(QRect(textLeft, top + nameFm.height() + 1, textWidth, idFm.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip,
        idFm.elidedText(ui::outsideText(bundleId, ui::Lines::single, kMaxChars), Qt::ElideRight, textWidth));

    ui::Switch::paint(*p, sw, excluded);
    p->restore();
}

bool AppExclusionRow::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
    const QModelIndex& index)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* e = static_cast<QMouseEvent*>(event);
        // Only a left-button release inside the switch is taken, and returning true consumes it.
        // Every other event goes to the base delegate.
        if (e->button() == Qt::LeftButton && switchRect(option.rect).contains(e->position().toPoint())) {
            emit switchClicked(index.row());
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

} // namespace bc
