/*
 * Checks the PNG export of a spectrogram from single cells up to the file on disk. The bitmap
 * tests fix how a level becomes a palette colour and where a cell lands. The poster tests take
 * ticks, bars and texts from the exporter's static functions, then render the same request and
 * look at pixels in those places, so layout and drawing have to agree. The export tests write into
 * temporary folders and check the error message as well as what is left there. A shared helper
 * builds the requests, and tests change single fields of them.
 */
#include "Tonaro/Export/PNGImageExporter.h"
#include "Tonaro/Export/SpectrogramBitmapRenderer.h"
#include "TonaroDomain/TonaroError.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <filesystem>
#include <sys/stat.h>

using namespace tonaro;

namespace {

// Poster geometry the tests look at.
constexpr int plotLeft = 80, plotTop = 92, plotRight = 1490, plotBottom = 844;
// Opaque, since qRgb sets full alpha; the rendered pixels can therefore be compared with it
// directly.
const QRgb background = qRgb(5, 6, 14);

// The 8-bit colour of entry `index` of the palette's 256-entry table.
QRgb tableEntry(SpectrogramPalette palette, int index) {
    // The conversion to int cuts off instead of rounding: a component of 0.5 gives 127, not 128.
    // The bitmap tests compare for equality, so this has to stay in step with the renderer's own
    // conversion.
    auto color = lookupTable(palette, 256)[static_cast<size_t>(index)];
    return qRgb(int(color[0] * 255), int(color[1] * 255), int(color[2] * 255));
}

// Makes a failed comparison print three readable channels instead of one packed number. Alpha is
// left out, so it plays no part in these comparisons.
QString rgb(QRgb color) {
    return QStringLiteral("(%1, %2, %3)").arg(qRed(color)).arg(qGreen(color)).arg(qBlue(color));
}

// A file of `seconds` at 44.1 kHz whose spectrogram has `columns` × 1025 cells, the first `filled` columns at
// `level` dB and the rest never computed.
SpectrogramExportRequest request(double seconds, int64_t columns, int64_t filled, float level) {
    SpectrogramExportRequest request;
    request.info.path = "/music/Some Song.flac";
    request.info.codecName = "FLAC";
    request.info.sampleRate = 44100.0;
    request.info.bitsPerSample = 16;
    request.info.channelCount = 2;
    request.info.frameCount = static_cast<int64_t>(seconds * 44100);
    // Every cell starts as never computed; the block applied next overwrites columns from 0 on. It
    // needs exactly `filled` × 1025 values: 32 columns take 32800.
    request.spectrogram = Spectrogram({columns, 1025, 44100.0, seconds}, Spectrogram::emptyValue);
    request.spectrogram.apply({0, filled, std::vector<float>(static_cast<size_t>(filled * 1025), level)});
    request.palette = SpectrogramPalette::sox;
    return request;
}

} // namespace

class PNGImageExporterTests : public QObject {
    Q_OBJECT

  private slots:
    // The texts group digits the Spanish way, as in "44.100 Hz"; a fixed default locale keeps the
    // tests independent of the machine's.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain)); }

    // Levels scale linearly over the range and the index is cut off, not rounded: -60 dB gives 60
    // / 120 × 255 = 127.5, so 127, and -0.1 dB gives 254.8, so 254. Entry 255 is therefore kept
    // for the upper limit and above. Levels below the range and values that are not numbers must
    // end at entry 0, not outside the table.
    void bitmapLevelsPickTableEntries_data() {
        QTest::addColumn<float>("level");
        QTest::addColumn<int>("entry");
        QTest::newRow("-60 dB in the default range") << -60.0f << 127;
        QTest::newRow("upper limit") << 0.0f << 255;
        QTest::newRow("above the upper limit") << 12.0f << 255;
        QTest::newRow("just below the upper limit") << -0.1f << 254;
        QTest::newRow("lower limit") << -120.0f << 0;
        QTest::newRow("never computed") << -200.0f << 0;
        QTest::newRow("not a number") << std::nanf("") << 0;
    }
    void bitmapLevelsPickTableEntries() {
        QFETCH(float, level);
        QFETCH(int, entry);
        // The entry depends only on the level and the range, so one expected index serves for all
        // palettes.
        for (auto palette : allSpectrogramPalettes) {
            auto image =
                SpectrogramBitmapRenderer::makeImage(1, 1, std::vector<float>{level}, palette, 0, -120);
            QVERIFY(image);
            QCOMPARE(rgb(image->pixel(0, 0)), rgb(tableEntry(palette, entry)));
        }
    }

