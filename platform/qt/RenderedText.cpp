#include "platform/qt/RenderedText.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>
#include <QStaticText>
#include <QTextLayout>
#include <unordered_map>

#include "platform/qt/GdiObjects.h"
#include "platform/qt/QtText.h"

namespace {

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
    // The lines as a static text lays them out (left-aligned, each below the one before, with
    // the font's leading between them), for what each covers; the glyphs themselves are drawn
    // by the static text, so that they land on the pixels they always have.
    QTextLayout layout(unicode, font.font);
    const qreal leading = QFontMetricsF(font.font).leading();
    qreal height = -leading;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        if (wrapWidth >= 0)
            line.setLineWidth(wrapWidth);
        height += leading;
        line.setPosition(QPointF(0.0, height));
        height += line.height();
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
    QStaticText glyphs(unicode);
    glyphs.setTextFormat(Qt::PlainText);
    glyphs.setTextWidth(wrapWidth);
    QPainter painter(&rendered.glyphs);
    painter.setFont(font.font);
    painter.setPen(QColor::fromRgb(colour));
    painter.drawStaticText(-area.topLeft(), glyphs);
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
