#pragma once

#include "Tonaro/Comparison/ComparisonEvent.h"
#include "Tonaro/Comparison/ComparisonTimeline.h"
#include "Tonaro/Export/ImageExporting.h"
#include "Tonaro/Export/SpectrogramExportRequest.h"
#include "Tonaro/Presentation/Notice.h"
#include "Tonaro/Services/FilePicking.h"
#include "Tonaro/Services/MainThreadEventDelivery.h"
#include "Tonaro/Spectrogram/QualityVerdictCardModel.h"
#include "Tonaro/Spectrogram/SpectrogramDisplaySettings.h"
#include "Tonaro/Spectrogram/SpectrogramStore.h"
#include "Tonaro/Spectrogram/SpectrogramViewportController.h"
#include "TonaroDomain/Logger.h"
#include "TonaroEngine/AudioComparer.h"

#include <QObject>
#include <QString>
#include <QVariantList>

#include <filesystem>
#include <memory>
#include <optional>

namespace tonaro {

// The comparison of two files in the spectrogram window: runs the comparer off the main thread with progress
// and cancel, then holds both files' spectrograms and verdicts, where B sits against A, whether they aligned,
// the common band and the per-band differences, and the difference picture. Zoom and pan (viewport()) move
// the pictures together on one time axis; palette and level range are the single view's own display
// settings, so both views look alike. Main thread only; nothing of a superseded run reaches it.
class ComparisonViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(PhaseKind phase READ phaseKind NOTIFY phaseChanged)
    Q_PROPERTY(bool isComparing READ isComparing NOTIFY phaseChanged)
    Q_PROPERTY(bool isFailed READ isFailed NOTIFY phaseChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY phaseChanged)
    // The window shows the comparison instead of the single view.
    Q_PROPERTY(bool isActive READ isActive NOTIFY activeChanged)
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(QString progressLabel READ progressLabel NOTIFY progressChanged)
    Q_PROPERTY(bool hasResult READ hasResult NOTIFY resultChanged)
    Q_PROPERTY(qint64 revision READ revision NOTIFY resultChanged)
    // The difference picture instead of the two stacked ones.
    Q_PROPERTY(bool showsDifference READ showsDifference WRITE setShowsDifference NOTIFY showsDifferenceChanged)

    // Each file's header line: "A · name", its summary, and the verdict's headline.
    Q_PROPERTY(QString firstTitle READ firstTitle NOTIFY filesChanged)
    Q_PROPERTY(QString secondTitle READ secondTitle NOTIFY filesChanged)
    Q_PROPERTY(QString firstSubtitle READ firstSubtitle NOTIFY resultChanged)
    Q_PROPERTY(QString secondSubtitle READ secondSubtitle NOTIFY resultChanged)
    // Offset, alignment, identity and common band in one line; the offset and alignment also alone.
    Q_PROPERTY(QString summaryLine READ summaryLine NOTIFY resultChanged)
    Q_PROPERTY(QString offsetLine READ offsetLine NOTIFY resultChanged)
    Q_PROPERTY(QString alignmentLine READ alignmentLine NOTIFY resultChanged)
    Q_PROPERTY(bool isAligned READ isAligned NOTIFY resultChanged)
    Q_PROPERTY(bool isIdentical READ isIdentical NOTIFY resultChanged)
    Q_PROPERTY(QString commonBandLine READ commonBandLine NOTIFY resultChanged)
    // Each band as {label, value}.
    Q_PROPERTY(QVariantList bands READ bands NOTIFY resultChanged)
    Q_PROPERTY(QString notice READ noticeText NOTIFY noticeChanged)

    Q_PROPERTY(tonaro::SpectrogramDisplaySettings* display READ displayObject CONSTANT)
    Q_PROPERTY(tonaro::SpectrogramViewportController* viewport READ viewportObject CONSTANT)
    Q_PROPERTY(tonaro::QualityVerdictCardModel* firstVerdict READ firstVerdictObject CONSTANT)
    Q_PROPERTY(tonaro::QualityVerdictCardModel* secondVerdict READ secondVerdictObject CONSTANT)

  public:
    enum class PhaseKind { failed, idle, comparing, ready, cancelled };
    Q_ENUM(PhaseKind)

    // The difference picture's level range: ±differenceSpan dB around 0 dB.
    static constexpr float differenceSpan = 30.0f;

    // `display` (the single view's, which outlives this) gives the analysis choices, palette and levels.
    ComparisonViewModel(std::shared_ptr<const AudioComparer> comparer, std::shared_ptr<FilePicking> filePicker,
                        std::shared_ptr<ImageExporting> imageExporter, SpectrogramDisplaySettings& display,
                        QObject* parent = nullptr, Logger logger = Logger("Comparison"));
    ~ComparisonViewModel() override;

