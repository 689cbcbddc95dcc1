/*
 * Checks the CSV report of analysed audio files in two halves: the text built from the rows, and
 * the rules for saving it. Small builders make rows for an analysed, a failed and a silent file.
 * The text is then compared byte for byte, or read back through a small parser so that quoting is
 * judged by the cells it yields. The saving tests build folders, links and pipes in a scratch
 * directory, call save and compare status, notice and what is left on disk. Columns are addressed
 * by position, so a change of column order touches the header constant and the indexes in the
 * tests.
 */
#include "Tonaro/Presentation/CSVReport.h"

#include "support/TemporaryDirectory.h"

#include <QFile>
#include <QStringDecoder>
#include <QtTest>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace tonaro;
namespace fs = std::filesystem;

using Rows = std::vector<LibraryRow>;
using Paths = std::vector<fs::path>;
// Qt test tables keep their values in QVariant, so the types used as columns must be known to the
// meta-type system. The macro specialises a Qt template and has to stand at global scope, outside
// the namespace below.
Q_DECLARE_METATYPE(tonaro::LibraryRow)
Q_DECLARE_METATYPE(Paths)

namespace {

using Verdict = QualityReport::Verdict;

// The fixed values are chosen so that cutting and rounding differ: a bitrate of 913999 must appear
// as 913, not 914. The folder cell is relative to the root, so with the default "/Music" the path
// "/Music/Rock/1999/a.flac" gives "Rock/1999".
LibraryRow analyzedRow(const fs::path& path, Verdict verdict, QualityReport::Confidence confidence,
                       double cutoff, double holes, const std::vector<fs::path>& roots = {"/Music"}) {
    AudioFileInfo info;
    info.path = path;
    info.codecName = "FLAC";
    info.bitrate = 913999;
    info.sampleRate = 44100;
    info.channelCount = 2;
    QualityReport report(verdict, confidence, cutoff, 30, std::nullopt, 16, std::nullopt, "FLAC", 44100);
    report.spectralHoleRatio = holes;
    return LibraryRow(BatchAnalysisItem{path, BatchAnalysisItem::Analyzed{info, report}}, roots);
}

// The item carries an error in place of an analysis, so the row has no codec or figures to show.
// The expected line then holds a dash for the codec, zeros for the numbers and the error's message
// where the verdict would be.
LibraryRow failedRow(const fs::path& path) {
    return LibraryRow(BatchAnalysisItem{path, TonaroError::decodingFailed("cabecera rota")}, {"/Music"});
}

// The analysis succeeded but holds no quality report, which is how silence reaches the row. No
// bitrate is set, and the expected line shows 0 for it. Later tests also use it as a plain row
// where the verdict does not matter.
LibraryRow silentRow(const fs::path& path) {
    AudioFileInfo info;
    info.path = path;
    info.codecName = "PCM";
    info.sampleRate = 48000;
    return LibraryRow(BatchAnalysisItem{path, BatchAnalysisItem::Analyzed{info, std::nullopt}}, {"/Music"});
}

// Reads the report back as a spreadsheet does: ";" separates cells, double quotes enclose a cell that may
// hold separators, quotes (doubled) and line breaks; a line feed outside quotes ends a record.
QList<QStringList> parse(const QByteArray& bytes) {
    // Decoding replaces invalid bytes with U+FFFD, so a test that cares about raw bytes has to
    // compare them before it calls this parser.
    const QString text = QString::fromUtf8(bytes);
    QList<QStringList> records;
    QStringList record;
    QString cell;
    bool quoted = false;
    for (qsizetype index = 0; index < text.size(); ++index) {
        const QChar character = text[index];
        if (quoted) {
            // Inside quotes a doubled quote stands for one character, and the look-ahead is
            // checked against the end of the text first. The second quote is skipped, or it would
            // be taken for the closing one: "say ""hi"".flac" reads as say "hi".flac.
            if (character == u'"' && index + 1 < text.size() && text[index + 1] == u'"') {
                cell += u'"';
                ++index;
            } else if (character == u'"') {
                quoted = false;
            } else {
                cell += character;
            }
        } else if (character == u'"') {
            quoted = true;
        } else if (character == u';') {
            // The exchange hands over the finished cell and leaves an empty one for the next, so
            // two separators in a row give an empty cell instead of repeating the last.
            record << std::exchange(cell, {});
        } else if (character == u'\n') {
            // The line feed closes the last cell as well as the record, so a record has one cell
            // more than it has unquoted separators.
            record << std::exchange(cell, {});
            records << std::exchange(record, {});
        } else {
            cell += character;
        }
    }
    // Text after the last line feed is dropped. A report without its final line feed would lose
    // its last record here and fail the tests that expect two records.
    return records;
}

// A file that cannot be opened reads as empty, so a missing file fails a comparison with real
// contents instead of needing a check of its own.
QByteArray readAll(const fs::path& path) {
    QFile file(QString::fromStdString(path.string()));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The stream is a temporary: it is flushed and closed at the end of the statement, so the contents
// are on disk before the caller goes on. An existing file is truncated.
void writeText(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Eleven columns, counted from 0 in the tests: 0 is the path, 1 and 2 the folder and file name, 3
// the verdict, 6 the codec and 7 to 10 the numbers.
const QByteArray header =
    "ruta;carpeta;archivo;veredicto;categoria;sospechoso;codec;bitrate_kbps;muestreo_hz;corte_hz;huecos\n";

} // namespace

// Qt Test runs the private slots as tests; a slot whose name ends in _data fills the table for the
// test of the same name, which then runs once per row.
class CSVReportTests : public QObject {
    Q_OBJECT

  private slots:
    // Spanish writes decimals with a comma. With that as the default locale, the expected "0.123"
    // also proves that the report's numbers do not follow the user's locale.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain)); }

    void emptyReportIsTheHeaderLine() { QCOMPARE(CSVReport::text({}), header); }

    void lines_data() {
        QTest::addColumn<LibraryRow>("row");
        QTest::addColumn<QByteArray>("line");
        // The cutoff is cut, not rounded: 16999.9 gives 16999. The hole ratio keeps three
        // decimals: 0.12345 gives 0.123.
        QTest::newRow("suspicious analysed file")
            << analyzedRow("/Music/Rock/1999/a.flac", Verdict::fakeLossless(LossyEstimate::good),
                           QualityReport::Confidence::high, 16999.9, 0.12345)
            << QByteArray(
                   "\"/Music/Rock/1999/a.flac\";\"Rock/1999\";\"a.flac\";\"FLAC falso: viene de 160–192 "
                   "kbps\";\"Lossless falso\";si;FLAC;913;44100;16999;0.123\n");
        // A file directly in the root has no folder part, yet its cell is still written as a pair
        // of quotes so the columns stay in place.
        QTest::newRow("genuine file directly in the root")
            << analyzedRow("/Music/b.flac", Verdict::lossless(), QualityReport::Confidence::high, 22050, 0)
            << QByteArray(
                   "\"/Music/b.flac\";\"\";\"b.flac\";\"FLAC lossless genuino\";\"Lossless genuino\";no;FLAC;"
                   "913;44100;22050;0.000\n");
        // The expected message is taken from the error itself, so a change of its wording does not
        // break this row.
        QTest::newRow("failed file")
            << failedRow("/Music/c.mp3")
            << (QByteArray("\"/Music/c.mp3\";\"\";\"c.mp3\";\"") +
                QString::fromStdString(TonaroError::decodingFailed("cabecera rota").message()).toUtf8() +
                "\";\"error\";no;—;0;0;0;0.000\n");
        QTest::newRow("silent file")
            << silentRow("/Music/d.wav")
            << QByteArray("\"/Music/d.wav\";\"\";\"d.wav\";\"Sin veredicto (silencio)\";\"\";"
                          "no;PCM;0;48000;0;0.000\n");
    }
    void lines() {
        QFETCH(LibraryRow, row);
        QFETCH(QByteArray, line);
        QCOMPARE(CSVReport::text({row}), header + line);
    }

    // Names a file system allows but a naive writer would split or merge cells with.
    void awkwardNamesReadBackIntoTheirCells_data() {
        QTest::addColumn<QByteArray>("fileName");
        QTest::newRow("double quote") << QByteArray("say \"hi\".flac");
        QTest::newRow("semicolon") << QByteArray("a;b;c.flac");
        QTest::newRow("line feed") << QByteArray("two\nlines.flac");
        QTest::newRow("carriage return") << QByteArray("odd\rname.flac");
        QTest::newRow("quote at both ends") << QByteArray("\"quoted\"");
    }
    void awkwardNamesReadBackIntoTheirCells() {
        QFETCH(QByteArray, fileName);
        // The folder name holds a separator too, so the path and folder cells are put to the test
        // as well as the file name.
        const fs::path path = fs::path("/Music/x;y") / fileName.toStdString();
        const QByteArray report = CSVReport::text(
            {analyzedRow(path, Verdict::lossless(), QualityReport::Confidence::high, 20000, 0.5)});
        const QList<QStringList> records = parse(report);
        QCOMPARE(records.size(), 2);
        QCOMPARE(records[1].size(), 11);
        QCOMPARE(records[1][0], QString::fromUtf8(path.native()));
        QCOMPARE(records[1][1], QString("x;y"));
        QCOMPARE(records[1][2], QString::fromUtf8(fileName));
        QCOMPARE(records[1][10], QString("0.500"));
    }

    // The path column names the real file, byte for byte, so a script can open it; the columns meant for
    // reading stay valid UTF-8 and show U+FFFD for the stray bytes.
    void invalidUTF8NameKeepsItsBytesInThePathOnly() {
        // The byte E9 followed by a plain letter is not valid UTF-8, and neither FF nor FE can
        // occur in it at all. The space after FE also ends the hexadecimal escape.
        const fs::path file = fs::path("/Music/d\xe9mo") / std::string("bad\xff\xfe name.flac");
        const QByteArray report = CSVReport::text({failedRow(file)});
        const QByteArray pathCell = "\"/Music/d\xe9mo/bad\xff\xfe name.flac\";";
        // Compared as raw bytes: once decoded, the stray bytes would all be U+FFFD and the loss
        // could not be seen.
        QVERIFY2(report.startsWith(header + pathCell), report.constData());
        QStringDecoder decoder(QStringDecoder::Utf8);
        // The decoder converts when its result is turned into a QString, so the error flag means
        // something only after this line.
        const QString rest = decoder(report.mid(header.size() + pathCell.size()));
        QVERIFY(!decoder.hasError());
        // An empty quoted cell takes the place of the path, which keeps the record at eleven cells
        // while the parser gets valid UTF-8.
        const QList<QStringList> records = parse(header + "\"\";" + rest.toUtf8());
        QCOMPARE(records.size(), 2);
        QCOMPARE(records[1].size(), 11);
        QCOMPARE(records[1][1], QString::fromUtf8("d\uFFFDmo"));
        QCOMPARE(records[1][2], QString::fromUtf8("bad\uFFFD\uFFFD name.flac"));
    }

    // A text cell that a spreadsheet would run as a formula gets a leading apostrophe: names of files and
    // folders, the verdict (which begins with the codec's name) and the codec. The path stays exact for
    // scripts, and numbers keep their sign.
    void formulaLikeTextBecomesPlainText_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("cell");
        // The name uses backslashes because a slash would split it into folders. Its double quotes
        // make this row check the apostrophe and the doubling of quotes together.
        QTest::newRow("equals") << R"(=HYPERLINK("http:\\x","x").wav)"
                                << R"('=HYPERLINK("http:\\x","x").wav)";
        QTest::newRow("plus") << "+cmd|calc.wav"
                              << "'+cmd|calc.wav";
        QTest::newRow("at") << "@SUM(1).wav"
                            << "'@SUM(1).wav";
        QTest::newRow("minus") << "-2+3.wav"
                               << "'-2+3.wav";
        // A leading tab or carriage return counts as dangerous in itself, whatever follows it.
        QTest::newRow("tab") << "\t=1.wav"
                             << "'\t=1.wav";
        QTest::newRow("carriage return") << "\r=1.wav"
                                         << "'\r=1.wav";
        // What decides is the first character: the same signs further inside leave the name
        // unchanged.
        QTest::newRow("harmless inside") << "a=b+c-d@e.wav"
                                         << "a=b+c-d@e.wav";
        // A name that already begins with an apostrophe does not get a second one.
        QTest::newRow("apostrophe already") << "'=1.wav"
                                            << "'=1.wav";
    }
    void formulaLikeTextBecomesPlainText() {
        QFETCH(QString, name);
        QFETCH(QString, cell);
        // The name serves as folder and as file, so both cells are checked with one row.
        const fs::path path = fs::path("/Music") / name.toStdString() / name.toStdString();
        LibraryRow row = analyzedRow(path, Verdict::lossless(), QualityReport::Confidence::high, 20000, 0.5);
        // The fields are overwritten after the row is built, so the test covers what the report
        // writer does with them, whatever the analysis would have put there.
        row.verdictTitle = name + " lossless genuino";
        row.codec = name;
        const QList<QStringList> records = parse(CSVReport::text({row}));
        QCOMPARE(records.size(), 2);
        QCOMPARE(records[1].size(), 11);
        QCOMPARE(records[1][0], QString::fromStdString(path.native()));
        QCOMPARE(records[1][1], cell);
        QCOMPARE(records[1][2], cell);
        QCOMPARE(records[1][3], cell + " lossless genuino");
        QCOMPARE(records[1][6], cell);
    }

    // A minus sign would earn a text cell its apostrophe, but number cells must stay numbers. The
    // value -20000.5 becomes -20000, cut towards zero, where rounding down would give -20001.
    void numbersKeepTheirSign() {
        LibraryRow row = silentRow("/Music/-1.wav");
        row.bitrateKbps = -5;
        row.sampleRate = -44100;
        row.cutoffHertz = -20000.5;
        row.holeRatio = -0.25;
        const QList<QStringList> records = parse(CSVReport::text({row}));
        QCOMPARE(records[1].mid(7), (QStringList{"-5", "-44100", "-20000", "-0.250"}));
        // The same file shows both treatments: the path begins with a slash and stays exact, while
        // the bare name begins with a minus and is prefixed.
        QCOMPARE(records[1][0], QString("/Music/-1.wav"));
        QCOMPARE(records[1][2], QString("'-1.wav"));
    }

    // The codec column is written bare, but a name holding the separator must not shift the cells after it.
    void codecWithSeparatorStaysInItsCell() {
        LibraryRow row = silentRow("/Music/e.wav");
        row.codec = "PCM; 24 \"bit\"";
        const QList<QStringList> records = parse(CSVReport::text({row}));
        QCOMPARE(records[1].size(), 11);
        QCOMPARE(records[1][6], row.codec);
        // The sample rate is checked as well because it comes after the codec: if the semicolon
        // had split the cell, 48000 would turn up at index 9.
        QCOMPARE(records[1][8], QString("48000"));
    }

    void fileFormat() {
        // The accented name puts non-ASCII text in the report, which must still start without a
        // byte order mark. Three line feeds are the header and two rows.
        const QByteArray report = CSVReport::text({failedRow("/Music/é.flac"), silentRow("/Music/f.wav")});
        QVERIFY(!report.startsWith("\xEF\xBB\xBF"));
        QVERIFY(!report.contains('\r'));
        QVERIFY(report.endsWith('\n'));
        QCOMPARE(report.count('\n'), 3);
    }

    void suggestedName_data() {
        QTest::addColumn<Paths>("roots");
        QTest::addColumn<QString>("name");
        QTest::newRow("no roots") << Paths{} << "biblioteca - Tonaro.csv";
        QTest::newRow("first of two roots") << Paths{"/Music/Jazz", "/Other/Rock"} << "Jazz - Tonaro.csv";
        // The last component of a path that ends in a slash is empty in std::filesystem, so the
        // name has to come from the component before it.
        QTest::newRow("trailing separator") << Paths{"/Music/Jazz/"} << "Jazz - Tonaro.csv";
        QTest::newRow("a file root") << Paths{"/Music/song.flac"} << "song.flac - Tonaro.csv";
    }
    void suggestedName() {
        QFETCH(Paths, roots);
        QFETCH(QString, name);
        QCOMPARE(CSVReport::suggestedName(roots), name);
    }

    // Destinations relative to a scratch folder holding "Music/Sub" (analysed as "Music"), "MusicBox" and a
    // link "Link" to "Music".
    void refusalRule_data() {
        // Root and destination are kept as relative text because the scratch folder they belong to
        // is created later, anew for each row, in the test itself.
        QTest::addColumn<QString>("root");
        QTest::addColumn<QString>("destination");
        QTest::addColumn<bool>("refused");
        QTest::newRow("inside the root") << "Music"
                                         << "Music/r.csv" << true;
        QTest::newRow("in a sub-folder") << "Music/"
                                         << "Music/Sub/r.csv" << true;
        QTest::newRow("the root itself") << "Music"
                                         << "Music" << true;
        QTest::newRow("next to it") << "Music"
                                    << "r.csv" << false;
        QTest::newRow("next to it, suggested name") << "Music"
                                                    << "Music - Tonaro.csv" << false;
        // A comparison of the paths as plain text would find "Music" at the start of "MusicBox";
        // whole components have to be compared.
        QTest::newRow("a sibling whose name extends the root's") << "Music"
                                                                 << "MusicBox/r.csv" << false;
        QTest::newRow("dot-dot leads out") << "Music"
                                           << "Music/Sub/../../r.csv" << false;
        // There is no "Sub" directly in the scratch folder, so the dot-dot has to cancel a
        // component that does not exist.
        QTest::newRow("dot-dot leads back in") << "Music"
                                               << "Sub/../Music/./r.csv" << true;
        QTest::newRow("through a link to the root") << "Music"
                                                    << "Link/r.csv" << true;
        QTest::newRow("root named through the link") << "Link"
                                                     << "Music/Sub/r.csv" << true;
        QTest::newRow("dot-dot after the link") << "Music"
                                                << "Link/Sub/../r.csv" << true;
        // A write through a link lands where the chain of links ends, existing or not.
        QTest::newRow("a dangling link into the root") << "Music"
                                                       << "Dangling" << true;
        QTest::newRow("a relative dangling link into a sub-folder") << "Music"
                                                                    << "Relative" << true;
        QTest::newRow("a chain of links into the root") << "Music"
                                                        << "Chain" << true;
        // "Up" points to "../up.csv", which counts from the folder the link really lies in,
        // "Music/Sub", and so ends at "Music/up.csv".
        QTest::newRow("a relative link inside a linked folder") << "Music"
                                                                << "Link/Sub/Up" << true;
        QTest::newRow("a dangling link elsewhere") << "Music"
                                                   << "Outside" << false;
    }
    void refusalRule() {
        QFETCH(QString, root);
        QFETCH(QString, destination);
        QFETCH(bool, refused);
        testing::TemporaryDirectory scratch;
        fs::create_directories(scratch / "Music" / "Sub");
        fs::create_directory(scratch / "MusicBox");
        fs::create_directory_symlink(scratch / "Music", scratch / "Link");
        fs::create_symlink(scratch / "Music" / "new.csv", scratch / "Dangling");
        // A relative target is stored as written and is resolved from the folder of the link, not
        // from the working folder of the process.
        fs::create_symlink("Music/Sub/new.csv", scratch / "Relative");
        fs::create_symlink("Dangling", scratch / "Chain");
        fs::create_symlink("../up.csv", scratch / "Music" / "Sub" / "Up");
        fs::create_symlink("MusicBox/new.csv", scratch / "Outside");
        const fs::path destinationPath = scratch.path() / destination.toStdString();
        const Paths roots{scratch.path() / root.toStdString()};
        // Asked before saving, while the targets of the dangling links do not exist yet.
        QCOMPARE(CSVReport::isInsideAnalysedFolder(destinationPath, roots), refused);

        const CSVReport::Outcome outcome = CSVReport::save(destinationPath, {}, roots);
        if (refused) {
            QCOMPARE(outcome.status, CSVReport::Outcome::Status::refused);
            QCOMPARE(outcome.notice,
                     QString("Por seguridad, el reporte no se guarda dentro de la carpeta analizada."));
            // These are the places inside the root where the refused rows would end up after
            // following dot-dot and links; a report at one of them means that save wrote before it
            // refused.
            QVERIFY(!fs::exists(scratch / "Music" / "r.csv"));
            QVERIFY(!fs::exists(scratch / "Music" / "Sub" / "r.csv"));
            QVERIFY(!fs::exists(scratch / "Music" / "new.csv"));
            QVERIFY(!fs::exists(scratch / "Music" / "Sub" / "new.csv"));
            QVERIFY(!fs::exists(scratch / "Music" / "up.csv"));
        } else {
            QCOMPARE(outcome.status, CSVReport::Outcome::Status::written);
        }
    }

    // A long chain of links is followed to its end, as far as the writer follows one; a chain that loops
    // leads nowhere (the writer replaces the link itself), and deciding so ends.
    void longAndLoopingChainsOfLinks() {
        testing::TemporaryDirectory scratch;
        fs::create_directories(scratch / "Music");
        fs::create_symlink("Loop", scratch / "Loop");
        fs::create_symlink(scratch / "Music" / "r.csv", scratch / "Link0");
        // Together with Link0 this makes 101 links, more than the 40 Linux follows in one path
        // lookup, so the answer cannot come from letting the system resolve the path.
        for (int index = 1; index <= 100; ++index)
            fs::create_symlink("Link" + std::to_string(index - 1),
                               scratch / ("Link" + std::to_string(index)));
        QVERIFY(!CSVReport::isInsideAnalysedFolder(scratch / "Loop", {scratch / "Music"}));
        QVERIFY(CSVReport::isInsideAnalysedFolder(scratch / "Link100", {scratch / "Music"}));
        QCOMPARE(CSVReport::save(scratch / "Link100", {}, {scratch / "Music"}).status,
                 CSVReport::Outcome::Status::refused);
        QVERIFY(!fs::exists(scratch / "Music" / "r.csv"));
    }

    void relativeDestinationIsResolvedFromTheWorkingFolder() {
        testing::TemporaryDirectory scratch;
        fs::create_directories(scratch / "Music");
        const fs::path previous = fs::current_path();
        fs::current_path(scratch / "Music");
        const bool inside = CSVReport::isInsideAnalysedFolder("r.csv", {scratch / "Music"});
        const bool outside = CSVReport::isInsideAnalysedFolder("../r.csv", {scratch / "Music"});
        // The working folder belongs to the whole process. It is restored before the checks
        // because a failed QVERIFY returns at once and would leave later tests running in the
        // scratch folder.
        fs::current_path(previous);
        QVERIFY(inside);
        QVERIFY(!outside);
    }

    void saveWritesTheReportAndReplacesAnOldOne() {
        testing::TemporaryDirectory scratch;
        const fs::path destination = scratch / "informe.csv";
        writeText(destination, "old contents that are much longer than the new report will be, by far\n");
        const Rows rows{silentRow("/Music/a.wav")};
        const CSVReport::Outcome outcome = CSVReport::save(destination, rows, {scratch / "Music"});
        QCOMPARE(outcome, (CSVReport::Outcome{CSVReport::Outcome::Status::written,
                                              "Reporte guardado en informe.csv"}));
        // Equality with the whole new text shows that nothing of the old file is left behind it.
        QCOMPARE(readAll(destination), CSVReport::text(rows));
        // The temporary file the write went through is gone.
        QCOMPARE(std::distance(fs::directory_iterator(scratch.path()), fs::directory_iterator()), 1);
    }

    void refusedDestinationsAreLeftAsTheyAre_data() {
        QTest::addColumn<QString>("destination");
        QTest::addColumn<QString>("notice");
        QTest::newRow("named pipe")
            << "fifo"
            << "«fifo» es una tubería con nombre (FIFO), no un archivo; no se escribe en ella.";
        QTest::newRow("folder") << "folder"
                                << "«folder» es una carpeta.";
        // A hard link has a path of its own, so comparing paths cannot tell that it is the
        // analysed file; its identity on disk must be compared. The two rows below resolve to the
        // root's own path and so get the folder rule's notice.
        QTest::newRow("the analysed file through a hard link")
            << "hard.wav"
            << "«hard.wav» es el mismo archivo que se analiza; no se sobrescribe.";
        QTest::newRow("the analysed file through sub/..")
            << "sub/../song.wav"
            << "Por seguridad, el reporte no se guarda dentro de la carpeta analizada.";
        QTest::newRow("the analysed file through a symbolic link")
            << "link.wav"
            << "Por seguridad, el reporte no se guarda dentro de la carpeta analizada.";
    }
    void refusedDestinationsAreLeftAsTheyAre() {
        QFETCH(QString, destination);
        QFETCH(QString, notice);
        testing::TemporaryDirectory scratch;
        // The file, two folders, two links and pipe made here are the six entries counted at the
        // end.
        writeText(scratch / "song.wav", "audio bytes");
        fs::create_directory(scratch / "folder");
        fs::create_directory(scratch / "sub");
        fs::create_symlink(scratch / "song.wav", scratch / "link.wav");
        fs::create_hard_link(scratch / "song.wav", scratch / "hard.wav");
        // Opening a named pipe for writing normally waits for a reader, and there is none here, so
        // save has to recognise the pipe before opening it or the test would hang.
        QCOMPARE(::mkfifo((scratch / "fifo").c_str(), 0600), 0);
        const fs::path path = scratch / destination.toStdString();
        // Taken without following links, so that a symbolic link replaced by a regular file would
        // show as a change of type.
        const fs::file_type typeBefore = fs::symlink_status(path).type();

        const CSVReport::Outcome outcome =
            CSVReport::save(path, {silentRow("/Music/a.wav")}, {scratch / "song.wav"});
        QCOMPARE(outcome, (CSVReport::Outcome{CSVReport::Outcome::Status::refused, notice}));
        // The refusal can be asked for without saving and must give the same notice as save does.
        QCOMPARE(CSVReport::refusal(path, {scratch / "song.wav"}), std::optional<QString>(notice));
        QCOMPARE(fs::symlink_status(path).type(), typeBefore);
        QCOMPARE(readAll(scratch / "song.wav"), QByteArray("audio bytes"));
        QVERIFY(fs::is_empty(scratch / "folder"));
        // Nothing new beside them: no report, no temporary file.
        QCOMPARE(std::distance(fs::directory_iterator(scratch.path()), fs::directory_iterator()), 6);
    }

    void saveIntoAMissingFolderFails() {
        testing::TemporaryDirectory scratch;
        writeText(scratch / "plain", "not a folder");
        // The parent is a regular file, so the report cannot be created below it. No roots are
        // given, and the outcome must be a failure, not a refusal.
        const CSVReport::Outcome outcome = CSVReport::save(scratch / "plain" / "r.csv", {}, {});
        QCOMPARE(outcome.status, CSVReport::Outcome::Status::failed);
        QVERIFY(!outcome.notice.isEmpty());
        QVERIFY(!outcome.notice.startsWith("Reporte guardado"));

        // The notice names the cause in Spanish, not in the platform's English.
        const CSVReport::Outcome missing = CSVReport::save(scratch / "nope" / "r.csv", {}, {});
        QCOMPARE(missing.status, CSVReport::Outcome::Status::failed);
        QCOMPARE(missing.notice, QString("La carpeta «nope» no existe."));
    }

    void failedWriteLeavesTheExistingFileIntact() {
        testing::TemporaryDirectory scratch;
        const fs::path folder = scratch / "locked";
        fs::create_directory(folder);
        writeText(folder / "r.csv", "previous report\n");
        // The folder loses its write permission while the report in it stays writable. Creating a
        // temporary file there fails, and save must not fall back to overwriting the old report
        // directly.
        fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
        // A superuser is not held back by the permission bits, so the test asks whether they have
        // any effect before it relies on them.
        const bool enforced = ::access(folder.c_str(), W_OK) != 0;
        const CSVReport::Outcome outcome = CSVReport::save(folder / "r.csv", {silentRow("/Music/a.wav")}, {});
        // Restored before any check or skip can leave the function, so the scratch folder can
        // still be cleared.
        fs::permissions(folder, fs::perms::owner_all);
        if (!enforced)
            QSKIP("this user writes into read-only folders (superuser)");
        QCOMPARE(outcome.status, CSVReport::Outcome::Status::failed);
        QVERIFY(!outcome.notice.isEmpty());
        QCOMPARE(readAll(folder / "r.csv"), QByteArray("previous report\n"));
    }
};

// Runs the tests with a core application only, so no display is needed. The generated moc source
// is included after it because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_GUILESS_MAIN(CSVReportTests)
#include "CSVReportTests.moc"
