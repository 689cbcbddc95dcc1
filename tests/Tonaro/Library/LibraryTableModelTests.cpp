/*
 * Checks the table model that shows library rows: its sorting, filtering, search, cell contents
 * and change signals. A test builds a plain vector of rows, hands it to a model that goes on
 * reading that same vector, drives the model through its public calls and looks at what it then
 * shows. Expected orders are written out for a few hand-made rows or computed by filtering and
 * sorting a copy. Signal spies tell whether a change came as insertions, a layout change or a
 * reset. The vector must outlive its model, and code that grows or replaces it has to tell the
 * model.
 */
#include "Tonaro/Library/LibraryTableModel.h"
#include "Tonaro/Presentation/ValueFormatting.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace tonaro;
namespace fs = std::filesystem;

using Category = QualityVerdictPresenter::Category;
using Tone = QualityVerdictPresenter::Tone;
using Field = LibrarySortDescriptor::Field;
using OptionalCategory = std::optional<Category>;

namespace {

// The defaults describe an ordinary FLAC file, so a test names only the values it cares about.
// Without a category the row gets the title and neutral tone of a silent file; failedRow starts
// from that state and overwrites it.
LibraryRow makeRow(const QString& folder, const QString& fileName, OptionalCategory category,
                   const QString& codec = "FLAC", int64_t kbps = 900, int64_t sampleRate = 44100,
                   double cutoffHertz = 22000, bool suspicious = false) {
    LibraryRow row;
    // The folder becomes part of the path as it stands, so "AC/DC" gives two directory levels here
    // while row.folder keeps the single text.
    row.id = fs::path("/Music") / folder.toStdString() / fileName.toStdString();
    row.fileName = fileName;
    row.folder = folder;
    row.codec = codec;
    row.bitrateKbps = kbps;
    row.sampleRate = sampleRate;
    row.cutoffHertz = cutoffHertz;
    row.category = category;
    row.verdictTitle = category ? QualityVerdictPresenter::title(*category) : "Sin veredicto (silencio)";
    row.tone = category ? QualityVerdictPresenter::tone(*category) : Tone::Neutral;
    row.isSuspicious = suspicious;
    return row;
}

// Builds a row without a verdict, with a dash for the codec and zeros for the numbers, then turns
// it into an error row. The title is set before it is copied into errorMessage, so both hold the
// same text.
LibraryRow failedRow(const QString& fileName) {
    LibraryRow row = makeRow("Rotos", fileName, std::nullopt, "—", 0, 0, 0);
    row.verdictTitle = "No se pudo decodificar el archivo: datos corruptos";
    row.errorMessage = row.verdictTitle;
    row.tone = Tone::Negative;
    return row;
}

// Four rows whose every column gives a different order; all values differ, so a descending sort reverses.
std::vector<LibraryRow> fourRows() {
    // The silent row d.wav comes last by verdict but first by kbps, sample rate and cutoff, where
    // its values are 0, 8000 and 0. "C.flac" and "Álbum" are there to catch a comparison by
    // character code.
    return {makeRow("Rock", "b.flac", Category::lossless, "FLAC", 900, 44100, 22000),
            makeRow("Jazz", "a.mp3", Category::lossyHonest, "MP3", 320, 48000, 16000),
            makeRow("Álbum", "C.flac", Category::upsampled, "ALAC", 1000, 96000, 19500, true),
            makeRow("Zeta", "d.wav", std::nullopt, "PCM", 0, 8000, 0)};
}

// Reads the names through data() with the display role, as a view would, so the list reflects the
// model's own row order rather than the source's.
QStringList shownNames(const LibraryTableModel& model) {
    QStringList names;
    for (int row = 0; row < model.rowCount(); ++row)
        names << model.data(model.index(row, LibraryTableModel::fileNameColumn)).toString();
    return names;
}

// What the table must show, computed the slow way: filter a copy, then stable-sort it.
QStringList referenceNames(const std::vector<LibraryRow>& rows, const LibraryFilter& filter,
                           const LibrarySortOrder& order) {
    // The filter test and the sort are the library's own functions, so agreement with this list
    // shows that the model kept up with its source, not that the order itself is right.
    // sortByEachColumn spells its orders out for that.
    std::vector<LibraryRow> kept;
    for (const LibraryRow& row : rows) {
        if (filter.passes(row))
            kept.push_back(row);
    }
    TextCollator collator;
    sortLibraryRows(kept, order, collator);
    QStringList names;
    for (const LibraryRow& row : kept)
        names << row.fileName;
    return names;
}

// Many rows of every category, some suspicious, some failed, in no particular order.
std::vector<LibraryRow> manyRows(int count, int first = 0) {
    // The rows depend only on the index, so a call with a later first continues the series:
    // manyRows(24, 10000) gives the rows that would follow manyRows(10000).
    std::vector<LibraryRow> rows;
    rows.reserve(static_cast<size_t>(count));
    for (int index = first; index < first + count; ++index) {
        // Multiplying by 7919 scatters the names: index 1 gives track 7919 and index 13 gives
        // 102947 % 100003 = 2944. As 100003 is prime, no name repeats within that many consecutive
        // indices.
        const QString name = QString("track %1.flac").arg((index * 7919) % 100003);
        const QString folder = QString("Artista %1").arg(index % 97);
        // Index 0 and each thirteenth index after it become failed rows, all in the folder "Rotos"
        // and without a category.
        if (index % 13 == 0) {
            rows.push_back(failedRow(name));
            continue;
        }
        // As 11 and 13 share no factor, the failed rows do not keep knocking out the same
        // category: indices 0, 13 and 26 leave remainders 0, 2 and 4.
        const auto category = QualityVerdictPresenter::allCategories[static_cast<size_t>(index) % 11];
        rows.push_back(makeRow(folder, name, category, index % 2 ? "FLAC" : "MP3", 128 + index % 200, 44100,
                               15000 + index % 5000, index % 3 == 0));
    }
    return rows;
}

// Counts the three ways a model can announce a change of its rows. A spy records from its
// construction on, so create this after the setup whose signals should not count.
struct Spies {
    explicit Spies(LibraryTableModel& model)
        : inserted(&model, &QAbstractItemModel::rowsInserted), reset(&model, &QAbstractItemModel::modelReset),
          layout(&model, &QAbstractItemModel::layoutChanged) {}
    QSignalSpy inserted;
    QSignalSpy reset;
    QSignalSpy layout;
};

} // namespace

