#include "diagnostics/DiagnosticsWindow.h"

#include "platform/L10n.h"
#include "store/DiagnosticsStore.h"
#include "ui/Ui.h"

#include <QApplication>
#include <QListWidget>
#include <QScreen>
#include <QVBoxLayout>

namespace bc {

namespace {

const QString title = QStringLiteral("Brindlecast Diagnostics");

class DiagnosticsView : public QWidget {
public:
    explicit DiagnosticsView(DiagnosticsStore& store) : m_store(store)
    {
        auto* v = new QVBoxLayout(this);
        v->setContentsMargins(20, 20, 20, 20);
        v->addWidget(new ui::Label(L10n::text(QStringLiteral("diag.placeholder")), ui::caption(), ui::Tint::secondary));
        m_list = new QListWidget;
        v->addWidget(m_list, 1);
        connect(&m_store, &DiagnosticsStore::entriesChanged, this, [this] { refresh(); });
        refresh();
    }

private:
    void refresh()
    {
        m_list->clear();
        for (const DiagnosticEntry& e : m_store.entries())
            m_list->addItem(QStringLiteral("%1  [%2]  %3")
                                .arg(e.timestamp.toString(QStringLiteral("HH:mm:ss")), DiagnosticEntry::rawValue(e.category),
                                    e.message));
    }
    DiagnosticsStore& m_store;
    QListWidget* m_list = nullptr;
};

} // namespace

void openDiagnosticsWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowTitle() == title) {
            ui::bringToFront(w);
            return;
        }
    auto* w = new DiagnosticsView(DiagnosticsStore::shared());
    w->setWindowTitle(title);
    w->setWindowFlags(Qt::Window);
    // Nobody keeps it: it goes when it is closed, and the next request builds a new one.
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setMinimumSize(600, 480);
    w->resize(760, 640);
    if (QScreen* s = QGuiApplication::primaryScreen())
        w->move(s->availableGeometry().center() - QPoint(380, 320));
    ui::bringToFront(w);
}

} // namespace bc
