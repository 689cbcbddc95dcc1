/*
 * Draws the poster of a two-file comparison in memory and also turns a level difference into a
 * picture on its own. render() writes the heading, then takes one of two branches: the difference
 * alone in a tall plot, or A above B in two equal plots. Either branch records its plot
 * rectangles, which the shared end of the method uses for the frames and the time axis. The
 * helpers change the font and pen of the painter they are given, so text drawn after a helper
 * needs both set again.
 */
#include "Tonaro/Export/ComparisonPosterPainter.h"

#include "Tonaro/Export/SpectrogramBitmapRenderer.h"
#include "Tonaro/Presentation/QualityVerdictPresenter.h"
#include "Tonaro/Presentation/ValueFormatting.h"
#include "TonaroDomain/DifferencePalette.h"
#include "TonaroDomain/TonaroError.h"

#include <QColorSpace>
#include <QFont>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tonaro {

namespace {

using namespace ValueFormatting;

constexpr int posterWidth = 1600;
constexpr int posterHeight = 900;
constexpr double plotLeft = 80;
// The plot is 1600 − 80 − 110 = 1410 pixels wide: the left 80 hold the frequency labels, the right
// 110 the legend, which starts at 1490 + 22 = 1512, and its labels. The 80 here must stay equal to
// plotLeft.
constexpr double plotWidth = posterWidth - 80 - 110;
constexpr double plotRight = plotLeft + plotWidth;
constexpr double firstTop = 116;
// The 40 pixels left below the plots take the tick marks and the time labels.
constexpr double bottom = posterHeight - 40;
constexpr double labelHeight = 22;
constexpr double gap = 12;
constexpr double legendLeft = plotRight + 22;
constexpr double legendWidth = 16;

const QString systemFamily = QStringLiteral("DejaVu Sans");
const QString monospacedFamily = QStringLiteral("DejaVu Sans Mono");

QFont font(const QString& family, int pixels, QFont::Weight weight) {
    QFont result(family);
    result.setPixelSize(pixels);
    result.setWeight(weight);
    return result;
}

QColor white(double alpha) {
    return QColor::fromRgbF(1, 1, 1, static_cast<float>(alpha));
}

// The rectangle is far wider than the poster so that a long file name stays on one line; what
// passes the poster's right edge is not drawn.
void drawText(QPainter& painter, double x, double y, const QString& text) {
    painter.drawText(QRectF(x, y, 4 * posterWidth, 200), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
}

QString sideLine(const QString& letter, const AudioFileInfo& info, const std::optional<QualityReport>& quality) {
    QString line = letter + QStringLiteral(" · ") + QString::fromStdString(info.fileName());
    if (quality)
        line += QStringLiteral("   —   ") + QualityVerdictPresenter{*quality}.headline();
    return line;
}

// One picture in its time span of the plot rectangle, as high as its Nyquist frequency reaches on the axis.
void drawPicture(QPainter& painter, const QImage& picture, const QRectF& plot, std::pair<double, double> span,
                 double bandFraction) {
    // A span of 0.25 to 1.0 starts at 80 + 352.5 = 432.5 and is 1057.5 pixels wide; clamping keeps
    // the picture inside the plot.
    const double left = plot.left() + plot.width() * std::clamp(span.first, 0.0, 1.0);
    const double right = plot.left() + plot.width() * std::clamp(span.second, 0.0, 1.0);
    const double height = plot.height() * std::clamp(bandFraction, 0.0, 1.0);
    // Negated comparisons also catch NaN, such as the 0 / 0 fraction when both Nyquist frequencies
    // are zero.
    if (!(right > left) || !(height > 0))
        return;
    // Anchored at the plot's bottom, where 0 Hz lies. A Nyquist frequency of 22050 Hz on a 48000
    // Hz axis fills the lowest 158 of 344 pixels and leaves the background above.
    const QRectF target(left, plot.bottom() - height, right - left, height);
    painter.drawImage(target.topLeft(), picture.scaled(int(std::lround(target.width())),
                                                       int(std::lround(target.height())), Qt::IgnoreAspectRatio,
                                                       Qt::SmoothTransformation));
}

void drawFrequencyAxis(QPainter& painter, const QRectF& plot, double nyquist) {
    const QFont labelFont = font(monospacedFamily, 11, QFont::Medium);
    const QFontMetricsF metrics(labelFont);
    painter.setFont(labelFont);
    if (!(nyquist > 0))
        return;
    // Asks for about one tick per 60 pixels and at least two: 5 for a plot 344 pixels high, 12 for
    // one of 722.
    for (double value : linearTicks(std::max(2, int(plot.height() / 60)), 0, nyquist)) {
        const double y = plot.bottom() - plot.height() * value / nyquist;
        const QString label = frequencyLabel(value, false);
        painter.setPen(QPen(white(0.4), 1));
        painter.drawLine(QPointF(plotLeft - 6, y), QPointF(plotLeft, y));
        painter.setPen(white(0.7));
        drawText(painter, plotLeft - 10 - metrics.horizontalAdvance(label), y - 7, label);
    }
}

void drawLegend(QPainter& painter, double top, double height, const std::vector<ColorStop>& stops, float lower,
                float upper) {
    // Runs from bottom to top, so stop position 0 falls at the bottom, where the label of `lower`
    // goes.
    QLinearGradient gradient(QPointF(legendLeft, top + height), QPointF(legendLeft, top));
    for (const ColorStop& stop : stops)
        gradient.setColorAt(stop.position, QColor::fromRgbF(stop.color[0], stop.color[1], stop.color[2], 1.0f));
    painter.fillRect(QRectF(legendLeft, top, legendWidth, height), gradient);
    painter.setFont(font(monospacedFamily, 11, QFont::Medium));
    painter.setPen(white(0.7));
    // With −30 to +30 dB over 722 pixels, 0 dB lies 361 below the top; the 7 pixels taken off
    // centre the small text on its level.
    for (double value : linearTicks(8, lower, upper))
        drawText(painter, legendLeft + legendWidth + 6, top + (upper - value) / (upper - lower) * height - 7,
                 decibelLabel(static_cast<float>(value)));
}

} // namespace

std::optional<QImage> ComparisonPosterPainter::differenceImage(const Spectrogram& difference, float span) {
    const int64_t columns = difference.layout.columnCount;
    const int64_t bins = difference.layout.binCount;
    // The loops below read columns × bins values without further checks, so a short vector must
    // stop here. A span that is zero, negative or NaN would spoil the division by 2 × span.
    if (columns <= 0 || bins <= 0 || difference.values.size() < size_t(columns * bins) || !(span > 0))
        return std::nullopt;
    QImage image(int(columns), int(bins), QImage::Format_RGB32);
    if (image.isNull())
        return std::nullopt;
    // The palette is evaluated 256 times here instead of once per cell.
    std::vector<QRgb> table(256);
    for (int entry = 0; entry < 256; ++entry) {
        const RGBAColor color = DifferencePalette::color(float(entry) / 255.0f);
        table[size_t(entry)] = qRgb(int(color[0] * 255), int(color[1] * 255), int(color[2] * 255));
    }
    for (int64_t bin = 0; bin < bins; ++bin) {
        // Image rows run downwards, so bin 0 goes into the last row.
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(int(bins - 1 - bin)));
        for (int64_t column = 0; column < columns; ++column) {
            // Values are stored column after column: with 1025 bins, bin 3 of column 2 is at 2 ×
            // 1025 + 3 = 2053.
            const float value = difference.values[size_t(column * bins + bin)];
            // With a span of 30, −30 dB gives entry 0, 0 dB entry 127, +15 dB entry 191 and +30 dB
            // entry 255; levels beyond the span take the end colours.
            const float normalised = std::clamp((value + span) / (2 * span), 0.0f, 1.0f);
            row[column] = table[size_t(std::min(255, int(normalised * 255.0f)))];
        }
    }
    return image;
}