// Qt Test runs each private slot as a test, apart from the _data slots, which fill the table for
// the test of the same name; that test then runs once for each of its rows.
class LibraryTableModelTests : public QObject {
    Q_OBJECT

  private slots:
    // Runs once before the tests and fixes the default locale, so results that depend on it do not
    // change with the machine's settings.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain)); }

    // Each entry gives only the ascending order; the test derives the descending one by reversing
    // it.
    void sortByEachColumn_data() {
        QTest::addColumn<int>("column");
        QTest::addColumn<QStringList>("ascending");
        QTest::newRow("Veredicto: category order, no category last")
            << int(LibraryTableModel::verdictColumn) << QStringList{"b.flac", "C.flac", "a.mp3", "d.wav"};
        // By character code "C.flac" would come first, since capitals precede small letters; the
        // expected list has it after b.flac.
        QTest::newRow("Archivo: case-insensitive")
            << int(LibraryTableModel::fileNameColumn) << QStringList{"a.mp3", "b.flac", "C.flac", "d.wav"};
        // The folders read Álbum, Jazz, Rock, Zeta. By character code "Á" would follow "Z" and
        // C.flac would end up last.
        QTest::newRow("Carpeta: accents sort with their letter")
            << int(LibraryTableModel::folderColumn) << QStringList{"C.flac", "a.mp3", "b.flac", "d.wav"};
        QTest::newRow("Códec") << int(LibraryTableModel::codecColumn)
                               << QStringList{"C.flac", "b.flac", "a.mp3", "d.wav"};
        // The values run 0, 320, 900, 1000. Compared as text, 1000 would come before 320, so this
        // also shows that the sort uses the number and not the cell's text.
        QTest::newRow("kbps") << int(LibraryTableModel::bitrateColumn)
                              << QStringList{"d.wav", "a.mp3", "b.flac", "C.flac"};
        QTest::newRow("Muestreo") << int(LibraryTableModel::sampleRateColumn)
                                  << QStringList{"d.wav", "b.flac", "a.mp3", "C.flac"};
        QTest::newRow("Corte") << int(LibraryTableModel::cutoffColumn)
                               << QStringList{"d.wav", "a.mp3", "C.flac", "b.flac"};
    }
    void sortByEachColumn() {
        QFETCH(int, column);
        QFETCH(QStringList, ascending);
        const std::vector<LibraryRow> source = fourRows();
        // The model reads this vector in place, so the vector is declared first and is destroyed
        // after the model.
        LibraryTableModel model(source);
        // The tester listens to the model's signals and checks after each change that the model
        // keeps Qt's rules for item models; a breach fails the test.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy orderSpy(&model, &LibraryTableModel::sortOrderChanged);

        model.sort(column, Qt::AscendingOrder);
        QCOMPARE(shownNames(model), ascending);
        QCOMPARE(model.sortColumn(), column);
        QVERIFY(model.sortAscending());
        QCOMPARE(
            model.sortOrder().front(),
            (LibrarySortDescriptor{LibraryTableModel::sortField(LibraryTableModel::Column(column)), true}));

        model.sort(column, Qt::DescendingOrder);
        // Reversing is valid only because no two of the four rows tie in any column; with equal
        // values a stable sort would keep their arrival order in both directions.
        QStringList descending = ascending;
        std::reverse(descending.begin(), descending.end());
        QCOMPARE(shownNames(model), descending);
        QVERIFY(!model.sortAscending());
        // Sort values agree with the order shown.
        for (int row = 1; row < model.rowCount(); ++row) {
            const QVariant before =
                model.data(model.index(row - 1, column), LibraryTableModel::SortValueRole);
            const QVariant after = model.data(model.index(row, column), LibraryTableModel::SortValueRole);
            QVERIFY(before.isValid() && after.isValid());
            // Text is left out because QVariant compares strings by character code, not by the
            // table's collation: in descending order C.flac stands before b.flac, yet "C" is less
            // than "b".
            if (before.typeId() != QMetaType::QString)
                QVERIFY(QVariant::compare(before, after) == QPartialOrdering::Greater);
        }
        // Only a lower bound is checked, because sorting by verdict ascending can ask for the key
        // that already stands in front.
        QVERIFY(orderSpy.count() >= 1);
    }

