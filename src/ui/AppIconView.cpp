/*
 * Shows an app's icon in a widget, and paints the same picture statically for delegates. The view
 * starts from the resolver's cache and, when shown or given another app, asks the resolver once
 * through a throwaway context object it owns; deleting that object drops the request. Without an
 * icon it paints a rounded square in a colour picked from the name's code points, with up to two
 * initials.
 */
#include "ui/AppIconView.h"

#include "ui/AppIconResolver.h"
#include "ui/OutsideText.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextBoundaryFinder>
#include <cstdlib>

namespace bc {

namespace {

bool isBlank(QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; }

// The first n user-perceived characters of a text.
QString firstCharacters(const QString& text, int n)
{
    // Counts grapheme clusters, so a letter with a combining accent is one character.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (int i = 0; i < n; ++i) {
        const qsizetype next = finder.toNextBoundary();
        // Stops at the text's end: a name shorter than n gives the whole name.
        if (next < 0)
            break;
        end = next;
    }
    return text.left(end);
}

} // namespace

AppIconView::AppIconView(const QString& bundleId, const QString& appName, QWidget* parent)
    : QWidget(parent), m_bundleId(bundleId), m_appName(appName)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    seedFromCache();
}

void AppIconView::seedFromCache()
{
    const auto cached = AppIconResolver::shared().cachedIcon(AppIconResolver::cacheKey(m_bundleId, m_appName));
    m_icon = cached ? *cached : QImage();
}

void AppIconView::cancelWait()
{
    delete m_wait.data();
    m_wait = nullptr;
}

void AppIconView::setApp(const QString& bundleId, const QString& appName)
{
    if (bundleId == m_bundleId && appName == m_appName)
        return;
    // Only a change of task restarts loading; a new name under the same non-empty bundle id keeps
    // the icon and only repaints.
    const bool newTask = taskId(bundleId, appName) != taskId();
    m_bundleId = bundleId;
    m_appName = appName;
    if (newTask) {
        cancelWait();
        seedFromCache();
        // A hidden view waits for showEvent to load.
        if (isVisible())
            loadIcon();
    }
    update();
}

QString AppIconView::taskId(const QString& bundleId, const QString& appName)
{
    if (!bundleId.isEmpty())
        return QStringLiteral("bundle:") + bundleId;
    return QStringLiteral("name:") + appName;
}

QString AppIconView::taskId() const { return taskId(m_bundleId, m_appName); }

void AppIconView::loadIcon()
{
    if (!m_icon.isNull() || m_wait)
        return;
    // The wait object is a child of the view, so destroying the view also drops the completion.
    auto* wait = new QObject(this);
    m_wait = wait;
    // With a cached icon the completion runs inside this call, which is why m_wait is set first.
    AppIconResolver::shared().icon(m_bundleId, m_appName, wait, [this, wait](const QImage& image) {
        // The context keeps this call from outliving the view or its task.
        if (m_wait == wait) {
            m_icon = image;
            update();
        }
        wait->deleteLater();
    });
}

void AppIconView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    loadIcon();
}

void AppIconView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const int side = std::min(width(), height());
    // Centres the largest square that fits: 50 by 36 gives a 36 square at x 7.
    const QRectF square((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    paintIcon(p, square, m_icon, m_appName);
}

QString AppIconView::initials(const QString& appName)
{
    QStringList words;
    QString word;
    // Words are split on tabs and space separators; runs of blanks make no empty words.
    for (QChar c : appName) {
        if (isBlank(c)) {
            if (!word.isEmpty())
                words.append(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.isEmpty())
        words.append(word);
    QString out;
    // Example: "Visual Studio Code" gives VS; a one-word name such as "Mail" gives its first two
    // characters, MA.
    if (words.size() < 2)
        out = firstCharacters(appName, 2);
    else
        out = firstCharacters(words.at(0), 1) + firstCharacters(words.at(1), 1);
    return out.toUpper();
}

qint64 AppIconView::unicodeScalarSum(const QString& text, qint64 start)
{
    qint64 sum = start;
    for (char32_t c : text.toUcs4())
        sum += static_cast<qint64>(c);
    return sum;
}

QColor AppIconView::placeholderColor(const QString& appName)
{
    // Blue, purple, pink, orange, green, teal, indigo, cyan.
    static const QColor palette[] = { QColor(0, 122, 255), QColor(175, 82, 222), QColor(255, 45, 85),
        QColor(255, 149, 0), QColor(52, 199, 89), QColor(48, 176, 199), QColor(88, 86, 214), QColor(50, 173, 230) };
    // Example: "AB" sums to 65 + 66 = 131, and 131 % 8 = 3 picks orange.
    const qint64 index = std::llabs(unicodeScalarSum(appName, 0)) % 8;
    return palette[index];
}

void AppIconView::paintPlaceholder(QPainter& painter, const QRectF& rect, const QString& appName)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(rect, 7, 7);
    painter.fillPath(path, placeholderColor(appName));
    QFont font = painter.font();
    font.setPixelSize(12);
    font.setWeight(QFont::DemiBold);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(rect, Qt::AlignCenter, ui::outsideText(initials(appName)));
    painter.restore();
}

void AppIconView::paintIcon(QPainter& painter, const QRectF& rect, const QImage& icon, const QString& appName)
{
    // A null icon, as when nothing is cached yet, paints the placeholder instead.
    if (icon.isNull()) {
        paintPlaceholder(painter, rect, appName);
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QSizeF size = icon.size();
    // Example: a 36 by 18 icon in a 44 square becomes 44 by 22, centred with 11 clear above and
    // below.
    size.scale(rect.size(), Qt::KeepAspectRatio);
    const QRectF target(rect.center().x() - size.width() / 2, rect.center().y() - size.height() / 2, size.width(),
        size.height());
    painter.drawImage(target, icon);
    painter.restore();
}

} // namespace bc
