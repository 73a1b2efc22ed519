// Texts drawn once and copied afterwards: the game screen draws the same labels, answers,
// questions and counter values over and over, and a copy of a small image costs a fraction
// of laying out and drawing glyphs.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRgb>
#include <string>
#include <vector>

struct GdiFont;

// A text laid out in a font, broken into lines at word boundaries within a width, and drawn
// in one colour on a clear image at a device pixel ratio. Glyphs are drawn without smoothing,
// so every pixel of the image is the text's colour or clear, and copying the image changes
// exactly the pixels that drawing the text in the same place would.
struct RenderedText {
    QImage glyphs;             // at the device pixel ratio; null when nothing is drawn
    QPoint offset;             // of the image from the text's top-left corner, in logical pixels
    std::vector<QRect> lines;  // what each line's text covers, from the text's top-left corner
    int height = 0;            // of all the lines
};

// The text (8-bit) rendered as above; wrapWidth -1 breaks lines only where the text does. Kept
// while there is room, so that drawing the same text again only copies it.
const RenderedText& RenderText(const std::string& text, const GdiFont& font, int wrapWidth, QRgb colour,
                               qreal pixelRatio);