    // A header click puts its key first and keeps the earlier keys after it to break ties.
    void headerClickKeepsEarlierKeysAsTieBreakers() {
        const std::vector<LibraryRow> source = fourRows();
        LibraryTableModel model(source);
        // The list grows from the front: file name descending goes before the initial category
        // key, then codec goes before both.
        model.sort(LibraryTableModel::fileNameColumn, Qt::DescendingOrder);
        model.sort(LibraryTableModel::codecColumn, Qt::AscendingOrder);
        const LibrarySortOrder expected{
            {Field::codec, true}, {Field::fileName, false}, {Field::categoryOrder, true}};
        QCOMPARE(model.sortOrder(), expected);
        // Clicking a column that is already in the list moves its key to the front with the new
        // direction. The old descending entry disappears instead of staying behind as a second
        // file name key.
        model.sort(LibraryTableModel::fileNameColumn, Qt::AscendingOrder);
        QCOMPARE(
            model.sortOrder(),
            (LibrarySortOrder{{Field::fileName, true}, {Field::codec, true}, {Field::categoryOrder, true}}));
        // An order whose first key has no column shows no sorted column.
        model.setSortOrder({{Field::holeRatio, true}});
        QCOMPARE(model.sortColumn(), -1);
    }

    // Re-sorting moves rows, not selections: a persistent index stays on its row.
    void resortKeepsPersistentIndexesOnTheirRows() {
        const std::vector<LibraryRow> source = fourRows();
        LibraryTableModel model(source);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // In the default order a.mp3 stands third, at row 2. By sample rate descending it comes
        // second, after the 96000 Hz row, so the index really has to move, from 2 to 1.
        const int row = static_cast<int>(shownNames(model).indexOf("a.mp3"));
        const QPersistentModelIndex kept(model.index(row, LibraryTableModel::folderColumn));
        Spies spies(model);
        model.sort(LibraryTableModel::sampleRateColumn, Qt::DescendingOrder);
        // It has to be a layout change: a reset would make Qt drop the persistent indexes, and a
        // view would lose its selection and current row.
        QCOMPARE(spies.layout.count(), 1);
        QCOMPARE(spies.reset.count(), 0);
        QVERIFY(kept.isValid());
        QCOMPARE(kept.row(), static_cast<int>(shownNames(model).indexOf("a.mp3")));
        QCOMPARE(kept.column(), int(LibraryTableModel::folderColumn));
        QCOMPARE(kept.data().toString(), QString("Jazz"));
    }