    // Starts comparing `first` (A) with `second` (B) and shows the comparison.
    void compare(const std::filesystem::path& first, const std::filesystem::path& second);
    Q_INVOKABLE void comparePaths(const QString& first, const QString& second) {
        compare(first.toStdString(), second.toStdString());
    }
    // "Comparar con…": asks for B, then compares `first` with it.
    void chooseAndCompare(const std::filesystem::path& first);
    // Stops a running comparison; what was found so far is dropped.
    Q_INVOKABLE void cancel();
    // Back to the single view; a running comparison stops.
    Q_INVOKABLE void close();
    // Saves the poster of the comparison as shown: A and B stacked, or the difference.
    Q_INVOKABLE void exportPNG();
    // What the poster draws; nothing before a result.
    std::optional<SpectrogramExportRequest> exportRequest() const;

    const std::optional<AudioComparer::MeasuredComparison>& measured() const { return measured_; }
    const ComparisonTimeline& timeline() const { return timeline_; }
    // The picture of a pane; null before a result.
    std::shared_ptr<SpectrogramStore> store(ComparisonPane pane) const;
    SpectrogramDisplaySettings& display() { return display_; }
    const SpectrogramDisplaySettings& display() const { return display_; }
    SpectrogramViewportController& viewportController() { return viewport_; }
    const SpectrogramViewportController& viewportController() const { return viewport_; }
    const QualityVerdictCardModel& firstVerdict() const { return firstVerdict_; }
    const QualityVerdictCardModel& secondVerdict() const { return secondVerdict_; }
    const std::optional<std::filesystem::path>& firstPath() const { return firstPath_; }
    const std::optional<std::filesystem::path>& secondPath() const { return secondPath_; }

    PhaseKind phaseKind() const { return phase_; }
    bool isComparing() const { return phase_ == PhaseKind::comparing; }
    bool isFailed() const { return phase_ == PhaseKind::failed; }
    QString errorMessage() const;
    bool isActive() const { return active_; }
    double progress() const { return progress_; }
    QString progressLabel() const;
    bool hasResult() const { return measured_.has_value(); }
    qint64 revision() const { return revision_; }
    bool showsDifference() const { return showsDifference_; }
    void setShowsDifference(bool shows);
    QString firstTitle() const;
    QString secondTitle() const;
    QString firstSubtitle() const;
    QString secondSubtitle() const;
    QString summaryLine() const;
    QString offsetLine() const;
    QString alignmentLine() const;
    bool isAligned() const { return measured_ && measured_->result.alignment.aligned; }
    bool isIdentical() const { return measured_ && measured_->result.bitIdentical; }
    QString commonBandLine() const;
    QVariantList bands() const;
    QString noticeText() const { return notice_.text().value_or(QString()); }

  signals:
    void phaseChanged();
    void activeChanged();
    void progressChanged();
    void resultChanged();
    void filesChanged();
    void showsDifferenceChanged();
    void noticeChanged();

  private:
    void drain(int64_t generation);
    void take(std::shared_ptr<AudioComparer::MeasuredComparison> measured);
    void forgetResult();
    void setPhase(PhaseKind phase);
    void setProgress(double progress);
    void setActive(bool active);
    SpectrogramDisplaySettings* displayObject() { return &display_; }
    SpectrogramViewportController* viewportObject() { return &viewport_; }
    QualityVerdictCardModel* firstVerdictObject() { return &firstVerdict_; }
    QualityVerdictCardModel* secondVerdictObject() { return &secondVerdict_; }

    std::shared_ptr<const AudioComparer> comparer_;
    std::shared_ptr<FilePicking> filePicker_;
    std::shared_ptr<ImageExporting> imageExporter_;
    SpectrogramDisplaySettings& display_;
    Logger logger_;

    PhaseKind phase_ = PhaseKind::idle;
    std::optional<TonaroError> error_;
    bool active_ = false;
    double progress_ = 0.0;
    bool showsDifference_ = false;
    int64_t revision_ = 0;
    int64_t lastStoreNumber_ = 0;
    std::optional<std::filesystem::path> firstPath_;
    std::optional<std::filesystem::path> secondPath_;
    // The result without its spectrograms, which moved into the stores.
    std::optional<AudioComparer::MeasuredComparison> measured_;
    ComparisonTimeline timeline_;
    std::shared_ptr<SpectrogramStore> firstStore_;
    std::shared_ptr<SpectrogramStore> secondStore_;
    std::shared_ptr<SpectrogramStore> differenceStore_;
    QualityVerdictCardModel firstVerdict_;
    QualityVerdictCardModel secondVerdict_;
    SpectrogramViewportController viewport_;
    Notice notice_{Notice::spectrogramLifetime, [this] { emit noticeChanged(); }};
    MainThreadEventDelivery<ComparisonEvent> delivery_;
};

} // namespace tonaro
