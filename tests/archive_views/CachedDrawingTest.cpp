// Cards, icons and the scroll handle of the archive list are drawn once and copied after. A copy
// must land on the pixels the drawing itself would cover, at the same strength, wherever the
// painter stands: on an image, moved by a fraction of a pixel, on a high-density image, and on a
// widget that lies inside a window (the list inside the archive window). Drawings that differ in
// anything never get each other's copy, however they follow each other. At any device pixel ratio
// the painter is handed the cached pixmap itself, at that ratio, and never a copy made for the
// draw.

#include "ui/CachedDrawing.h"

#include <QImage>
#include <QList>
#include <QPainter>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainterPath>
#include <QPixmap>
#include <QPixmapCache>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>

using namespace bc;

namespace {

constexpr QRectF kShape(10, 12, 80, 30);

// Antialiased edges, a translucent fill and a hairline inside its edge: what a card is made of.
void drawShape(QPainter& p, const QRectF& r)
{
    QPainterPath fill;
    fill.addRoundedRect(r, 8, 8);
    p.fillPath(fill, QColor(40, 90, 200, 120));
    QPainterPath edge;
    edge.addRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    p.setPen(QPen(QColor(0, 0, 0, 90), 1));
    p.drawPath(edge);
}

void paint(QPainter& p, bool cached)
{
    p.setRenderHint(QPainter::Antialiasing);
    if (cached)
        ui::drawCached(p, kShape, QStringLiteral("test shape"), drawShape);
    else
        drawShape(p, kShape);
}

// A widget at an offset inside a window, painting the shape one way or the other.
class ShapeWidget : public QWidget {
public:
    ShapeWidget(bool cached, QWidget* parent) : QWidget(parent), m_cached(cached) { }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        paint(p, m_cached);
    }

private:
    bool m_cached;
};

// How far apart the two pictures are at their most different pixel and channel, and how many
// pixels the drawing covers at all (a test of nothing drawn would pass).
struct Difference {
    int largest = 0;
    int covered = 0;
};

Difference compare(const QImage& a, const QImage& b)
{
    Difference d;
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(x.size(), y.size());
    const QRgb background = x.pixel(0, 0);
    for (int row = 0; row < std::min(x.height(), y.height()); ++row)
        for (int col = 0; col < std::min(x.width(), y.width()); ++col) {
            const QRgb p = x.pixel(col, row);
            const QRgb q = y.pixel(col, row);
            d.covered += p != background ? 1 : 0;
            d.largest = std::max({ d.largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q)) });
        }
    return d;
}

QImage onImage(bool cached, qreal ratio, QPointF moved)
{
    QImage image(QSize(120, 60) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::white);
    QPainter p(&image);
    p.translate(moved);
    paint(p, cached);
    return image;
}

QImage inWindow(bool cached)
{
    QWidget window;
    window.resize(200, 120);
    window.setAutoFillBackground(true);
    ShapeWidget shape(cached, &window);
    shape.setGeometry(30, 40, 120, 60);
    return window.grab().toImage();
}

} // namespace

TEST(CachedDrawing, LandsWhereTheDrawingItselfWould)
{
    const struct {
        const char* where;
        std::function<QImage(bool cached)> picture;
    } cases[] = {
        { "on an image", [](bool cached) { return onImage(cached, 1, {}); } },
        { "moved by a fraction of a pixel", [](bool cached) { return onImage(cached, 1, { 5.25, 7.5 }); } },
        { "on a high-density image", [](bool cached) { return onImage(cached, 2, { 3, 1.75 }); } },
        { "on a widget inside a window", [](bool cached) { return inWindow(cached); } },
    };
    for (const auto& c : cases) {
        QPixmapCache::clear();
        const QImage drawn = c.picture(false);
        const QImage firstCopy = c.picture(true); // drawn into the cache, then copied
        const QImage laterCopy = c.picture(true); // copied from the cache
        for (const QImage* copy : { &firstCopy, &laterCopy }) {
            const Difference d = compare(drawn, *copy);
            EXPECT_GT(d.covered, 500) << c.where;
            EXPECT_LE(d.largest, 3) << c.where;
        }
    }
}

namespace {

// One drawing of the shape, on an image of its own, in every way a copy can differ.
struct Drawing {
    const char* what = "";
    qreal ratio = 1;     // the image's device pixel ratio
    qreal scale = 1;     // the painter's own scale
    QPointF moved;       // where the painter stands
    QRectF shape = kShape;
    QColor fill = QColor(40, 90, 200, 120);
    QString look = QStringLiteral("test shape blue");

    QImage picture(bool cached) const
    {
        QImage image(QSize(240, 120) * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::white);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(moved);
        p.scale(scale, scale);
        const QColor colour = fill;
        const auto draw = [colour](QPainter& dp, const QRectF& r) {
            QPainterPath path;
            path.addRoundedRect(r, 8, 8);
            dp.fillPath(path, colour);
        };
        if (cached)
            ui::drawCached(p, shape, look, draw);
        else
            draw(p, shape);
        return image;
    }
};

} // namespace