    void bitmapPutsBinZeroAtTheBottomAndColumnsLeftToRight() {
        // 2 columns × 3 bins, column-major.
        std::vector<float> values{0, -120, -120, -120, -120, 0};
        // The first three values are column 0 from bin 0 up, the next three column 1. Only the
        // first and the last are at full level, so white belongs at the bottom left and the top
        // right; a picture drawn upside down would swap white and black in column 0.
        auto image = SpectrogramBitmapRenderer::makeImage(2, 3, values, SpectrogramPalette::mono, 0, -120);
        QVERIFY(image);
        QCOMPARE(image->size(), QSize(2, 3));
        // The cells cover the whole picture, so it needs no transparency.
        QVERIFY(!image->hasAlphaChannel());
        QCOMPARE(rgb(image->pixel(0, 2)), rgb(qRgb(255, 255, 255))); // column 0, bin 0
        QCOMPARE(rgb(image->pixel(0, 0)), rgb(qRgb(0, 0, 0)));
        QCOMPARE(rgb(image->pixel(1, 0)), rgb(qRgb(255, 255, 255))); // column 1, top bin
    }

    void bitmapRefusesWhatItCannotDraw() {
        // Enough for 2 × 3 cells; the 3 × 3 picture asked for below would need nine.
        std::vector<float> values(6, 0.0f);
        QVERIFY(!SpectrogramBitmapRenderer::makeImage(0, 3, values, SpectrogramPalette::mono, 0, -120));
        QVERIFY(!SpectrogramBitmapRenderer::makeImage(2, 0, values, SpectrogramPalette::mono, 0, -120));
        QVERIFY(!SpectrogramBitmapRenderer::makeImage(3, 3, values, SpectrogramPalette::mono, 0, -120));
        // The cell count would be 2^80, which wraps to 0 in 64 bits, so a check on the plain
        // product could let it through.
        QVERIFY(!SpectrogramBitmapRenderer::makeImage(int64_t(1) << 40, int64_t(1) << 40, values,
                                                      SpectrogramPalette::mono, 0, -120));
        // An inverted or empty range still draws, every cell in one of the end colours.
        QVERIFY(SpectrogramBitmapRenderer::makeImage(2, 3, values, SpectrogramPalette::mono, -120, 0));
        // With both limits equal the range has no width, so the level cannot simply be divided by
        // it.
        QVERIFY(SpectrogramBitmapRenderer::makeImage(2, 3, values, SpectrogramPalette::mono, -50, -50));
    }

    void posterGeometryAndColours() {
        // The left half analysed at -60 dB, the right half never computed.
        QImage poster = PNGImageExporter::renderPoster(request(185.0, 64, 32, -60.0f));
        QCOMPARE(poster.size(), QSize(1600, 900));
        // One point in the top left corner and one below the plot, both away from picture and
        // text.
        QCOMPARE(rgb(poster.pixel(3, 3)), rgb(background));
        QCOMPARE(rgb(poster.pixel(800, 880)), rgb(background));
        // The plot is 1410 px wide for 64 columns: 300 px from the left is column 13, which has
        // data, and 300 px from the right is column 50, which has none. A cell never computed gets
        // the palette's lowest colour, not the background.
        QCOMPARE(rgb(poster.pixel(plotLeft + 300, 470)), rgb(tableEntry(SpectrogramPalette::sox, 127)));
        QCOMPARE(rgb(poster.pixel(plotRight - 300, 470)), rgb(tableEntry(SpectrogramPalette::sox, 0)));
        // The border is lighter than the background.
        QVERIFY(qRed(poster.pixel(plotLeft + 700, plotTop)) > qRed(background) + 20);
        // Legend: last table entry at the top, first at the bottom.
        auto top = poster.pixel(1512 + 8, plotTop + 2), bottom = poster.pixel(1512 + 8, plotBottom - 2);
        auto last = tableEntry(SpectrogramPalette::sox, 255), first = tableEntry(SpectrogramPalette::sox, 0);
        // The samples lie 2 px inside the ends of the legend, where the colour may already differ
        // a little from the end entry, hence the tolerance.
        QVERIFY2(std::abs(qRed(top) - qRed(last)) <= 6 && std::abs(qBlue(top) - qBlue(last)) <= 10,
                 qPrintable(rgb(top)));
        QVERIFY2(std::abs(qRed(bottom) - qRed(first)) <= 6 && std::abs(qBlue(bottom) - qBlue(first)) <= 10,
                 qPrintable(rgb(bottom)));
    }

