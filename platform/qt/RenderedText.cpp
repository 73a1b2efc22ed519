#include "platform/qt/RenderedText.h"

#include <QGlyphRun>
#include <QPainter>
#include <QTextLayout>
#include <cmath>
#include <unordered_map>

#include "platform/qt/GdiObjects.h"
#include "platform/qt/QtText.h"

namespace {

// The widest line a layout takes: lines break only where the text does.
constexpr qreal kUnboundedWidth = 0x7fffff;

struct TextKey {
    std::string text;
    QString font;
    int wrapWidth;
    QRgb colour;
    qreal pixelRatio;
    bool operator==(const TextKey&) const = default;
};

struct TextKeyHash {
    std::size_t operator()(const TextKey& key) const
    {
        return std::hash<std::string>()(key.text) ^ (qHash(key.font) * 31) ^
               (static_cast<std::size_t>(key.wrapWidth) * 131) ^ (static_cast<std::size_t>(key.colour) * 8191) ^
               static_cast<std::size_t>(key.pixelRatio * 4);
    }
};

RenderedText Render(const std::string& text, const GdiFont& font, int wrapWidth, QRgb colour, qreal pixelRatio)
{
    const QString unicode = ToQString(text);
    // Left-aligned, each line right below the one before with its leading, on whole pixels:
    // laid out and drawn so, the glyphs land where Qt's own text drawing in a rectangle puts
    // them, and the text is laid out once for what its lines cover and for its glyphs.
    QTextLayout layout(unicode, font.font);
    qreal height = 0.0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLeadingIncluded(true);
        line.setLineWidth(wrapWidth >= 0 ? wrapWidth : kUnboundedWidth);
        line.setPosition(QPointF(0.0, height));
        height += line.height();
        if (line.leading() < 0)
            height += std::ceil(line.leading());
    }
    layout.endLayout();

    RenderedText rendered;
    QRectF covered;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        const QRectF text(line.x(), line.y(), line.naturalTextWidth(), line.height());
        rendered.lines.push_back(text.toAlignedRect());
        covered |= text;
        for (const QGlyphRun& run : line.glyphRuns())
            covered |= run.boundingRect();
    }
    rendered.height = static_cast<int>(layout.boundingRect().height());
    if (covered.isEmpty())
        return rendered;
    // A pixel more on each side for glyphs that a rounded position moves.
    const QRect area = covered.toAlignedRect().adjusted(-1, -1, 1, 1);
    rendered.offset = area.topLeft();
    rendered.glyphs = QImage((QSizeF(area.size()) * pixelRatio).toSize(), QImage::Format_ARGB32_Premultiplied);
    rendered.glyphs.setDevicePixelRatio(pixelRatio);
    rendered.glyphs.fill(Qt::transparent);
    QPainter painter(&rendered.glyphs);
    painter.setPen(QColor::fromRgb(colour));
    layout.draw(&painter, -area.topLeft());
    return rendered;
}

}  // namespace

const RenderedText& RenderText(const std::string& text, const GdiFont& font, int wrapWidth, QRgb colour,
                               qreal pixelRatio)
{
    // A countdown brings a few new texts a second; what a few questions show stays.
    constexpr qsizetype kBytesKept = 16 << 20;
    static std::unordered_map<TextKey, RenderedText, TextKeyHash> rendered;
    static qsizetype bytes = 0;
    TextKey key{text, font.key, wrapWidth, colour, pixelRatio};
    if (const auto found = rendered.find(key); found != rendered.end())
        return found->second;
    RenderedText made = Render(text, font, wrapWidth, colour, pixelRatio);
    if (bytes + made.glyphs.sizeInBytes() > kBytesKept) {
        rendered.clear();
        bytes = 0;
    }
    bytes += made.glyphs.sizeInBytes();
    return rendered.emplace(std::move(key), std::move(made)).first->second;
}
