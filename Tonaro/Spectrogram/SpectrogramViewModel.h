#pragma once

#include "Tonaro/Export/ImageExporting.h"
#include "Tonaro/Presentation/Notice.h"
#include "Tonaro/Services/FilePicking.h"
#include "Tonaro/Services/MainThreadEventDelivery.h"
#include "Tonaro/Services/PreferencesStoring.h"
#include "Tonaro/Services/RecentFilesStoring.h"
#include "Tonaro/Spectrogram/DetailAnalysisScheduler.h"
#include "Tonaro/Spectrogram/QualityVerdictCardModel.h"
#include "Tonaro/Spectrogram/SpectrogramDisplaySettings.h"
#include "Tonaro/Spectrogram/SpectrogramStore.h"
#include "Tonaro/Spectrogram/SpectrogramViewportController.h"
#include "TonaroDomain/AudioAnalyzing.h"
#include "TonaroDomain/Logger.h"

#include <QObject>
#include <QStringList>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>

namespace tonaro {

// The analysis session of the spectrogram window: opens a file, consumes its analysis into the overview
// store, restarts it when an analysis choice changes, cancels it, exports the poster and keeps the recent
// files. Its parts each have one job: the choices and their menus (display()), the visible region with its
// detail analysis (viewportController()) and the verdict's texts (verdict()). Main thread only. Events of the
// engine arrive by queued calls; each run has its own number (generation), and nothing of a superseded run
// reaches the view model.
class SpectrogramViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(PhaseKind phase READ phaseKind NOTIFY phaseChanged)
    Q_PROPERTY(bool isFailed READ isFailed NOTIFY phaseChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY phaseChanged)
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(qint64 revision READ revision NOTIFY revisionChanged)
    Q_PROPERTY(bool hasFile READ hasInfo NOTIFY infoChanged)
    Q_PROPERTY(bool hasSpectrogram READ hasStore NOTIFY storeChanged)
    Q_PROPERTY(QString notice READ noticeText NOTIFY noticeChanged)
    Q_PROPERTY(qint64 noticeSerial READ noticeSerial NOTIFY noticeChanged)
    Q_PROPERTY(QStringList recentFiles READ recentFiles NOTIFY recentPathsChanged)
    Q_PROPERTY(bool isAnalyzing READ isAnalyzing NOTIFY phaseChanged)
    // Whether the window shows the analysis layout: a picture exists, or a file is being analysed (its name
    // and progress show from the first frame, before the picture's layout arrives).
    Q_PROPERTY(bool showsAnalysis READ showsAnalysis NOTIFY showsAnalysisChanged)
    Q_PROPERTY(bool hasQuality READ hasQuality NOTIFY qualityChanged)

    // The file header: the file name ("Analizando…" before any file), its summary with the duration, and the
    // progress as a whole-number percentage.
    Q_PROPERTY(QString fileTitle READ fileTitle NOTIFY infoChanged)
    Q_PROPERTY(QString fileSubtitle READ fileSubtitle NOTIFY infoChanged)
    Q_PROPERTY(QString progressLabel READ progressLabel NOTIFY progressChanged)

    Q_PROPERTY(tonaro::SpectrogramDisplaySettings* display READ displayObject CONSTANT)
    Q_PROPERTY(tonaro::SpectrogramViewportController* viewport READ viewportObject CONSTANT)
    Q_PROPERTY(tonaro::QualityVerdictCardModel* verdict READ verdictObject CONSTANT)

  public:
    enum class PhaseKind { failed, idle, analyzing, ready, cancelled };
    Q_ENUM(PhaseKind)

    // idle, analyzing, ready, cancelled (the partial picture stays, without a verdict), or failed with the
    // error shown by the error banner.
    struct Phase {
        PhaseKind kind = PhaseKind::idle;
        std::optional<TonaroError> error;

        static Phase idle() { return {}; }
        static Phase analyzing() { return {PhaseKind::analyzing, std::nullopt}; }
        static Phase ready() { return {PhaseKind::ready, std::nullopt}; }
        static Phase cancelled() { return {PhaseKind::cancelled, std::nullopt}; }
        static Phase failed(TonaroError error) { return {PhaseKind::failed, std::move(error)}; }
        friend bool operator==(const Phase&, const Phase&) = default;
    };

    static constexpr int64_t overviewColumnCount = SpectrogramSettings::defaultMaximumColumnCount;
    static constexpr int64_t detailColumnCount = DetailAnalysisScheduler::detailColumnCount;
    static constexpr std::chrono::milliseconds detailDelay = DetailAnalysisScheduler::defaultDelay;

    // Loads the stored preferences and the recent files.
    SpectrogramViewModel(std::shared_ptr<AudioAnalyzing> analyzer, std::shared_ptr<FilePicking> filePicker,
                         std::shared_ptr<ImageExporting> imageExporter,
                         std::shared_ptr<PreferencesStoring> preferences,
                         std::shared_ptr<RecentFilesStoring> recentFiles, QObject* parent = nullptr,
                         Logger logger = Logger("Spectrogram"));
    ~SpectrogramViewModel() override;