    void axesOfA44kFileOf185Seconds() {
        auto poster = request(185.0, 64, 64, -60.0f);
        auto frequency = PNGImageExporter::frequencyTicks(poster);
        // A tick every 2 kHz from 0 to 22 kHz makes twelve; the axis itself ends at 22050 Hz.
        QCOMPARE(frequency.size(), size_t(12));
        QCOMPARE(frequency.front().label, QStringLiteral("0 Hz"));
        QCOMPARE(frequency[1].label, QStringLiteral("2 kHz"));
        QCOMPARE(frequency.back().label, QStringLiteral("22 kHz"));
        QCOMPARE(frequency.front().position, double(plotBottom));
        // The plot is 844 - 92 = 752 px high for 22050 Hz, so the 22 kHz tick sits about 750.3 px
        // above the bottom, just short of the top edge.
        QVERIFY(std::abs(frequency.back().position - (plotBottom - 752.0 * 22000 / 22050)) < 1e-9);

        auto time = PNGImageExporter::timeTicks(poster);
        QStringList labels;
        for (const auto& tick : time)
            labels.append(tick.label);
        // Steps of 20 s up to 3:00; the end of the file at 3:05 falls between steps and gets no
        // label.
        QCOMPARE(labels, (QStringList{"0:00", "0:20", "0:40", "1:00", "1:20", "1:40", "2:00", "2:20", "2:40",
                                      "3:00"}));
        // 20 s of 185 s over 1410 px is about 152.4 px from the left edge.
        QVERIFY(std::abs(time[1].position - (plotLeft + 1410.0 * 20 / 185)) < 1e-9);

        auto legend = PNGImageExporter::legendTicks(poster);
        QCOMPARE(legend.front().label, QStringLiteral("-120 dB"));
        // Image rows count downwards, so the lowest level has the largest position.
        QCOMPARE(legend.front().position, double(plotBottom));
        QCOMPARE(legend.back().label, QStringLiteral("0 dB"));
        QCOMPARE(legend.back().position, double(plotTop));

        // The tick marks are drawn where the ticks are.
        QImage image = PNGImageExporter::renderPoster(poster);
        // Sampled 3 px outside the plot, where there is only background unless a mark is drawn.
        // Positions are fractions of pixels, so they are turned into whole ones first.
        QVERIFY(image.pixel(plotLeft - 3, int(frequency[5].position)) != background);
        QVERIFY(image.pixel(int(std::lround(time[3].position)), plotBottom + 3) != background);
        // Marks are about 152 px apart, so 60 px after one there must be background again; this
        // rules out a line drawn along the whole edge.
        QCOMPARE(rgb(image.pixel(int(std::lround(time[3].position + 60)), plotBottom + 3)), rgb(background));
    }

    // A duration of zero gives no scale to place ticks on, so there must be none, and the poster
    // must still be drawn.
    void aFileWithoutDurationHasNoTimeAxis() {
        auto empty = request(0.0, 4, 4, -60.0f);
        QVERIFY(PNGImageExporter::timeTicks(empty).empty());
        QImage image = PNGImageExporter::renderPoster(empty);
        // Looks at each pixel of the band where marks and labels would be, starting 2 px below the
        // plot's edge to stay clear of the border.
        for (int x = plotLeft + 1; x < plotRight; ++x)
            for (int y = plotBottom + 2; y < plotBottom + 30; ++y)
                QCOMPARE(rgb(image.pixel(x, y)), rgb(background));
    }

