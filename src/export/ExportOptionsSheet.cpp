/*
 * Builds the export sheet's widgets once and keeps what they show in a few fields: format, include
 * choice, exporting, error and done. refresh() copies these fields onto the widgets and then
 * resizes the sheet to fit. runExport asks the manager for a destination, copies the list, format,
 * choice and privacy settings, and runs the writer on the global thread pool. A future watcher
 * owned by the sheet brings the result back to finishExport on the main thread. Dismissal either
 * calls the opener's callback or, for a self-closing sheet, announces itself, hides and deletes
 * itself.
 */
#include "export/ExportOptionsSheet.h"

#include "export/ExportManager.h"
#include "export/ExportPrivacy.h"
#include "export/FormatCard.h"
#include "platform/Alerts.h"
#include "platform/L10n.h"
#include "platform/Symbols.h"
#include "platform/Workspace.h"
#include "store/PreferencesStore.h"
#include "ui/ProgressSpinner.h"
#include "ui/Ui.h"

#include <QCheckBox>
#include <QEvent>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLayout>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace bc {

namespace {

// Fixed width of the sheet; fitHeight computes the height for this width.
constexpr int kWidth = 460;

QString t(const char* key) { return L10n::text(QString::fromLatin1(key)); }

// Section headers: small, semibold, secondary, slightly spaced.
ui::Label* sectionHeader(const QString& text)
{
    QFont font = ui::systemFont(10, QFont::DemiBold);
    // Adds 0.5 pixels between letters, whatever the font size.
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    return new ui::Label(text, font, ui::Tint::secondary);
}

// A coloured box of a symbol and a wrapping text, as the two warnings of the sheet are drawn.
ui::Box* warningBox(const QString& symbol, const QString& text, qreal opacity, Qt::Alignment align, int symbolTop)
{
    auto* box = new ui::Box;
    box->setFill(ui::Box::Fill::tint, ui::Tint::orange, opacity);
    box->setRadius(6);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(6);
    auto* icon = new ui::SymbolView(symbol, 11, ui::Tint::orange);
    auto* label = new ui::Label(text, ui::systemFont(11), ui::Tint::orange, true);
    // A top-aligned symbol sits in its own column, pushed down by symbolTop pixels with a stretch
    // below, so it lines up with the first line of a wrapping text instead of its middle.
    if (align & Qt::AlignTop) {
        auto* iconColumn = new QVBoxLayout;
        iconColumn->setContentsMargins(0, symbolTop, 0, 0);
        iconColumn->addWidget(icon);
        iconColumn->addStretch(1);
        row->addLayout(iconColumn);
    } else {
        row->addWidget(icon, 0, Qt::AlignVCenter);
    }
    // Stretch 1 gives the label all the remaining width, so a long warning wraps instead of
    // widening the box.
    row->addWidget(label, 1);
    return box;
}

// A layout and every layout nested in it, to be measured afresh.
void invalidateAll(QLayout* layout)
{
    layout->invalidate();
    // Recurses only into nested layouts; widgets that have layouts of their own are reached by
    // fitHeight's walk over child widgets.
    for (int i = 0; i < layout->count(); ++i)
        if (QLayout* nested = layout->itemAt(i)->layout())
            invalidateAll(nested);
}

// A result row under the options: a symbol and a text in one colour.
QWidget* resultRow(const QString& symbol, ui::Tint tint, ui::Label* text)
{
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    // No bottom margin: the rows sit directly above the button row, which has its own top margin
    // of 20.
    h->setContentsMargins(20, 12, 20, 0);
    h->setSpacing(6);
    h->addWidget(new ui::SymbolView(symbol, 12, tint), 0, Qt::AlignVCenter);
    h->addWidget(text, 1);
    return row;
}

} // namespace

// A sheet whose closing is left to the opener: dismiss only calls onDismiss.
ExportOptionsSheet::ExportOptionsSheet(QList<CapturedNotification> notifications, std::function<void()> onDismiss,
    QWidget* parent)
    : QDialog(parent), m_notifications(std::move(notifications)), m_onDismiss(std::move(onDismiss))
{
    build();
}

// m_closesItself makes dismiss emit dismissed, then hide and delete this sheet.
ExportOptionsSheet::ExportOptionsSheet(QList<CapturedNotification> notifications, QWidget* parent)
    : QDialog(parent), m_notifications(std::move(notifications)), m_closesItself(true)
{
    build();
}

