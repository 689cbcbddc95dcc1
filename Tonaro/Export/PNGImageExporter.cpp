/*
 * Turns an analysed file's spectrogram into a poster and writes it as a PNG. exportImage() runs
 * the whole path: renderPoster() draws in memory, the result is encoded into a byte array, the
 * destination is checked, and only then is the file written. A request that carries a comparison
 * is drawn by ComparisonPosterPainter instead of the helpers here. The tick and segment methods
 * turn the request into pixel positions from the same geometry constants that place the picture,
 * and the drawing helpers paint at those positions, so the two must change together.
 */
#include "Tonaro/Export/PNGImageExporter.h"

#include "Tonaro/Presentation/QualityVerdictPresenter.h"
#include "Tonaro/Export/ComparisonPosterPainter.h"
#include "Tonaro/Export/SpectrogramBitmapRenderer.h"
#include "Tonaro/Presentation/OutputDestination.h"
#include "Tonaro/Presentation/ValueFormatting.h"
#include "Tonaro/Presentation/WriteFailureDescription.h"
#include "TonaroDomain/TonaroError.h"

#include <QBuffer>
#include <QColorSpace>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QSaveFile>

#include <algorithm>

namespace tonaro {

namespace {

using namespace ValueFormatting;

// Poster geometry in pixels (one pixel per point), origin at the top left.
constexpr double plotLeft = 80;
// The space above the plot holds the three text lines that renderPoster() starts at 22, 54 and 74.
constexpr double plotTop = 92;
// 80 and 110 are the left and right margins; the 80 repeats plotLeft and must change with it. The
// constants of the same names in ComparisonPosterPainter.cpp are separate, so a change here does
// not move that poster.
constexpr double plotWidth = PNGImageExporter::width - 80 - 110;
// The 92 repeats plotTop; the 56 below the plot leaves room for the tick marks and the time
// labels.
constexpr double plotHeight = PNGImageExporter::height - 92 - 56;
constexpr double plotRight = plotLeft + plotWidth;
constexpr double plotBottom = plotTop + plotHeight;
// The bar starts 22 pixels right of the plot and its labels 22 further on (16 of bar, 6 of space),
// which leaves 66 of the 110-pixel margin for their text.
constexpr double legendLeft = plotRight + 22;
constexpr double legendWidth = 16;

// Qt's PNG "quality" sets the zlib level; 50 is a middle level, several times faster than the default for
// a few percent more bytes.
constexpr int pngQuality = 50;

const QString systemFamily = QStringLiteral("DejaVu Sans");
const QString monospacedFamily = QStringLiteral("DejaVu Sans Mono");

QFont font(const QString& family, int pixels, QFont::Weight weight) {
    QFont result(family);
    result.setPixelSize(pixels);
    result.setWeight(weight);
    // The hint lets Qt pick a substitute of the same kind where the DejaVu family is not
    // installed.
    result.setStyleHint(family == monospacedFamily ? QFont::Monospace : QFont::SansSerif);
    return result;
}

QColor white(double alpha) {
    return QColor::fromRgbF(1, 1, 1, static_cast<float>(alpha));
}

// Text whose top-left corner is at (x, y).
void drawText(QPainter& painter, double x, double y, const QString& text) {
    // The rectangle is four posters wide so that long text stays on one line; the image edge cuts
    // off the rest.
    painter.drawText(QRectF(x, y, 4 * PNGImageExporter::width, 200),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
}

void drawAxes(QPainter& painter, const SpectrogramExportRequest& request) {
    const QFont labelFont = font(monospacedFamily, 11, QFont::Medium);
    // Measured with the font that is set on the painter; with another one the labels would no
    // longer end 10 pixels left of the plot or sit centred under their time ticks.
    const QFontMetricsF metrics(labelFont);
    painter.setFont(labelFont);
    const QPen tickPen(white(0.4), 1);
    const QColor labelColor = white(0.7);
    // The pen is set twice per tick because the mark and its label differ in opacity.
    for (const auto& [y, label] : PNGImageExporter::frequencyTicks(request)) {
        painter.setPen(tickPen);
        painter.drawLine(QPointF(plotLeft - 6, y), QPointF(plotLeft, y));
        painter.setPen(labelColor);
        drawText(painter, plotLeft - 10 - metrics.horizontalAdvance(label), y - 7, label);
    }
    for (const auto& [x, label] : PNGImageExporter::timeTicks(request)) {
        painter.setPen(tickPen);
        painter.drawLine(QPointF(x, plotBottom), QPointF(x, plotBottom + 6));
        painter.setPen(labelColor);
        drawText(painter, x - metrics.horizontalAdvance(label) / 2, plotBottom + 10, label);
    }
}

void drawLegend(QPainter& painter, const SpectrogramExportRequest& request) {
    const auto colors = lookupTable(request.palette, 64);
    QLinearGradient gradient(QPointF(legendLeft, plotTop), QPointF(legendLeft, plotBottom));
    for (size_t i = 0; i < colors.size(); ++i) {
        // Gradient position 0 is the top of the bar, so the table is read backwards: the last
        // colour, for the highest level, goes to the top and colour 0 to the bottom, matching
        // legendTicks().
        const auto& color = colors[colors.size() - 1 - i];
        gradient.setColorAt(static_cast<double>(i) / static_cast<double>(colors.size() - 1),
                            QColor::fromRgbF(color[0], color[1], color[2], 1.0f));
    }
    painter.fillRect(QRectF(legendLeft, plotTop, legendWidth, plotHeight), gradient);
    painter.setFont(font(monospacedFamily, 11, QFont::Medium));
    painter.setPen(white(0.7));
    for (const auto& [y, label] : PNGImageExporter::legendTicks(request))
        drawText(painter, legendLeft + legendWidth + 6, y - 7, label);
}

// The stretches as bars in the verdict's colours (a codec's wall red, clean green, unjudged faint), with the
// wall's frequency written in the bars wide enough for it, and "Tramos" before the strip.
void drawSegmentStrip(QPainter& painter, const SpectrogramExportRequest& request) {
    const std::vector<PNGImageExporter::SegmentBar> bars = PNGImageExporter::segmentBars(request);
    // Without bars the name is left out too, so a file with no report shows no empty strip.
    if (bars.empty())
        return;
    const double top = PNGImageExporter::segmentStripTop;
    const double height = PNGImageExporter::segmentStripHeight;
    const QFont labelFont = font(monospacedFamily, 11, QFont::Medium);
    painter.setFont(labelFont);
    painter.setPen(white(0.7));
    const QString name = QStringLiteral("Tramos");
    drawText(painter, plotLeft - 10 - QFontMetricsF(labelFont).horizontalAdvance(name), top - 1, name);

    const QFont wallFont = font(monospacedFamily, 9, QFont::DemiBold);
    const QFontMetricsF wallMetrics(wallFont);
    painter.setFont(wallFont);
    for (const PNGImageExporter::SegmentBar& bar : bars) {
        // Half a pixel comes off each side, which leaves a one-pixel gap between adjoining bars:
        // 100 to 140 is drawn from 100.5 with a width of 39. A very short stretch still gets one
        // pixel.
        const QRectF rect(bar.left + 0.5, top, std::max(1.0, bar.right - bar.left - 1.0), height);
        // A wall is tested first, so it decides the colour whatever isAnalysed says.
        const QColor color = bar.hasWall      ? QColor::fromRgbF(1.0f, 0.38f, 0.40f)
                             : bar.isAnalysed ? QColor::fromRgbF(0.32f, 0.92f, 0.62f, 0.45f)
                                              : white(0.14);
        // Reset for every bar, because writing a label in the previous one leaves a text pen that
        // would outline this one.
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawRoundedRect(rect, 2, 2);
        // The 6 pixels keep about 3 free on either side of the text; a label that does not fit is
        // dropped rather than cut.
        if (!bar.label.isEmpty() && wallMetrics.horizontalAdvance(bar.label) + 6 <= rect.width()) {
            painter.setPen(QColor::fromRgbF(0.02f, 0.024f, 0.055f));
            painter.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, bar.label);
        }
    }
    // The brush would otherwise stay set and fill shapes drawn later with the last bar's colour.
    painter.setBrush(Qt::NoBrush);
}

} // namespace

QImage PNGImageExporter::renderPoster(const SpectrogramExportRequest& request) {
    // This leaves before anything below runs, so the title, segment strip and caption drawn here
    // do not appear on a comparison's poster.
    if (request.comparison)
        return ComparisonPosterPainter::render(request);
    const Spectrogram& spectrogram = request.spectrogram;
    auto bitmap = SpectrogramBitmapRenderer::makeImage(
        spectrogram.layout.columnCount, spectrogram.layout.binCount, spectrogram.values, request.palette,
        request.decibelRange.upper, request.decibelRange.lower);
    // No picture could be made from the cells, so the export stops before a poster is allocated.
    if (!bitmap)
        throw TonaroError::exportFailed("No hay datos que exportar");

    QImage poster(width, height, QImage::Format_RGB32);
    // QImage reports a failed allocation by being null, and painting on a null image would draw
    // nothing.
    if (poster.isNull())
        throw TonaroError::exportFailed("No hay datos que exportar");
    poster.setColorSpace(QColorSpace::SRgb);
    poster.fill(QColor::fromRgbF(0.02f, 0.024f, 0.055f));
    QPainter painter(&poster);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                           QPainter::SmoothPixmapTransform);