    void textsOfThePoster() {
        auto withoutVerdict = request(10.0, 4, 4, -60.0f);
        QCOMPARE(PNGImageExporter::title(withoutVerdict), QStringLiteral("Some Song.flac"));
        // The thousands point comes from the locale set in initTestCase().
        QCOMPARE(PNGImageExporter::subtitle(withoutVerdict),
                 QStringLiteral("FLAC · 44.100 Hz · 16 bits · Estéreo"));
        withoutVerdict.settings.window = WindowFunction::blackmanHarris;
        // The argument is the exponent: 2^12 = 4096, the number in the caption.
        withoutVerdict.settings.fftSize = FFTSize(12);
        QCOMPARE(PNGImageExporter::caption(withoutVerdict),
                 QStringLiteral("Tonaro · Blackman-Harris · DFT 4096"));

        auto withVerdict = withoutVerdict;
        withVerdict.quality =
            QualityReport(QualityReport::Verdict::lossless(), QualityReport::Confidence::high, 21000, 40, 16,
                          16, std::nullopt, "FLAC", 44100);
        QVERIFY(PNGImageExporter::subtitle(withVerdict)
                    .startsWith(PNGImageExporter::subtitle(withoutVerdict) + QStringLiteral("   —   ")));
        // The separator checked above has 7 characters (three spaces, a dash, three spaces), so a
        // longer text means that a verdict really follows it.
        QVERIFY(PNGImageExporter::subtitle(withVerdict).size() >
                PNGImageExporter::subtitle(withoutVerdict).size() + 7);
    }

    // Four stretches of a 185 s file: a wall at 16 kHz in the first two, clean, too quiet to judge.
    void theStripOfStretchesLiesUnderTheTimeAxis() {
        auto poster = request(185.0, 64, 64, -60.0f);
        // Without a quality report there are no bars and no evidence, and the strip's place stays
        // background. This also shows that the colours found there later come from the strip.
        QVERIFY(PNGImageExporter::segmentBars(poster).empty());
        QVERIFY(PNGImageExporter::verdictEvidence(poster).isEmpty());
        const QImage without = PNGImageExporter::renderPoster(poster);
        const int stripY = int(PNGImageExporter::segmentStripTop + PNGImageExporter::segmentStripHeight / 2);
        for (int x = plotLeft; x <= plotRight; x += 10)
            QCOMPARE(rgb(without.pixel(x, stripY)), rgb(background));

        // Two thirds, because the quiet fourth stretch could not be judged and does not count: two
        // with a wall out of three judged.
        QualityReport report(QualityReport::Verdict::partiallyLossy(LossyEstimate::standard, 2.0 / 3.0),
                             QualityReport::Confidence::high, 21000, 40, 16, 16, std::nullopt, "FLAC", 44100);
        // Four equal stretches of 185 / 4 = 46.25 s. The walls at 16010 and 15990 Hz both read
        // 16.0 kHz when rounded to one decimal.
        report.segments = {{0, 46.25, true, 16010.0},
                           {46.25, 92.5, true, 15990.0},
                           {92.5, 138.75, true, std::nullopt},
                           {138.75, 185, false, std::nullopt}};
        poster.quality = report;
        QCOMPARE(PNGImageExporter::verdictEvidence(poster),
                 QStringLiteral("2 de 3 tramos con pared cerca de 16.0 kHz"));
        const auto bars = PNGImageExporter::segmentBars(poster);
        QCOMPARE(bars.size(), size_t(4));
        // Each bar takes a quarter of the 1410 px, 352.5 px, and ends where the next one starts:
        // the second runs from 432.5 to 785.
        for (size_t i = 0; i < bars.size(); ++i) {
            QVERIFY(std::abs(bars[i].left - (plotLeft + 1410.0 * double(i) / 4)) < 1e-9);
            QVERIFY(std::abs(bars[i].right - (plotLeft + 1410.0 * double(i + 1) / 4)) < 1e-9);
        }
        QCOMPARE(bars[0].label, QStringLiteral("16.0 kHz"));
        // A missing wall alone does not mean a clean stretch: the third and the fourth both lack
        // one, and only isAnalysed tells them apart.
        QVERIFY(bars[0].hasWall && !bars[2].hasWall && bars[2].isAnalysed && !bars[3].isAnalysed);

        const QImage image = PNGImageExporter::renderPoster(poster);
        // Sampled between the label and the bar's end: the wall red, the clean green over the background,
        // the unjudged stretch a faint grey.
        const QRgb wall = image.pixel(int(bars[0].left) + 6, stripY);
        QVERIFY2(qRed(wall) > 230 && qGreen(wall) < 120 && qBlue(wall) < 120, qPrintable(rgb(wall)));
        const QRgb clean = image.pixel(int(bars[2].left) + 40, stripY);
        QVERIFY2(qGreen(clean) > 100 && qGreen(clean) > qRed(clean) + 40, qPrintable(rgb(clean)));
        const QRgb quiet = image.pixel(int(bars[3].left) + 40, stripY);
        QVERIFY2(qRed(quiet) > qRed(background) + 20 && qRed(quiet) < 80, qPrintable(rgb(quiet)));
        // The wall's frequency is written in its bar: dark text on red somewhere along the middle.
        bool darkText = false;
        // Where the letters fall depends on the font, so the whole middle row of the bar is
        // searched. The red of the wall is above 230, so a value under 120 must come from the
        // text.
        for (int x = int(bars[0].left); x < int(bars[0].right); ++x)
            darkText = darkText || qRed(image.pixel(x, stripY)) < 120;
        QVERIFY(darkText);
        // The time axis' labels keep their place above the strip.
        for (int x = plotLeft; x <= plotRight; x += 10)
            QCOMPARE(rgb(image.pixel(x, plotBottom + 28)), rgb(background));
    }