    SpectrogramDisplaySettings& display() { return display_; }
    const SpectrogramDisplaySettings& display() const { return display_; }
    SpectrogramViewportController& viewportController() { return viewport_; }
    const SpectrogramViewportController& viewportController() const { return viewport_; }
    const QualityVerdictCardModel& verdict() const { return verdict_; }

    const Phase& phase() const { return phase_; }
    const std::optional<AudioFileInfo>& info() const { return info_; }
    // The overview spectrogram; shared with its readers.
    const std::shared_ptr<SpectrogramStore>& store() const { return store_; }
    int64_t revision() const { return revision_; }
    double progress() const { return progress_; }
    const std::optional<QualityReport>& quality() const { return quality_; }
    // The analysis choices in force (display().settings()).
    const SpectrogramSettings& settings() const { return display_.settings(); }
    // Disappears by itself after Notice::spectrogramLifetime.
    const std::optional<QString>& notice() const { return notice_.text(); }
    const std::vector<std::filesystem::path>& recentPaths() const { return recentPaths_; }

    // The menu entry that clears the recent files assigns the list directly.
    void setRecentPaths(std::vector<std::filesystem::path> paths);

    Q_INVOKABLE void presentOpenPanel();
    void open(const std::filesystem::path& file);
    Q_INVOKABLE void openPath(const QString& path) { open(path.toStdString()); }
    Q_INVOKABLE void exportPNG();
    Q_INVOKABLE void cancelAnalysis();
    Q_INVOKABLE void dismissNotice();

  signals:
    // Another file was asked for (not a new analysis of the same one).
    void fileOpened();
    void phaseChanged();
    void infoChanged();
    void storeChanged();
    void revisionChanged();
    void progressChanged();
    void qualityChanged();
    void noticeChanged();
    void recentPathsChanged();
    void showsAnalysisChanged();

  private:
    void startAnalysis(const std::filesystem::path& file);
    void drainAnalysis(int64_t generation);
    void handle(AnalysisEvent event);
    void setQuality(std::optional<QualityReport> quality);
    // A number no earlier store of this view model had; see SpectrogramStore::generation.
    int64_t nextStoreNumber() { return ++lastStoreNumber_; }
    void restartIfOpen();
    // Drops the picture and facts of an earlier file, so that nothing of it is read as the current file's.
    void forgetEarlierFile();
    std::optional<DetailAnalysisScheduler::Source> detailSource() const;

    void setPhase(Phase phase);
    void setProgress(double progress);

    PhaseKind phaseKind() const { return phase_.kind; }
    bool isFailed() const { return phase_.kind == PhaseKind::failed; }
    QString errorMessage() const;
    bool hasInfo() const { return info_.has_value(); }
    bool hasStore() const { return store_ != nullptr; }
    QString noticeText() const { return notice_.text().value_or(QString()); }
    qint64 noticeSerial() const { return static_cast<qint64>(notice_.serial()); }
    QStringList recentFiles() const;
    bool isAnalyzing() const { return phase_.kind == PhaseKind::analyzing; }
    bool showsAnalysis() const { return store_ != nullptr || isAnalyzing(); }
    bool hasQuality() const { return quality_.has_value(); }
    QString fileTitle() const;
    QString fileSubtitle() const;
    QString progressLabel() const;
    SpectrogramDisplaySettings* displayObject() { return &display_; }
    SpectrogramViewportController* viewportObject() { return &viewport_; }
    QualityVerdictCardModel* verdictObject() { return &verdict_; }

    std::shared_ptr<AudioAnalyzing> analyzer_;
    std::shared_ptr<FilePicking> filePicker_;
    std::shared_ptr<ImageExporting> imageExporter_;
    std::shared_ptr<RecentFilesStoring> recentFiles_;
    Logger logger_;

    Phase phase_;
    std::optional<AudioFileInfo> info_;
    std::shared_ptr<SpectrogramStore> store_;
    int64_t revision_ = 0;
    double progress_ = 0.0;
    std::optional<QualityReport> quality_;
    Notice notice_{Notice::spectrogramLifetime, [this] { emit noticeChanged(); }};
    std::vector<std::filesystem::path> recentPaths_;

    // The last number given to a store, overview or detail; numbers only rise.
    int64_t lastStoreNumber_ = 0;
    // The number the current run's overview store gets at its layout.
    int64_t runStoreNumber_ = 0;
    std::optional<std::filesystem::path> currentPath_;
    // The file the overview store was drawn from.
    std::optional<std::filesystem::path> storePath_;
    // Set by open(): the file joins the recent files once its analysis completes.
    bool notesRecentOnCompletion_ = false;
    SpectrogramDisplaySettings display_;
    SpectrogramViewportController viewport_;
    QualityVerdictCardModel verdict_;
    MainThreadEventDelivery<AnalysisEvent> analysis_;
};

} // namespace tonaro