    // Arriving rows are inserted where the order puts them, one insertion each, without a reset; rows that do
    // not pass the filter insert nothing. The result equals filtering and sorting everything afresh.
    void arrivingRowsAreInsertedInPlace_data() {
        QTest::addColumn<LibraryFilter>("filter");
        QTest::addColumn<LibrarySortOrder>("order");
        QTest::newRow("all, default order") << LibraryFilter::all() << defaultLibrarySortOrder();
        QTest::newRow("suspicious, by file name descending")
            << LibraryFilter::suspicious() << LibrarySortOrder{{Field::fileName, false}};
        QTest::newRow("one category, by folder then kbps")
            << LibraryFilter::ofCategory(Category::upsampled)
            << LibrarySortOrder{{Field::folder, true}, {Field::bitrateKbps, false}};
    }
    void arrivingRowsAreInsertedInPlace() {
        QFETCH(LibraryFilter, filter);
        QFETCH(LibrarySortOrder, order);
        // Starts empty and grows below. The model keeps reading this same vector, so new rows are
        // visible to it as soon as they are pushed, but it shows them only after
        // sourceRowsAppended.
        std::vector<LibraryRow> source;
        LibraryTableModel model(source);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setFilter(filter);
        model.setSortOrder(order);
        // Created after the filter and the order are set, so the signals of that setup are not
        // counted.
        Spies spies(model);

        const std::vector<LibraryRow> arriving = manyRows(120);
        int passing = 0;
        // The 120 rows arrive as five blocks of 24. The count must stay a multiple of 24, or the
        // inner loop would read past the end of arriving.
        for (size_t block = 0; block < arriving.size(); block += 24) {
            // Taken before the block is pushed: it is the position of the first new row, and the
            // model takes in everything from there to the end.
            const size_t first = source.size();
            for (size_t index = block; index < block + 24; ++index) {
                source.push_back(arriving[index]);
                passing += filter.passes(arriving[index]) ? 1 : 0;
            }
            model.sourceRowsAppended(first);
            QCOMPARE(shownNames(model), referenceNames(source, filter, order));
        }
        // Without a single passing row the checks below would hold trivially.
        QVERIFY(passing > 0);
        QCOMPARE(spies.inserted.count(), passing);
        // The arguments of rowsInserted are the parent, the first row and the last row; first
        // equal to last means that a single row was inserted.
        for (const QList<QVariant>& insertion : spies.inserted)
            QCOMPARE(insertion.at(1).toInt(), insertion.at(2).toInt());
        QCOMPARE(spies.reset.count(), 0);
        QCOMPARE(spies.layout.count(), 0);
    }