    void exportWritesAPNGAtomically() {
        QTemporaryDir folder;
        auto destination = std::filesystem::path(folder.filePath(QStringLiteral("poster.png")).toStdString());
        PNGImageExporter exporter;
        exporter.exportImage(request(30.0, 16, 16, -60.0f), destination);
        // Read back as PNG by name, so that the format is checked and not just the file's ending.
        QImage written(QString::fromStdString(destination.string()), "PNG");
        QCOMPARE(written.size(), QSize(1600, 900));
        // Hidden entries are listed too: a temporary file left beside the poster would make the
        // lists differ.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"poster.png"});
    }

    // One row for a request without data and two for destinations that cannot be written. The
    // messages name only the last part of the path, not the temporary folder around it.
    void exportFailuresExplainThemselves_data() {
        QTest::addColumn<QString>("relativeDestination");
        QTest::addColumn<bool>("emptySpectrogram");
        QTest::addColumn<QString>("message");
        QTest::newRow("nothing to export")
            << "poster.png" << true << "No se pudo exportar la imagen: No hay datos que exportar";
        QTest::newRow("missing folder") << "missing/poster.png" << false
                                        << "No se pudo exportar la imagen: La carpeta «missing» no existe.";
        QTest::newRow("destination is a folder")
            << "taken" << false << "No se pudo exportar la imagen: «taken» es una carpeta.";
    }
    void exportFailuresExplainThemselves() {
        QFETCH(QString, relativeDestination);
        QFETCH(bool, emptySpectrogram);
        QFETCH(QString, message);
        QTemporaryDir folder;
        // Made for every row, though only the last one aims at it.
        QDir(folder.path()).mkdir(QStringLiteral("taken"));
        auto poster = request(30.0, 16, 16, -60.0f);
        if (emptySpectrogram)
            poster.spectrogram = Spectrogram();
        auto destination = std::filesystem::path(folder.filePath(relativeDestination).toStdString());
        try {
            PNGImageExporter().exportImage(poster, destination);
            // QFAIL records the failure and returns from the test, so an export that wrongly
            // succeeds does not reach the checks below.
            QFAIL("the export succeeded");
        } catch (const TonaroError& error) {
            QVERIFY(error.errorCase() == TonaroError::Case::exportFailed);
            QCOMPARE(QString::fromStdString(error.message()), message);
        }
        // Only files are listed, so the folder "taken" does not count; a failed export may not
        // leave even a partial file.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{});
    }

