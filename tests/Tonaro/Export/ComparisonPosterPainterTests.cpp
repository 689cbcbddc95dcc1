#include "Tonaro/Export/ComparisonPosterPainter.h"
#include "Tonaro/Export/PNGImageExporter.h"
#include "TonaroDomain/DifferencePalette.h"
#include "TonaroDomain/TonaroError.h"

#include <QTest>

using namespace tonaro;

namespace {

AudioFileInfo info(const char* name, double rate) {
    AudioFileInfo file;
    file.path = name;
    file.codecName = "FLAC";
    file.sampleRate = rate;
    file.channelCount = 2;
    file.frameCount = static_cast<int64_t>(rate * 10);
    file.streamCount = 1;
    return file;
}

// A picture at one level everywhere.
Spectrogram flat(double rate, float level, double seconds = 10.0) {
    return Spectrogram({32, 65, rate, seconds}, std::vector<float>(32 * 65, level));
}

// The colour of the poster at a fraction of the plot area of the picture whose rectangle is `plot`.
QColor at(const QImage& poster, QRectF plot, double x, double y) {
    return poster.pixelColor(QPoint(int(plot.left() + x * plot.width()), int(plot.top() + y * plot.height())));
}

bool near(const QColor& shown, const RGBAColor& expected) {
    return std::abs(shown.redF() - expected[0]) < 0.03 && std::abs(shown.greenF() - expected[1]) < 0.03 &&
           std::abs(shown.blueF() - expected[2]) < 0.03;
}

// A at 44.1 kHz over the second half of the axis; B at 22.05 kHz over all of it; their difference 0 dB.
SpectrogramExportRequest request(bool showsDifference) {
    ComparisonExport comparison;
    comparison.secondInfo = info("b.flac", 22050);
    comparison.secondSpectrogram = flat(22050, 0.0f, 20.0);
    comparison.difference = flat(22050, 0.0f);
    comparison.firstSpan = {0.5, 1.0};
    comparison.secondSpan = {0.0, 1.0};
    comparison.differenceSpan = {0.5, 1.0};
    comparison.axisDuration = 20.0;
    comparison.showsDifference = showsDifference;
    comparison.summary = "B empieza 441.000 muestras (10.000 s) antes";
    SpectrogramExportRequest result{info("a.flac", 44100), flat(44100, 0.0f), SpectrogramPalette::mono,
                                    DecibelRange(0.0f, -120.0f), {}, std::nullopt, comparison};
    return result;
}

} // namespace

// The comparison's poster: pictures placed on the shared axes, the difference in the diverging palette.
class ComparisonPosterPainterTests : public QObject {
    Q_OBJECT

  private slots:
    void stackedPicturesSitInTheirSpansAndBands() {
        const QImage poster = PNGImageExporter::renderPoster(request(false));
        QCOMPARE(poster.size(), QSize(1600, 900));
        // The plot rectangles as the painter lays them out: A above B, each 344 px high.
        const QRectF first(80, 138, 1410, 344), second(80, 138 + 344 + 12 + 22, 1410, 344);
        const QRgb background = QColor::fromRgbF(0.02f, 0.024f, 0.055f).rgb();
        // A (full level, white in "mono") only over the second half of the axis.
        QCOMPARE(at(poster, first, 0.25, 0.5).rgb(), background);
        QVERIFY(near(at(poster, first, 0.75, 0.5), {1, 1, 1, 1}));
        // B reaches half the frequency axis: white below, nothing above.
        QVERIFY(near(at(poster, second, 0.25, 0.75), {1, 1, 1, 1}));
        QCOMPARE(at(poster, second, 0.25, 0.25).rgb(), background);
    }

    void theDifferenceIsDrawnAroundZeroDecibels() {
        const QImage poster = PNGImageExporter::renderPoster(request(true));
        const QRectF plot(80, 138, 1410, 860 - 138);
        QVERIFY(near(at(poster, plot, 0.75, 0.5), DifferencePalette::color(0.5f)));
        QCOMPARE(at(poster, plot, 0.25, 0.5).rgb(), QColor::fromRgbF(0.02f, 0.024f, 0.055f).rgb());
    }

    void differenceImageMapsTheLimitsToThePalettesEnds() {
        Spectrogram difference({3, 1, 44100, 1}, std::vector<float>{-30.0f, 0.0f, 30.0f});
        const auto image = ComparisonPosterPainter::differenceImage(difference, 30.0f);
        QVERIFY(image);
        QVERIFY(near(image->pixelColor(0, 0), DifferencePalette::color(0.0f)));
        QVERIFY(near(image->pixelColor(1, 0), DifferencePalette::color(127.0f / 255.0f)));
        QVERIFY(near(image->pixelColor(2, 0), DifferencePalette::color(1.0f)));
        QVERIFY(!ComparisonPosterPainter::differenceImage(Spectrogram(), 30.0f));
    }
};

QTEST_MAIN(ComparisonPosterPainterTests)
#include "ComparisonPosterPainterTests.moc"
