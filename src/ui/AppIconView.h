#pragma once
// The square that shows an app's icon, or, while none is known, a coloured rounded square with
// the app's initials. It fills whatever square it is given (rows 36, headers 18, preview 44).
// The static helpers let a list delegate paint the same thing without a widget per row.

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

class QPainter;

namespace bc {

class AppIconView : public QWidget {
    Q_OBJECT
public:
    // Starts with the icon the resolver has cached for the app, if any; starts no lookup.
    AppIconView(const QString& bundleId, const QString& appName, QWidget* parent = nullptr);

    // Another app: the running wait is dropped and the cached icon (or the placeholder) is shown.
    void setApp(const QString& bundleId, const QString& appName);

    bool hasIcon() const { return !m_icon.isNull(); }
    QImage icon() const { return m_icon; }

    // Identity of the loading task: "bundle:<id>" for any non-empty id, else "name:<app name>".
    QString taskId() const;
    static QString taskId(const QString& bundleId, const QString& appName);
    // Asks the resolver for the icon unless one is shown; it arrives while the view exists.
    void loadIcon();

    static QString initials(const QString& appName);
    static QColor placeholderColor(const QString& appName);
    static qint64 unicodeScalarSum(const QString& text, qint64 start);
    // The placeholder in a rectangle: rounded square (radius 7) and white initials (12 px).
    static void paintPlaceholder(QPainter& painter, const QRectF& rect, const QString& appName);
    // The icon scaled to fit, or the placeholder.
    static void paintIcon(QPainter& painter, const QRectF& rect, const QImage& icon, const QString& appName);

    QSize sizeHint() const override { return { 36, 36 }; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override { return w; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void seedFromCache();
    void cancelWait();

    QString m_bundleId;
    QString m_appName;
    QImage m_icon;
    // Lives while a request waits; deleting it drops the request's completion.
    QPointer<QObject> m_wait;
};

} // namespace bc