ExportOptionsSheet::~ExportOptionsSheet() = default;

void ExportOptionsSheet::build()
{
    setObjectName(QStringLiteral("exportOptionsSheet"));
    // Window-modal blocks input only to the parent window chain, not to the whole application.
    setWindowModality(Qt::WindowModal);
    setWindowTitle(t("export.title"));
    setAutoFillBackground(true);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    root->addLayout(buildHeader());
    root->addWidget(new ui::Divider);
    root->addLayout(buildOptions());
    root->addWidget(new ui::Divider);
    addResultRows(root);
    root->addLayout(buildButtons());
    ui::setDefaultButton(this, m_export);

    // The watcher is a child of the sheet and is deleted with it, so a result that arrives after
    // the sheet is gone is never delivered.
    m_watcher = new QFutureWatcher<ExportResult>(this);
    connect(m_watcher, &QFutureWatcher<ExportResult>::finished, this, [this] {
        // A future can finish without a result (for example when cancelled); only a present result
        // is handed on.
        if (m_watcher->future().resultCount() > 0)
            finishExport(m_watcher->result());
    });

    PreferencesStore& prefs = PreferencesStore::shared();
    // Switching global privacy mode while the sheet is open shows or hides the privacy block at
    // once.
    connect(&prefs, &PreferencesStore::globalPrivacyModeChanged, this, [this] { refresh(); });
    // Brings every widget into line with the initial state (CSV selected, choice off, no outcome)
    // and sets the first size.
    refresh();
}

// Header: symbol, title and count, close button.
QLayout* ExportOptionsSheet::buildHeader()
{
    auto* header = new QHBoxLayout;
    header->setContentsMargins(20, 20, 20, 20);
    header->setSpacing(12);
    header->addWidget(new ui::SymbolView(QStringLiteral("square.and.arrow.up.circle.fill"), 28, ui::Tint::accent));
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(new ui::Label(t("export.title"), ui::systemFont(15, QFont::DemiBold)));
    m_count = new ui::Label(L10n::format(QStringLiteral("export.count"), qint64(m_notifications.size())),
        ui::systemFont(12), ui::Tint::secondary);
    m_count->setObjectName(QStringLiteral("exportCount"));
    titles->addWidget(m_count);
    header->addLayout(titles, 1);
    m_close = new QToolButton;
    m_close->setObjectName(QStringLiteral("exportClose"));
    m_close->setAutoRaise(true);
    m_close->setCursor(Qt::PointingHandCursor);
    // Tinted here and again on palette changes; see changeEvent.
    tintCloseSymbol();
    m_close->setIconSize(QSize(18, 18));
    m_close->setAccessibleName(t("action.close"));
    m_close->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    // The close button dismisses like Cancel and Escape; nothing here stops a writer that is
    // already running.
    connect(m_close, &QToolButton::clicked, this, &ExportOptionsSheet::dismiss);
    header->addWidget(m_close, 0, Qt::AlignVCenter);
    return header;
}

// Options: formats, privacy (in global privacy mode), the plain-text warning, description.
QLayout* ExportOptionsSheet::buildOptions()
{
    auto* options = new QVBoxLayout;
    options->setContentsMargins(20, 20, 20, 20);
    options->setSpacing(20);

    options->addLayout(buildFormatCards());
    options->addWidget(buildPrivacyBlock());

    options->addWidget(new ui::Divider);
    options->addWidget(warningBox(QStringLiteral("exclamationmark.lock.fill"), t("export.plaintextWarning"), 0.07,
        Qt::AlignTop, 1));

    auto* description = new QHBoxLayout;
    description->setSpacing(6);
    description->addWidget(new ui::SymbolView(QStringLiteral("info.circle"), 11, ui::Tint::accent), 0, Qt::AlignVCenter);
    m_description = new ui::Label(QString(), ui::systemFont(11), ui::Tint::secondary, true);
    m_description->setObjectName(QStringLiteral("exportDescription"));
    description->addWidget(m_description, 1);
    options->addLayout(description);
    return options;
}