    void search_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("shown");
        // Marks are dropped from both the query and the text searched: here the name has the
        // accent, in the next entry the query has it.
        QTest::newRow("accents ignored") << "beyonce" << QStringList{"Beyoncé - Halo.flac"};
        QTest::newRow("accented query, plain name") << "báck" << QStringList{"Back in Black.flac"};
        QTest::newRow("case ignored, blanks trimmed") << " \tHALO " << QStringList{"Beyoncé - Halo.flac"};
        QTest::newRow("folder matches, punctuation counts") << "ac/dc" << QStringList{"Back in Black.flac"};
        QTest::newRow("punctuation is not ignored") << "acdc" << QStringList{};
        QTest::newRow("empty shows everything")
            << "" << QStringList{"Beyoncé - Halo.flac", "Back in Black.flac", "Track 2.flac"};
    }
    void search() {
        QFETCH(QString, query);
        QFETCH(QStringList, shown);
        // All three rows have the same category, so the default order ties and keeps them in
        // source order, as the entry for the empty query expects.
        const std::vector<LibraryRow> source{makeRow("Pop", "Beyoncé - Halo.flac", Category::lossless),
                                             makeRow("AC/DC", "Back in Black.flac", Category::lossless),
                                             makeRow("Misc", "Track 2.flac", Category::lossless)};
        LibraryTableModel model(source);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setSearchText(query);
        QCOMPARE(shownNames(model), shown);
        // The text comes back exactly as typed, blanks included; trimming affects only the
        // matching. A search field bound to it therefore keeps the user's blanks.
        QCOMPARE(model.searchText(), query);
    }

    // Blanks around the same words leave the table alone: nothing is filtered again.
    void blanksAroundTheSameQueryDoNotRefilter() {
        const std::vector<LibraryRow> source = fourRows();
        LibraryTableModel model(source);
        model.setSearchText("flac");
        Spies spies(model);
        QSignalSpy textSpy(&model, &LibraryTableModel::searchTextChanged);
        model.setSearchText("  flac\t");
        // The text did change, so it is announced, although the trimmed query and with it the
        // shown rows stay the same.
        QCOMPARE(textSpy.count(), 1);
        QCOMPARE(spies.reset.count(), 0);
        // The two rows are b.flac and C.flac.
        QCOMPARE(model.rowCount(), 2);
    }

    // In a large library the table holds positions into the source: every shown row is the source's own
    // object, a filter or search change is one reset, and a block arriving is a few insertions.
    void largeLibraryRefiltersWithoutCopyingRows() {
        std::vector<LibraryRow> source = manyRows(10000);
        LibraryTableModel model(source);
        Spies spies(model);

        model.setFilter(LibraryFilter::ofCategory(Category::upsampled));
        QCOMPARE(spies.reset.count(), 1);
        // Counts the category straight from the source, without the model, to have an independent
        // number to compare with.
        const auto upsampled = std::count_if(source.begin(), source.end(), [](const LibraryRow& row) {
            return row.category == Category::upsampled;
        });
        QCOMPARE(model.rowCount(), int(upsampled));
        for (int row = 0; row < model.rowCount(); ++row)
            QVERIFY(&model.row(row) == &source[model.sourceIndex(row)]);

        // The category filter stays on, so the search narrows its result. The text matches the
        // folder "Artista 5" and also "Artista 50" to "Artista 59", which is why the check below
        // uses startsWith.
        model.setSearchText("artista 5");
        QCOMPARE(spies.reset.count(), 2);
        QVERIFY(model.rowCount() > 0);
        for (int row = 0; row < model.rowCount(); ++row) {
            QVERIFY(&model.row(row) == &source[model.sourceIndex(row)]);
            QVERIFY(model.row(row).folder.startsWith("Artista 5"));
        }

        model.setSearchText("");
        model.setFilter(LibraryFilter::all());
        // Going back to the full table causes resets of its own; clearing the spy leaves only what
        // the arriving block does. The insertion spy needs no clearing, as the changes so far were
        // resets.
        spies.reset.clear();
        const size_t first = source.size();
        const std::vector<LibraryRow> block = manyRows(24, 10000);
        // Growing the vector may move its rows to new memory. Positions stay valid then, whereas
        // pointers to rows kept from before would not.
        source.insert(source.end(), block.begin(), block.end());
        model.sourceRowsAppended(first);
        QCOMPARE(spies.reset.count(), 0);
        QCOMPARE(spies.layout.count(), 0);
        QCOMPARE(spies.inserted.count(), 24);
        QCOMPARE(model.rowCount(), 10024);
    }

    // A new run: the source changes as a whole, and a filter set meanwhile applies once at the end.
    void sourceResetIsOneReset() {
        std::vector<LibraryRow> source = fourRows();
        LibraryTableModel model(source);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setFilter(LibraryFilter::suspicious());
        Spies spies(model);
        QSignalSpy filterSpy(&model, &LibraryTableModel::filterChanged);

        // Between this call and endSourceReset the source may be replaced freely. Positions into
        // the four old rows mean nothing for the thirty new ones, so the model must not be asked
        // for rows until the end call.
        model.beginSourceReset();
        source = manyRows(30);
        // The filter change is announced once, but its reset is merged into that of the source;
        // handled on its own it would make the count two.
        model.setFilter(LibraryFilter::all());
        model.endSourceReset();
        QCOMPARE(spies.reset.count(), 1);
        QCOMPARE(filterSpy.count(), 1);
        QCOMPARE(shownNames(model), referenceNames(source, LibraryFilter::all(), defaultLibrarySortOrder()));
    }

    void cellsShowTheRowsFields_data() {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("analysed");
        QTest::addColumn<QString>("failed");
        QTest::newRow("Veredicto") << int(LibraryTableModel::verdictColumn) << "Hi-res falso"
                                   << "No se pudo decodificar el archivo: datos corruptos";
        QTest::newRow("Archivo") << int(LibraryTableModel::fileNameColumn) << "C.flac"
                                 << "x.mp3";
        QTest::newRow("Carpeta") << int(LibraryTableModel::folderColumn) << "Álbum"
                                 << "Rotos";
        QTest::newRow("Códec") << int(LibraryTableModel::codecColumn) << "ALAC"
                               << "—";
        // The failed row holds 0 here, and the table shows a dash instead of the number; the
        // sample rate and the cutoff do the same.
        QTest::newRow("kbps") << int(LibraryTableModel::bitrateColumn) << "1000"
                              << "—";
        QTest::newRow("Muestreo") << int(LibraryTableModel::sampleRateColumn) << "96000"
                                  << "—";
        // The expected text comes from the same formatter, so this checks which value is shown and
        // not how a frequency is worded.
        QTest::newRow("Corte") << int(LibraryTableModel::cutoffColumn)
                               << ValueFormatting::frequencyLabel(19500, true) << "—";
    }
    void cellsShowTheRowsFields() {
        QFETCH(int, column);
        QFETCH(QString, analysed);
        QFETCH(QString, failed);
        // Index 2 is C.flac, the upsampled row, which has a warning tone; the failed row has a
        // negative one, so a mix-up of the two rows shows in the tones too.
        const std::vector<LibraryRow> source{fourRows()[2], failedRow("x.mp3")};
        LibraryTableModel model(source);
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.columnCount(), LibraryTableModel::columnTotal);
        QCOMPARE(model.data(model.index(0, column)).toString(), analysed);
        // The failed row sorts after every verdict with the default order.
        QCOMPARE(model.data(model.index(1, column)).toString(), failed);
        QCOMPARE(model.data(model.index(1, column), LibraryTableModel::ToneRole).toInt(),
                 static_cast<int>(Tone::Negative));
        QCOMPARE(model.data(model.index(0, column), LibraryTableModel::ToneRole).toInt(),
                 static_cast<int>(Tone::Warning));
        QCOMPARE(model.data(model.index(1, column), LibraryTableModel::PathRole).toString(),
                 QString("/Music/Rotos/x.mp3"));
    }

    void tooltipsAndHeaders() {
        const std::vector<LibraryRow> source{fourRows()[0]};
        LibraryTableModel model(source);
        QCOMPARE(model.data(model.index(0, LibraryTableModel::verdictColumn), Qt::ToolTipRole).toString(),
                 source[0].verdictTitle);
        QCOMPARE(model.data(model.index(0, LibraryTableModel::fileNameColumn), Qt::ToolTipRole).toString(),
                 QString("/Music/Rock/b.flac"));
        // A column without a tooltip answers with an invalid QVariant, not with an empty string.
        QVERIFY(!model.data(model.index(0, LibraryTableModel::codecColumn), Qt::ToolTipRole).isValid());
        QStringList headers;
        for (int column = 0; column < model.columnCount(); ++column)
            headers << model.headerData(column, Qt::Horizontal).toString();
        // The list also fixes the order of the columns, because the headers are read by column
        // number from 0.
        QCOMPARE(headers,
                 (QStringList{"Veredicto", "Archivo", "Carpeta", "Códec", "kbps", "Muestreo", "Corte"}));
        const QHash<int, QByteArray> roles = model.roleNames();
        // Iterating a QHash yields its values, so std::find looks through the names and not the
        // role numbers. Views bind to these names, so renaming one breaks them.
        for (const QByteArray name : {"display", "toolTip", "sortValue", "tone", "path"})
            QVERIFY2(std::find(roles.begin(), roles.end(), name) != roles.end(), name.constData());
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. Since the class with Q_OBJECT
// is defined in a .cpp file, its moc output has to be included after it.
QTEST_GUILESS_MAIN(LibraryTableModelTests)
#include "LibraryTableModelTests.moc"