TEST(CachedDrawing, DrawingsThatDifferNeverShareACopy)
{
    // Each pair differs in one thing only; the second is drawn while the first's copy is cached.
    const auto drawing = [](const char* what, const std::function<void(Drawing&)>& change = {}) {
        Drawing d;
        d.what = what;
        if (change)
            change(d);
        return d;
    };
    const struct {
        Drawing first;
        Drawing second;
    } pairs[] = {
        { drawing("80 wide"), drawing("81 wide", [](Drawing& d) { d.shape = kShape.adjusted(0, 0, 1, 0); }) },
        { drawing("30 high"), drawing("31 high", [](Drawing& d) { d.shape = kShape.adjusted(0, 0, 0, 1); }) },
        { drawing("blue"), drawing("red", [](Drawing& d) {
              d.fill = QColor(200, 40, 40, 200);
              d.look = QStringLiteral("test shape red");
          }) },
        { drawing("a quarter pixel in", [](Drawing& d) { d.moved = { 0.25, 0 }; }),
            drawing("three quarters in", [](Drawing& d) { d.moved = { 0.75, 0 }; }) },
        { drawing("at density 1"), drawing("at density 2", [](Drawing& d) { d.ratio = 2; }) },
        // As many device pixels, corners of another radius.
        { drawing("160 by 60", [](Drawing& d) { d.shape = QRectF(10, 12, 160, 60); }),
            drawing("80 by 30 at scale 2", [](Drawing& d) {
                d.shape = QRectF(5, 6, 80, 30);
                d.scale = 2;
            }) },
        { drawing("at density 2 and scale 1", [](Drawing& d) { d.ratio = 2; }),
            drawing("at density 1 and scale 2", [](Drawing& d) { d.scale = 2; }) },
        { drawing("at density 2 and scale 1.5", [](Drawing& d) {
              d.ratio = 2;
              d.scale = 1.5;
          }),
            drawing("at density 1.5 and scale 2", [](Drawing& d) {
                d.ratio = 1.5;
                d.scale = 2;
            }) },
    };
    QPixmapCache::clear(); // once: every drawing below meets the copies of those before it
    for (const auto& pair : pairs) {
        const std::string names = std::string(pair.first.what) + " / " + pair.second.what;
        const QImage firstDrawn = pair.first.picture(false);
        const QImage secondDrawn = pair.second.picture(false);
        // One after the other, twice: each is drawn into the cache, then copied from it.
        for (int round = 0; round < 2; ++round)
            for (const auto& [drawing, drawn] :
                { std::pair(&pair.first, &firstDrawn), std::pair(&pair.second, &secondDrawn) }) {
                const Difference d = compare(*drawn, drawing->picture(true));
                EXPECT_GT(d.covered, 500) << drawing->what << " (" << names << ")";
                EXPECT_LE(d.largest, 3) << drawing->what << " (" << names << "), round " << round;
            }
        // The two are told apart at all: where they are the same size, they differ by more than
        // the copies may.
        if (firstDrawn.size() == secondDrawn.size()) {
            EXPECT_GT(compare(firstDrawn, secondDrawn).largest, 3) << names;
        }
    }
}

namespace {

// A screen of a given device pixel ratio that records the pixmaps painted on it: which pixmap
// (its cache key names its pixels: a copy has another), at which ratio and where.
class PixmapRecorder : public QPaintDevice {
public:
    struct Drawn {
        qint64 pixmap = 0;
        qreal ratio = 0;
        QRectF target;
    };

    explicit PixmapRecorder(int ratio) : m_ratio(ratio) { }
    ~PixmapRecorder() override = default;

    QPaintEngine* paintEngine() const override { return &m_engine; }
    const QList<Drawn>& drawn() const { return m_engine.drawn; }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth:
            return 240;
        case PdmHeight:
            return 120;
        case PdmWidthMM:
            return 64;
        case PdmHeightMM:
            return 32;
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDevicePixelRatio:
            return m_ratio;
        case PdmDevicePixelRatioScaled:
            return int(m_ratio * devicePixelRatioFScale());
        default:
            return QPaintDevice::metric(m);
        }
    }

private:
    class Engine : public QPaintEngine {
    public:
        Engine() : QPaintEngine(QPaintEngine::AllFeatures) { }
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override { }
        void drawPixmap(const QRectF& r, const QPixmap& pm, const QRectF&) override
        {
            drawn.append({ pm.cacheKey(), pm.devicePixelRatio(), r });
        }
        Type type() const override { return QPaintEngine::User; }

        QList<Drawn> drawn;
    };

    mutable Engine m_engine;
    int m_ratio;
};

} // namespace

TEST(CachedDrawing, PaintsTheCachedPixmapItselfAtTheScreensRatio)
{
    for (const int ratio : { 1, 2 }) {
        QPixmapCache::clear();
        PixmapRecorder screen(ratio);
        for (int draw = 0; draw < 3; ++draw) {
            QPainter p(&screen);
            paint(p, true);
        }
        ASSERT_EQ(screen.drawn().size(), 3) << "ratio " << ratio;
        for (const PixmapRecorder::Drawn& d : screen.drawn()) {
            EXPECT_EQ(d.ratio, ratio);
            EXPECT_EQ(d.target, kShape) << "ratio " << ratio;
        }
        // The first draw fills the cache; the later ones paint the very pixmap it holds. A ratio
        // set on the pixmap found there would copy all of its pixels, on every draw.
        EXPECT_EQ(screen.drawn().at(1).pixmap, screen.drawn().at(0).pixmap) << "ratio " << ratio;
        EXPECT_EQ(screen.drawn().at(2).pixmap, screen.drawn().at(0).pixmap) << "ratio " << ratio;
    }
}
