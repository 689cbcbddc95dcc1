/*
 * Checks how MagnitudeTexture turns a growing SpectrogramStore into upload calls, with a recorder
 * standing in for the GPU. Tests fill a store with values that encode their own column and bin,
 * pass it to update(), then compare the recorded calls and texels with what the store holds. One
 * texture row holds one store column, so the width is the bin count and the height the column
 * count. The texture remembers its generation and uploaded columns between updates, so the order
 * of fills and updates decides which rows a test expects.
 */
#include "Tonaro/Rendering/MagnitudeTexture.h"

#include <QTest>
#include <memory>
#include <vector>

using namespace tonaro;

namespace {

// Records what the texture asked of the GPU and keeps a copy of the texels, so the tests can check both the
// calls and the resulting picture.
class RecordingUploader : public MagnitudeTextureUploading {
  public:
    struct Upload {
        int64_t firstRow, rowCount;
        friend bool operator==(const Upload&, const Upload&) = default;
    };

    bool create(int64_t w, int64_t h) override {
        // Counted before the refusal, so a refused attempt shows in the count as well.
        ++creations;
        if (refuse)
            return false;
        width = w;
        height = h;
        // Zeros mark rows that were never uploaded; tests rely on this to tell them from filled
        // ones.
        texels.assign(static_cast<size_t>(w * h), 0.0f);
        return true;
    }
    void replaceAll(std::span<const float> values) override {
        // On a mismatch QCOMPARE records the failure and leaves this method, so the copy below
        // cannot overrun texels.
        QCOMPARE(values.size(), texels.size());
        std::copy(values.begin(), values.end(), texels.begin());
        // Recorded as an upload of every row, so the list reads the same whichever call delivered
        // a full picture.
        uploads.push_back({0, height});
    }
    void uploadRows(int64_t firstRow, int64_t rowCount, std::span<const float> values) override {
        QCOMPARE(static_cast<int64_t>(values.size()), rowCount * width);
        QVERIFY(firstRow >= 0 && firstRow + rowCount <= height);
        std::copy(values.begin(), values.end(), texels.begin() + firstRow * width);
        uploads.push_back({firstRow, rowCount});
    }
    void drop() override {
        ++drops;
        texels.clear();
    }

    // While set, create() fails and leaves the size and texels as they were.
    bool refuse = false;
    int creations = 0;
    int drops = 0;
    int64_t width = 0, height = 0;
    std::vector<float> texels;
    std::vector<Upload> uploads;
};

SpectrogramLayout layout(int64_t columns, int64_t bins) {
    return {columns, bins, 44100.0, 10.0};
}

// Fills columns [start, end) with value column × 10 + bin.
void fill(SpectrogramStore& store, int64_t start, int64_t end) {
    // With at most ten bins each cell gets its own value: column 30, bin 2 gives 302. The bins of
    // a column lie next to each other, as in a texture row.
    int64_t bins = store.spectrogram().layout.binCount;
    SpectrogramChunk chunk{start, end - start, {}};
    for (int64_t c = start; c < end; ++c)
        for (int64_t b = 0; b < bins; ++b)
            chunk.values.push_back(static_cast<float>(c * 10 + b));
    store.apply(chunk);
}

} // namespace

// Qt Test runs each private slot as a test; uploader, texture and stores are locals, so nothing
// carries over between them.
class MagnitudeTextureTests : public QObject {
    Q_OBJECT

  private slots:
    void storeStartsEmptyAndTakesChunksInAnyOrder() {
        SpectrogramStore store(3, layout(48, 4));
        QCOMPARE(store.generation(), 3);
        QCOMPARE(store.spectrogram().filledColumnCount, 0);
        QCOMPARE(store.spectrogram().value(0, 0), -200.0f);
        fill(store, 24, 48);
        // The count is the end of the furthest chunk, not the number of columns received: 24
        // columns arrived, yet it is 48.
        QCOMPARE(store.spectrogram().filledColumnCount, 48);
        fill(store, 0, 24);
        QCOMPARE(store.spectrogram().filledColumnCount, 48);
        QCOMPARE(store.spectrogram().value(30, 2), 302.0f);
        // Past the end: ignored.
        store.apply({40, 10, std::vector<float>(40, 1.0f)});
        // Columns 40 to 49 overrun the 48 of the layout, and the chunk is rejected whole: even
        // column 40, which would fit, keeps its value.
        QCOMPARE(store.spectrogram().value(40, 0), 400.0f);
    }