// The format header over one card per export format.
QLayout* ExportOptionsSheet::buildFormatCards()
{
    auto* formatBlock = new QVBoxLayout;
    formatBlock->setSpacing(10);
    formatBlock->addWidget(sectionHeader(t("export.format.header")));
    auto* cards = new QHBoxLayout;
    cards->setSpacing(10);
    for (ExportFormat format : ExportFormats::all()) {
        auto* card = new FormatCard(format);
        // The format is captured by value, so each card selects its own format.
        connect(card, &FormatCard::clicked, this, [this, format] { setSelectedFormat(format); });
        cards->addWidget(card, 1);
        m_cards.append(card);
    }
    formatBlock->addLayout(cards);
    return formatBlock;
}

// The choice to include hidden content, with its caption and warning; shown in global privacy mode.
QWidget* ExportOptionsSheet::buildPrivacyBlock()
{
    m_privacyBlock = new QWidget;
    m_privacyBlock->setObjectName(QStringLiteral("exportPrivacyBlock"));
    auto* privacyOuter = new QVBoxLayout(m_privacyBlock);
    privacyOuter->setContentsMargins(0, 0, 0, 0);
    privacyOuter->setSpacing(20);
    privacyOuter->addWidget(new ui::Divider);
    auto* privacy = new QVBoxLayout;
    privacy->setSpacing(10);
    privacy->addWidget(sectionHeader(t("export.privacy.header")));
    auto* check = new QHBoxLayout;
    check->setSpacing(8);
    m_includeBox = new ui::CheckBox;
    m_includeBox->setObjectName(QStringLiteral("exportIncludeHidden"));
    m_includeBox->setAccessibleName(t("export.privacy.includeHidden"));
    check->addWidget(m_includeBox, 0, Qt::AlignTop);
    auto* checkTexts = new QVBoxLayout;
    checkTexts->setSpacing(2);
    checkTexts->addWidget(new ui::Label(t("export.privacy.includeHidden"), ui::systemFont(13)));
    checkTexts->addWidget(new ui::Label(t("export.privacy.includeHidden.caption"), ui::systemFont(11),
        ui::Tint::secondary, true));
    check->addLayout(checkTexts, 1);
    privacy->addLayout(check);
    m_hiddenWarning = warningBox(QStringLiteral("exclamationmark.triangle.fill"),
        t("export.privacy.includeHidden.warning"), 0.10, Qt::AlignVCenter, 0);
    m_hiddenWarning->setObjectName(QStringLiteral("exportHiddenWarning"));
    privacy->addWidget(m_hiddenWarning);
    privacyOuter->addLayout(privacy);
    // Every toggle, whether by the user or by setChecked, goes through setIncludePrivate.
    connect(m_includeBox, &QCheckBox::toggled, this, &ExportOptionsSheet::setIncludePrivate);
    return m_privacyBlock;
}

// Outcome rows: the error of a failed export, the confirmation of a finished one.
void ExportOptionsSheet::addResultRows(QVBoxLayout* root)
{
    m_errorText = new ui::Label(QString(), ui::systemFont(11), ui::Tint::red, true);
    m_errorText->setObjectName(QStringLiteral("exportErrorText"));
    // Caps the error row at four lines of the label's font, so a long system error cannot keep
    // stretching the sheet.
    m_errorText->setMaximumHeight(m_errorText->fontMetrics().lineSpacing() * 4);
    m_errorRow = resultRow(QStringLiteral("xmark.circle.fill"), ui::Tint::red, m_errorText);
    m_errorRow->setObjectName(QStringLiteral("exportErrorRow"));
    root->addWidget(m_errorRow);
    m_doneRow = resultRow(QStringLiteral("checkmark.circle.fill"), ui::Tint::green,
        new ui::Label(t("export.done"), ui::systemFont(11), ui::Tint::green));
    m_doneRow->setObjectName(QStringLiteral("exportDoneRow"));
    root->addWidget(m_doneRow);
}