QImage ComparisonPosterPainter::render(const SpectrogramExportRequest& request) {
    if (!request.comparison)
        throw TonaroError::exportFailed("No hay datos que exportar");
    const ComparisonExport& comparison = *request.comparison;
    QImage poster(posterWidth, posterHeight, QImage::Format_RGB32);
    if (poster.isNull())
        throw TonaroError::exportFailed("No hay datos que exportar");
    // Only tags the image as sRGB; no pixel is converted.
    poster.setColorSpace(QColorSpace::SRgb);
    poster.fill(QColor::fromRgbF(0.02f, 0.024f, 0.055f));
    QPainter painter(&poster);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);

    painter.setFont(font(systemFamily, 22, QFont::DemiBold));
    painter.setPen(white(1));
    // Both names go into a single arg() call, which replaces the markers at once; chained calls
    // would also replace a "%2" that is part of the first file's name.
    drawText(painter, plotLeft, 22,
             QStringLiteral("Comparación: %1 y %2")
                 .arg(QString::fromStdString(request.info.fileName()),
                      QString::fromStdString(comparison.secondInfo.fileName())));
    painter.setFont(font(systemFamily, 14, QFont::Normal));
    painter.setPen(white(0.7));
    drawText(painter, plotLeft, 56, comparison.summary);

    const double firstNyquist = request.spectrogram.layout.nyquistFrequency();
    const double secondNyquist = comparison.secondSpectrogram.layout.nyquistFrequency();
    const QFont labelFont = font(systemFamily, 13, QFont::DemiBold);
    std::vector<QRectF> plots;
    if (comparison.showsDifference) {
        const auto picture = differenceImage(comparison.difference, comparison.differenceLimit);
        if (!picture)
            throw TonaroError::exportFailed("No hay datos que exportar");
        const QRectF plot(plotLeft, firstTop + labelHeight, plotWidth, bottom - firstTop - labelHeight);
        painter.setFont(labelFont);
        painter.setPen(white(0.9));
        drawText(painter, plotLeft, firstTop, QStringLiteral("Diferencia A − B"));
        // The axis ends at the difference's own Nyquist frequency, so the picture takes the full
        // height.
        drawPicture(painter, *picture, plot, comparison.differenceSpan, 1.0);
        drawFrequencyAxis(painter, plot, comparison.difference.layout.nyquistFrequency());
        drawLegend(painter, plot.top(), plot.height(), DifferencePalette::colorStops(), -comparison.differenceLimit,
                   comparison.differenceLimit);
        plots.push_back(plot);
    } else {
        // A and B share palette and level range, so the same colour means the same level in both.
        // makeImage takes the upper level before the lower, drawLegend the lower first.
        const auto first = SpectrogramBitmapRenderer::makeImage(
            request.spectrogram.layout.columnCount, request.spectrogram.layout.binCount, request.spectrogram.values,
            request.palette, request.decibelRange.upper, request.decibelRange.lower);
        const Spectrogram& second = comparison.secondSpectrogram;
        const auto secondPicture = SpectrogramBitmapRenderer::makeImage(
            second.layout.columnCount, second.layout.binCount, second.values, request.palette,
            request.decibelRange.upper, request.decibelRange.lower);
        if (!first || !secondPicture)
            throw TonaroError::exportFailed("No hay datos que exportar");
        // The higher Nyquist frequency sets the axis of both plots, so a frequency sits at the
        // same height in each and the file with the lower rate fills only part of its plot.
        const double axisNyquist = std::max(firstNyquist, secondNyquist);
        // (860 − 116 − 2 × 22 − 12) / 2 = 344, which puts A at 138 to 482 and B at 516 to 860.
        const double height = (bottom - firstTop - 2 * labelHeight - gap) / 2;
        const QRectF firstPlot(plotLeft, firstTop + labelHeight, plotWidth, height);
        const QRectF secondPlot(plotLeft, firstPlot.bottom() + gap + labelHeight, plotWidth, height);
        painter.setFont(labelFont);
        painter.setPen(white(0.9));
        drawText(painter, plotLeft, firstTop, sideLine(QStringLiteral("A"), request.info, request.quality));
        drawText(painter, plotLeft, firstPlot.bottom() + gap,
                 sideLine(QStringLiteral("B"), comparison.secondInfo, comparison.secondQuality));
        drawPicture(painter, *first, firstPlot, comparison.firstSpan, firstNyquist / axisNyquist);
        drawPicture(painter, *secondPicture, secondPlot, comparison.secondSpan, secondNyquist / axisNyquist);
        drawFrequencyAxis(painter, firstPlot, axisNyquist);
        drawFrequencyAxis(painter, secondPlot, axisNyquist);
        // One legend spans both plots, from the top of A to the bottom of B.
        drawLegend(painter, firstPlot.top(), secondPlot.bottom() - firstPlot.top(), colorStops(request.palette),
                   request.decibelRange.lower, request.decibelRange.upper);
        plots = {firstPlot, secondPlot};
    }
    painter.setPen(QPen(white(0.25), 1));
    painter.setBrush(Qt::NoBrush);
    // Frames are drawn after the pictures, which would otherwise cover their inner edge.
    for (const QRectF& plot : plots)
        painter.drawRect(plot);

    // One time axis under the last picture, in seconds from the axis's start.
    const QFont tickFont = font(monospacedFamily, 11, QFont::Medium);
    const QFontMetricsF metrics(tickFont);
    painter.setFont(tickFont);
    // An axis without length gets no ticks, which also avoids dividing by zero. plots.back() is
    // valid because either branch above has stored a plot.
    if (comparison.axisDuration > 0)
        for (double seconds : linearTicks(12, 0, comparison.axisDuration)) {
            const double x = plotLeft + plotWidth * seconds / comparison.axisDuration;
            // Tenths of a second on a short axis, whose ticks come closer than a second apart.
            const QString label = timeLabel(seconds, comparison.axisDuration < 20);
            painter.setPen(QPen(white(0.4), 1));
            painter.drawLine(QPointF(x, plots.back().bottom()), QPointF(x, plots.back().bottom() + 6));
            painter.setPen(white(0.7));
            drawText(painter, x - metrics.horizontalAdvance(label) / 2, plots.back().bottom() + 10, label);
        }
    // Ends painting explicitly, so the image is no longer in use by the painter when it is
    // returned.
    painter.end();
    return poster;
}

} // namespace tonaro