    void withoutStoreThereIsNoTextureAndAStoreUploadsItsFilledColumnsAtOnce() {
        RecordingUploader gpu;
        MagnitudeTexture texture;
        texture.update(nullptr, gpu);
        QCOMPARE(texture.generation, -1);
        QVERIFY(!texture.hasTexture);
        QCOMPARE(gpu.creations, 0);

        SpectrogramStore store(1, layout(40, 3));
        fill(store, 0, 10);
        texture.update(&store, gpu);
        QVERIFY(texture.hasTexture);
        QCOMPARE(gpu.creations, 1);
        QCOMPARE(gpu.width, 3);
        QCOMPARE(gpu.height, 40);
        QCOMPARE(gpu.uploads, (std::vector<RecordingUploader::Upload>{{0, 10}}));
        // Row 9, bin 2 sits at index 9 × 3 + 2 = 29 and holds 9 × 10 + 2 = 92.
        QCOMPARE(gpu.texels[9 * 3 + 2], 92.0f);
        QCOMPARE(texture.fillFraction(), 0.25f);
    }

    void onlyNewlyFilledRowsAreUploaded() {
        RecordingUploader gpu;
        MagnitudeTexture texture;
        SpectrogramStore store(1, layout(40, 3));
        texture.update(&store, gpu);
        QCOMPARE(gpu.creations, 1);
        // An empty store still gets its texture, but no upload of zero rows.
        QVERIFY(gpu.uploads.empty());
        QCOMPARE(texture.fillFraction(), 0.0f);

        fill(store, 0, 10);
        texture.update(&store, gpu);
        texture.update(&store, gpu); // nothing new
        fill(store, 10, 25);
        texture.update(&store, gpu);
        QCOMPARE(gpu.creations, 1);
        // Three updates leave two entries: the repeated one adds none, and the last sends 15 rows
        // starting at row 10.
        QCOMPARE(gpu.uploads, (std::vector<RecordingUploader::Upload>{{0, 10}, {10, 15}}));
        QCOMPARE(gpu.texels[24 * 3 + 1], 241.0f);
        QCOMPARE(gpu.texels[25 * 3], 0.0f);

        fill(store, 25, 40);
        texture.update(&store, gpu);
        QCOMPARE(texture.fillFraction(), 1.0f);
        QCOMPARE(gpu.texels, store.spectrogram().values);
    }

    void aCompleteStoreIsSentWhole() {
        RecordingUploader gpu;
        MagnitudeTexture texture;
        SpectrogramStore store(2, layout(5, 2));
        fill(store, 0, 5);
        texture.update(&store, gpu);
        QCOMPARE(gpu.texels, store.spectrogram().values);
        QCOMPARE(texture.uploadedColumns, 5);
    }

    void aNewGenerationRecreatesTheTexture() {
        RecordingUploader gpu;
        MagnitudeTexture texture;
        SpectrogramStore first(1, layout(40, 3));
        fill(first, 0, 30);
        texture.update(&first, gpu);

        SpectrogramStore second(2, layout(40, 3));
        fill(second, 0, 4);
        texture.update(&second, gpu);
        // Both layouts are equal, so only the changed generation can have caused the second
        // creation.
        QCOMPARE(gpu.creations, 2);
        QCOMPARE(texture.generation, 2);
        QCOMPARE(texture.uploadedColumns, 4);
        QCOMPARE(gpu.uploads.back(), (RecordingUploader::Upload{0, 4}));
        // The old run's rows are gone with the old texture.
        QCOMPARE(gpu.texels[10 * 3], 0.0f);

        // Each detail store of a run has its own number and is recreated each time.
        SpectrogramStore detailA(3, layout(8, 3));
        SpectrogramStore detailB(4, layout(8, 3));
        texture.update(&detailA, gpu);
        texture.update(&detailB, gpu);
        QCOMPARE(gpu.creations, 4);
    }

    void droppingTheStoreDropsTheTexture() {
        RecordingUploader gpu;
        MagnitudeTexture texture;
        SpectrogramStore store(1, layout(4, 3));
        texture.update(&store, gpu);
        texture.update(nullptr, gpu);
        QCOMPARE(gpu.drops, 1);
        QCOMPARE(texture.generation, -1);
        QCOMPARE(texture.columnCount, 0);
        QCOMPARE(texture.fillFraction(), 0.0f);
        texture.update(nullptr, gpu);
        // With no texture left, another null update must not drop again.
        QCOMPARE(gpu.drops, 1);
    }

    void aRefusedTextureIsRetriedAtTheNextUpdate() {
        RecordingUploader gpu;
        gpu.refuse = true;
        MagnitudeTexture texture;
        SpectrogramStore store(1, layout(4, 3));
        fill(store, 0, 2);
        texture.update(&store, gpu);
        QVERIFY(!texture.hasTexture);
        QVERIFY(gpu.uploads.empty());
        gpu.refuse = false;
        texture.update(&store, gpu);
        // The store and its generation are unchanged, so a refused attempt must not count as done;
        // the retry also sends the two rows held back before.
        QCOMPARE(gpu.creations, 2);
        QCOMPARE(gpu.uploads, (std::vector<RecordingUploader::Upload>{{0, 2}}));
    }
};

QTEST_MAIN(MagnitudeTextureTests)
#include "MagnitudeTextureTests.moc"