// Buttons: Cancel on the left; the progress spinner and the export button on the right.
QLayout* ExportOptionsSheet::buildButtons()
{
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(20, 20, 20, 20);
    buttons->setSpacing(8);
    m_cancel = new ui::Button(t("action.cancel"), ui::Button::Kind::bordered);
    m_cancel->setObjectName(QStringLiteral("exportCancel"));
    connect(m_cancel, &QAbstractButton::clicked, this, &ExportOptionsSheet::dismiss);
    buttons->addWidget(m_cancel);
    buttons->addStretch(1);
    m_spinner = new ProgressSpinner(12);
    m_spinner->setObjectName(QStringLiteral("exportProgress"));
    buttons->addWidget(m_spinner, 0, Qt::AlignVCenter);
    // refresh sets the text and symbol from the selected format and the export state.
    m_export = new ui::Button(QString(), ui::Button::Kind::prominent);
    m_export->setObjectName(QStringLiteral("exportButton"));
    connect(m_export, &QAbstractButton::clicked, this, &ExportOptionsSheet::runExport);
    buttons->addWidget(m_export);
    return buttons;
}

void ExportOptionsSheet::tintCloseSymbol()
{
    // The colour is fixed when the icon is made, so the icon has to be rebuilt when the palette
    // changes.
    m_close->setIcon(Symbols::icon(QStringLiteral("xmark.circle.fill"), ui::color(ui::Tint::secondary, 0.6)));
}

void ExportOptionsSheet::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // Both the widget's own palette and the application palette trigger a retint.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        tintCloseSymbol();
}

QAbstractButton* ExportOptionsSheet::exportButton() const { return m_export; }
QAbstractButton* ExportOptionsSheet::cancelButton() const { return m_cancel; }
QCheckBox* ExportOptionsSheet::includeHiddenBox() const { return m_includeBox; }
QLabel* ExportOptionsSheet::countLabel() const { return m_count; }
QLabel* ExportOptionsSheet::descriptionLabel() const { return m_description; }
QLabel* ExportOptionsSheet::errorLabel() const { return m_errorText; }
QWidget* ExportOptionsSheet::progressIndicator() const { return m_spinner; }

void ExportOptionsSheet::setSelectedFormat(ExportFormat format)
{
    m_format = format;
    refresh();
}

void ExportOptionsSheet::setIncludePrivate(bool on)
{
    // A value that differs from the box (as when the alert turns it off) is applied to the box,
    // and the re-entry then finds the two equal.
    if (m_includeBox->isChecked() != on) {
        m_includeBox->setChecked(on); // comes back here through toggled
        return;
    }
    // Only a change from off to on asks; turning it off, or a repeated on, is taken without
    // asking.
    const bool turnedOn = on && !m_includePrivate;
    m_includePrivate = on;
    // Refreshed before the alert, so the hidden-content warning already shows behind it.
    refresh();
    if (!turnedOn)
        return;
    // Turning the choice on asks first; keeping the content hidden turns it off again.
    Alert alert;
    alert.style = Alert::Style::warning;
    alert.title = t("export.privacy.confirmTitle");
    alert.message = t("export.privacy.confirmMessage");
    alert.buttons = { { t("export.privacy.includeReal"), AlertButton::Role::destructive },
        { t("export.privacy.keepHidden"), AlertButton::Role::cancel } };
    // The guarded pointer makes the callback do nothing if the sheet is gone by the time it runs.
    QPointer<ExportOptionsSheet> self(this);
    Alerts::shared().present(this, alert, [self](int button) {
        // Button 0 is the include button; any other index, including keep hidden, turns the choice
        // back off.
        if (self && button != 0)
            self->setIncludePrivate(false);
    });
}

void ExportOptionsSheet::refresh()
{
    for (FormatCard* card : m_cards)
        card->setSelected(card->format() == m_format);
    m_description->setText(L10n::text(FormatCard::descriptionKey(m_format)));
    // Read fresh on each refresh, so the block follows the current global privacy mode.
    m_privacyBlock->setVisible(PreferencesStore::shared().globalPrivacyMode());
    m_hiddenWarning->setVisible(m_includePrivate);
    m_errorText->setText(m_error);
    // An empty error hides the row, so clearing m_error is what takes an error down.
    m_errorRow->setVisible(!m_error.isEmpty());
    m_doneRow->setVisible(m_done);
    m_spinner->setVisible(m_exporting);
    if (m_exporting) {
        m_export->setSymbol(QString());
        m_export->setText(t("export.exporting"));
    } else {
        m_export->setSymbol(QStringLiteral("square.and.arrow.up"));
        m_export->setText(L10n::format(QStringLiteral("export.exportAs"), ExportFormats::rawValue(m_format)));
    }
    // An empty list never enables Export; runExport checks the same again.
    m_export->setEnabled(!m_exporting && !m_notifications.isEmpty());
    // Every refresh resizes, because any of the rows above may have appeared or gone.
    fitHeight();
}