    painter.setFont(font(systemFamily, 22, QFont::DemiBold));
    painter.setPen(white(1));
    drawText(painter, 80, 22, title(request));
    painter.setFont(font(systemFamily, 14, QFont::Normal));
    painter.setPen(white(0.7));
    drawText(painter, 80, 54, subtitle(request));
    painter.setFont(font(systemFamily, 12, QFont::Normal));
    painter.setPen(white(0.55));
    // Empty when there is no quality report, in which case nothing is drawn on this line.
    drawText(painter, 80, 74, verdictEvidence(request));

    // Scaled on its own first: for a large spectrogram this averages the cells of each pixel instead of
    // sampling a few, and it is faster than scaling while painting.
    const QRectF plot(plotLeft, plotTop, plotWidth, plotHeight);
    painter.drawImage(plot.topLeft(),
                      bitmap->scaled(static_cast<int>(plotWidth), static_cast<int>(plotHeight),
                                     Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    // Frame, axes and strip come after the picture so that it cannot cover them.
    painter.setPen(QPen(white(0.25), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(plot);

    drawAxes(painter, request);
    drawLegend(painter, request);
    drawSegmentStrip(painter, request);

    painter.setFont(font(systemFamily, 11, QFont::Medium));
    painter.setPen(white(0.45));
    // Starts 260 pixels left of the plot's right edge, level with the title.
    drawText(painter, width - 110 - 260, 22, caption(request));
    painter.end();
    return poster;
}

QString PNGImageExporter::title(const SpectrogramExportRequest& request) {
    return QString::fromStdString(request.info.fileName());
}

QString PNGImageExporter::subtitle(const SpectrogramExportRequest& request) {
    QString text = fileSummary(request.info);
    if (request.quality)
        text += QStringLiteral("   —   ") + QualityVerdictPresenter{*request.quality}.headline();
    return text;
}

QString PNGImageExporter::verdictEvidence(const SpectrogramExportRequest& request) {
    return request.quality ? QualityVerdictPresenter{*request.quality}.evidence() : QString();
}

// Places each stretch by its share of the spectrogram's duration: in 200 s, a stretch from 50 to
// 100 s covers the second quarter of the plot's width. There are no bars without a report or a
// positive duration.
std::vector<PNGImageExporter::SegmentBar>
PNGImageExporter::segmentBars(const SpectrogramExportRequest& request) {
    std::vector<SegmentBar> bars;
    const double duration = request.spectrogram.layout.duration;
    if (!request.quality || !(duration > 0))
        return bars;
    for (const SegmentEvidence& segment : request.quality->segments) {
        // Clamping cuts a stretch that reaches past the picture back to the plot's edge; one that
        // lies wholly outside shrinks to zero width and is skipped below.
        const double left = plotLeft + plotWidth * std::clamp(segment.startTime / duration, 0.0, 1.0);
        const double right = plotLeft + plotWidth * std::clamp(segment.endTime / duration, 0.0, 1.0);
        if (!(right > left))
            continue;
        // The label stays empty without a wall frequency, which drawSegmentStrip() takes as a bar
        // without text.
        bars.push_back({left, right, segment.isAnalysed, segment.hasWall(),
                        segment.wallFrequency ? frequencyLabel(*segment.wallFrequency, true) : QString()});
    }
    return bars;
}

QString PNGImageExporter::caption(const SpectrogramExportRequest& request) {
    return QStringLiteral("Tonaro · %1 · DFT %2")
        .arg(windowFunctionLabel(request.settings.window))
        .arg(request.settings.fftSize.size());
}

// Heights count up from the plot's bottom: at 44100 Hz the axis ends at 22050 Hz, so a tick at
// 11025 Hz would sit halfway up.
std::vector<PNGImageExporter::AxisTick>
PNGImageExporter::frequencyTicks(const SpectrogramExportRequest& request) {
    const double nyquist = request.spectrogram.layout.sampleRate * 0.5;
    std::vector<AxisTick> ticks;
    for (double value : linearTicks(10, 0, nyquist))
        ticks.push_back({plotBottom - plotHeight * value / nyquist, frequencyLabel(value, false)});
    return ticks;
}

// The length comes from the frame count and sample rate: 441000 frames at 44100 Hz make 10 s, so a
// tick at 5 s lies in the middle. A sample rate or frame count of zero gives no ticks instead of a
// division by zero.
std::vector<PNGImageExporter::AxisTick> PNGImageExporter::timeTicks(const SpectrogramExportRequest& request) {
    const double duration = request.info.sampleRate > 0
                                ? static_cast<double>(request.info.frameCount) / request.info.sampleRate
                                : 0.0;
    std::vector<AxisTick> ticks;
    if (!(duration > 0))
        return ticks;
    for (double seconds : linearTicks(12, 0, duration))
        ticks.push_back({plotLeft + plotWidth * seconds / duration, timeLabel(seconds, false)});
    return ticks;
}

// Positions count down from the top, where the upper level lies: for −120 to 0 dB, −30 dB sits a
// quarter of the way down.
std::vector<PNGImageExporter::AxisTick>
PNGImageExporter::legendTicks(const SpectrogramExportRequest& request) {
    const double upper = request.decibelRange.upper, lower = request.decibelRange.lower;
    std::vector<AxisTick> ticks;
    for (double value : linearTicks(8, lower, upper))
        ticks.push_back({plotTop + (upper - value) / (upper - lower) * plotHeight,
                         decibelLabel(static_cast<float>(value))});
    return ticks;
}

void PNGImageExporter::exportImage(const SpectrogramExportRequest& request,
                                   const std::filesystem::path& destination) {
    const QImage poster = renderPoster(request);

    // The PNG is completed in memory first, so a drawing or encoding failure is thrown before the
    // destination is touched.
    QByteArray encoded;
    QBuffer buffer(&encoded);
    if (!buffer.open(QIODevice::WriteOnly) || !poster.save(&buffer, "PNG", pngQuality) || encoded.isEmpty())
        throw TonaroError::exportFailed("No se pudo codificar el PNG");

    // Never over a device, pipe, socket or folder, nor over the analysed file itself.
    if (auto reason = OutputDestination::refusal(destination, {request.info.path}))
        throw TonaroError::exportFailed(reason->toStdString());

    // QSaveFile writes to a temporary file and replaces the destination only in commit(). The
    // conditions run in order, so a failed open or a short write never reaches commit(); the
    // temporary file is then discarded and a file already at the destination stays as it was.
    QSaveFile file(QString::fromStdString(destination.string()));
    if (!file.open(QIODevice::WriteOnly) || file.write(encoded) != encoded.size() || !file.commit())
        throw TonaroError::exportFailed(writeFailureDescription(destination).toStdString());
}

} // namespace tonaro