    void refusedDestinationsAreLeftAsTheyAre_data() {
        QTest::addColumn<QString>("destination");
        QTest::addColumn<QString>("message");
        // %1 is the last part of the destination as the user gave it: "link.png" for the link, not
        // the name of the file behind it.
        const QString same =
            "No se pudo exportar la imagen: «%1» es el mismo archivo que se analiza; no se sobrescribe.";
        QTest::newRow("named pipe")
            << "fifo"
            << "No se pudo exportar la imagen: «fifo» es una tubería con nombre (FIFO), "
               "no un archivo; no se escribe en ella.";
        QTest::newRow("folder") << "folder.png"
                                << "No se pudo exportar la imagen: «folder.png» es una carpeta.";
        QTest::newRow("the input") << "song.flac" << same.arg("song.flac");
        QTest::newRow("the input through a symbolic link") << "link.png" << same.arg("link.png");
        // A hard link has its own path and nothing to resolve, so comparing paths cannot find it;
        // the two names have to be recognised as one file.
        QTest::newRow("the input through a hard link") << "hard.png" << same.arg("hard.png");
        // "sub" has to exist for this path to lead anywhere, which is why the test creates it.
        QTest::newRow("the input through sub/..") << "sub/../song.flac" << same.arg("song.flac");
    }
    void refusedDestinationsAreLeftAsTheyAre() {
        QFETCH(QString, destination);
        QFETCH(QString, message);
        QTemporaryDir folder;
        const std::filesystem::path scratch(folder.path().toStdString());
        {
            // Kept in its own block so that the file is closed, and its bytes written, before the
            // links are made and the export runs.
            QFile song(folder.filePath(QStringLiteral("song.flac")));
            QVERIFY(song.open(QIODevice::WriteOnly));
            song.write("audio bytes");
        }
        std::filesystem::create_directory(scratch / "folder.png");
        std::filesystem::create_directory(scratch / "sub");
        std::filesystem::create_symlink(scratch / "song.flac", scratch / "link.png");
        std::filesystem::create_hard_link(scratch / "song.flac", scratch / "hard.png");
        // Opening a pipe for writing normally waits for a reader, and there is none here: an
        // exporter that opened it would hang instead of failing with a message.
        QCOMPARE(::mkfifo((scratch / "fifo").c_str(), 0600), 0);
        const auto path = scratch / destination.toStdString();
        // symlink_status looks at the link itself and does not follow it, so a symbolic link
        // replaced by a regular file would show as a changed type.
        const auto typeBefore = std::filesystem::symlink_status(path).type();
        // QDir::System is needed to have the pipe in the list; with hidden entries included,
        // leftovers of a refused export show up as well.
        const QStringList entriesBefore =
            QDir(folder.path()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden);

        auto poster = request(30.0, 16, 16, -60.0f);
        // Makes song.flac the analysed file, which the last four rows then reach by different
        // paths.
        poster.info.path = scratch / "song.flac";
        try {
            PNGImageExporter().exportImage(poster, path);
            QFAIL("the export succeeded");
        } catch (const TonaroError& error) {
            QVERIFY(error.errorCase() == TonaroError::Case::exportFailed);
            QCOMPARE(QString::fromStdString(error.message()), message);
        }
        QCOMPARE(std::filesystem::symlink_status(path).type(), typeBefore);
        QFile song(folder.filePath(QStringLiteral("song.flac")));
        QVERIFY(song.open(QIODevice::ReadOnly));
        // Catches a write through any of the links, since they all lead to these bytes.
        QCOMPARE(song.readAll(), QByteArray("audio bytes"));
        // Nothing may be written inside the folder either, which the list of the outer folder
        // would not show.
        QVERIFY(std::filesystem::is_empty(scratch / "folder.png"));
        QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden),
                 entriesBefore);
    }
};

// Drawing the poster's texts needs fonts, and so a GUI application rather than the guiless main.
QTEST_MAIN(PNGImageExporterTests)
#include "PNGImageExporterTests.moc"