void ExportOptionsSheet::fitHeight()
{
    // A hidden widget tells the layouts around it only on a later turn of the event loop, and the
    // sheet's size is fixed: bring every layout up to date first, nested ones included, or a
    // warning that went away would leave its height behind, spread over the rows that stay.
    for (QWidget* child : findChildren<QWidget*>()) {
        // Only widgets with a layout of their own are touched: their layouts are invalidated, and
        // each such widget asks its parent layout to measure it again.
        if (child->layout()) {
            invalidateAll(child->layout());
            child->updateGeometry();
        }
    }
    QLayout* l = layout();
    invalidateAll(l);
    l->activate();
    // Wrapping labels make the layout height-for-width, so the height is taken for the fixed
    // 460-pixel width; otherwise the size hint's height is used.
    const int height = l->hasHeightForWidth() ? l->totalHeightForWidth(kWidth) : l->totalSizeHint().height();
    setFixedSize(kWidth, height);
}

void ExportOptionsSheet::runExport()
{
    // Ignores a second press during an export, and any press when the list is empty.
    if (m_exporting || m_notifications.isEmpty())
        return;
    m_error.clear();
    m_done = false;
    // Clears the previous outcome before the save panel opens, so no stale error or done row
    // shows.
    refresh();

    QPointer<ExportOptionsSheet> self(this);
    // The save panel is modal, so events run while it is open and the sheet may be deleted before
    // it returns.
    const SaveChoice destination = ExportManager::shared().chooseDestination(m_format, this);
    if (!self)
        return;
    // A refused destination shows its message on the sheet and nothing is written.
    if (destination.isRefused()) {
        m_error = ExportManager::refusalMessage(destination.refusal);
        refresh();
        return;
    }
    // An empty path means the user cancelled: the sheet stays as it was, with no message.
    if (destination.path.isEmpty())
        return;

    m_exporting = true;
    refresh();
    // The writer gets copies of this moment's values; the settings are read here, on the main
    // thread, and never by the writer.
    ExportManager* manager = &ExportManager::shared();
    const ExportFormat format = m_format;
    const bool includePrivate = m_includePrivate;
    const ExportPrivacy privacy = ExportPrivacy::of(PreferencesStore::shared());
    // Copies the list, so the worker never reads the sheet, which may be deleted while the writer
    // runs.
    const QList<CapturedNotification> notifications = m_notifications;
    const QString path = destination.path;
    // setFuture hands the result to the watcher's finished handler set up in build, which runs on
    // the main thread.
    m_watcher->setFuture(QtConcurrent::run(QThreadPool::globalInstance(),
        [manager, format, notifications, includePrivate, path, privacy] {
            return manager->exportAs(format, notifications, includePrivate, path, privacy);
        }));
}

void ExportOptionsSheet::finishExport(const ExportResult& result)
{
    // Cleared on both outcomes, so Export is enabled again after a failure.
    m_exporting = false;
    if (!result.isSuccess()) {
        // The message stays on the sheet until the next export starts.
        m_error = result.message();
        refresh();
        return;
    }
    m_done = true;
    refresh();
    // The file is revealed while the done row is already showing, before the delayed close.
    Workspace::shared().revealFile(result.path());
    // The timer is bound to the sheet, so it does nothing if the sheet is deleted first.
    QTimer::singleShot(kCloseDelayMs, this, &ExportOptionsSheet::dismiss);
}

// Escape goes through reject, so it takes the same dismissal path as Cancel and the close button,
// never QDialog's own rejection.
void ExportOptionsSheet::reject() { dismiss(); }

void ExportOptionsSheet::dismiss()
{
    // A sheet managed by its opener is neither hidden nor deleted here; if onDismiss is empty,
    // dismissing does nothing.
    if (!m_closesItself) {
        if (m_onDismiss)
            m_onDismiss();
        return;
    }
    emit dismissed();
    hide();
    // Deleted later, because dismiss can be called from one of the sheet's own buttons or from its
    // timer.
    deleteLater();
}

} // namespace bc
