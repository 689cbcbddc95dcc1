#pragma once

#include "Tonaro/Export/ImageExporting.h"
#include "Tonaro/Presentation/Notice.h"
#include "Tonaro/Services/FilePicking.h"
#include "Tonaro/Services/MainThreadEventDelivery.h"
#include "Tonaro/Services/PreferencesStoring.h"
#include "Tonaro/Services/RecentFilesStoring.h"
#include "Tonaro/Spectrogram/DetailAnalysisScheduler.h"
#include "Tonaro/Spectrogram/DisplayPreferences.h"
#include "Tonaro/Spectrogram/FrequencyScale.h"
#include "Tonaro/Spectrogram/SpectrogramStore.h"
#include "TonaroDomain/AudioAnalyzing.h"
#include "TonaroDomain/Logger.h"
#include "TonaroDomain/SpectrogramViewport.h"

#include <QObject>
#include <QStringList>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>

namespace tonaro {

// The state and commands of the spectrogram window: opens a file, consumes the analysis into the overview
// store, holds the display choices, restarts the analysis when an analysis setting changes, runs a finer
// "detail" analysis of a zoomed region (DetailAnalysisScheduler), exports the poster and persists the display
// preferences. Main thread only. Events of the engine arrive by queued calls; each run has its own number
// (generation), and nothing of a superseded run reaches the view model.
class SpectrogramViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(int phase READ phaseValue NOTIFY phaseChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY phaseChanged)
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(qint64 revision READ revision NOTIFY revisionChanged)
    Q_PROPERTY(qint64 detailRevision READ detailRevision NOTIFY detailChanged)
    Q_PROPERTY(bool hasFile READ hasInfo NOTIFY infoChanged)
    Q_PROPERTY(bool hasSpectrogram READ hasStore NOTIFY storeChanged)
    Q_PROPERTY(QString palette READ paletteName NOTIFY paletteChanged)
    Q_PROPERTY(float upperLimit READ upperLimit NOTIFY decibelRangeChanged)
    Q_PROPERTY(float lowerLimit READ lowerLimit NOTIFY decibelRangeChanged)
    Q_PROPERTY(bool logarithmicFrequency READ isLogarithmic NOTIFY frequencyScaleChanged)
    Q_PROPERTY(bool showsQualityPanel READ showsQualityPanel NOTIFY showsQualityPanelChanged)
    Q_PROPERTY(QString notice READ noticeText NOTIFY noticeChanged)
    Q_PROPERTY(qint64 noticeSerial READ noticeSerial NOTIFY noticeChanged)
    Q_PROPERTY(QStringList recentFiles READ recentFiles NOTIFY recentURLsChanged)
    Q_PROPERTY(bool isAnalyzing READ isAnalyzing NOTIFY phaseChanged)
    // Whether the window shows the analysis layout: a picture exists, or a file is being analysed (its name
    // and progress show from the first frame, before the picture's layout arrives).
    Q_PROPERTY(bool showsAnalysis READ showsAnalysis NOTIFY showsAnalysisChanged)
    Q_PROPERTY(bool hasQuality READ hasQuality NOTIFY qualityChanged)
    Q_PROPERTY(bool isZoomed READ isZoomed NOTIFY viewportChanged)

    // The file header: the file name ("Analizando…" before the facts arrive), its summary with the duration,
    // and the progress as a whole-number percentage.
    Q_PROPERTY(QString fileTitle READ fileTitle NOTIFY infoChanged)
    Q_PROPERTY(QString fileSubtitle READ fileSubtitle NOTIFY infoChanged)
    Q_PROPERTY(QString progressLabel READ progressLabel NOTIFY progressChanged)

    // The verdict card's texts, all from the presenter and the formatting functions; empty without a report.
    Q_PROPERTY(QString verdictHeadline READ verdictHeadline NOTIFY qualityChanged)
    Q_PROPERTY(QString verdictExplanation READ verdictExplanation NOTIFY qualityChanged)
    Q_PROPERTY(QString verdictTone READ verdictTone NOTIFY qualityChanged)
    Q_PROPERTY(QString verdictCutoffLabel READ verdictCutoffLabel NOTIFY qualityChanged)
    Q_PROPERTY(QString verdictSteepnessLabel READ verdictSteepnessLabel NOTIFY qualityChanged)
    Q_PROPERTY(QString verdictHoleRatioLabel READ verdictHoleRatioLabel NOTIFY qualityChanged)
    Q_PROPERTY(QString verdictBitDepthLabel READ verdictBitDepthLabel NOTIFY qualityChanged)
    Q_PROPERTY(QString verdictConfidenceLabel READ verdictConfidenceLabel NOTIFY qualityChanged)

    // The controls bar's menus: each offers its labels in order and names the current entry by its position.
    Q_PROPERTY(QStringList paletteLabels READ paletteLabels CONSTANT)
    Q_PROPERTY(int paletteIndex READ paletteIndex NOTIFY paletteChanged)
    Q_PROPERTY(QStringList windowLabels READ windowLabels CONSTANT)
    Q_PROPERTY(int windowIndex READ windowIndex NOTIFY settingsChanged)
    Q_PROPERTY(QStringList fftSizeLabels READ fftSizeLabels CONSTANT)
    Q_PROPERTY(int fftSizeIndex READ fftSizeIndex NOTIFY settingsChanged)
    // One entry per audio stream ("2 de 3"); empty for a file of one stream, which shows no "Pista" menu.
    Q_PROPERTY(QStringList streamLabels READ streamLabels NOTIFY infoChanged)
    Q_PROPERTY(int streamIndex READ streamIndex NOTIFY settingsChanged)
    // The file's channels, then "Mezcla" last; only "Mezcla" without file facts.
    Q_PROPERTY(QStringList channelLabels READ channelLabels NOTIFY channelOptionsChanged)
    Q_PROPERTY(int channelIndex READ channelIndex NOTIFY channelOptionsChanged)
    Q_PROPERTY(QStringList frequencyScaleLabels READ frequencyScaleLabels CONSTANT)
    Q_PROPERTY(int frequencyScaleIndex READ frequencyScaleIndex NOTIFY frequencyScaleChanged)
    Q_PROPERTY(QString upperLimitLabel READ upperLimitLabel NOTIFY decibelRangeChanged)
    Q_PROPERTY(QString lowerLimitLabel READ lowerLimitLabel NOTIFY decibelRangeChanged)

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
    static constexpr float decibelStep = 5.0f;

    // Loads the stored preferences and the recent files.
    SpectrogramViewModel(std::shared_ptr<AudioAnalyzing> analyzer, std::shared_ptr<FilePicking> filePicker,
                         std::shared_ptr<ImageExporting> imageExporter,
                         std::shared_ptr<PreferencesStoring> preferences,
                         std::shared_ptr<RecentFilesStoring> recentFiles, QObject* parent = nullptr,
                         Logger logger = Logger("Spectrogram"));
    ~SpectrogramViewModel() override;

    const Phase& phase() const { return phase_; }
    const std::optional<AudioFileInfo>& info() const { return info_; }
    // The overview spectrogram; shared with its readers.
    const std::shared_ptr<SpectrogramStore>& store() const { return store_; }
    int64_t revision() const { return revision_; }
    double progress() const { return progress_; }
    const std::optional<QualityReport>& quality() const { return quality_; }
    const SpectrogramSettings& settings() const { return settings_; }
    const DisplayPreferences& displayPreferences() const { return display_; }
    SpectrogramPalette palette() const { return display_.palette; }
    const DecibelRange& decibelRange() const { return display_.decibelRange; }
    FrequencyScale frequencyScale() const { return display_.frequencyScale; }
    const SpectrogramViewport& viewport() const { return viewport_; }
    bool showsQualityPanel() const { return display_.showsQualityPanel; }
    // Disappears by itself after Notice::spectrogramLifetime.
    const std::optional<QString>& notice() const { return notice_.text(); }
    const std::vector<std::filesystem::path>& recentURLs() const { return recentURLs_; }
    const std::shared_ptr<SpectrogramStore>& detailStore() const { return detail_.store(); }
    // The detail's time span as fractions of the duration.
    const std::optional<std::pair<double, double>>& detailRange() const { return detail_.range(); }
    int64_t detailRevision() const { return detail_.revision(); }
    // True while a detail run waits for its delay to pass.
    bool hasPendingDetail() const { return detail_.hasPending(); }

    // The menu entry that clears the recent files assigns the list directly.
    void setRecentURLs(std::vector<std::filesystem::path> urls);

    Q_INVOKABLE void presentOpenPanel();
    void open(const std::filesystem::path& file);
    Q_INVOKABLE void openPath(const QString& path) { open(path.toStdString()); }
    Q_INVOKABLE void exportPNG();
    Q_INVOKABLE void cancelAnalysis();

    Q_INVOKABLE void stepChannel(bool forward);
    Q_INVOKABLE void stepStream(bool forward);
    Q_INVOKABLE void stepFFTSize(bool up);
    Q_INVOKABLE void stepWindow(bool forward);
    void setWindow(WindowFunction window);
    void setFFTSize(FFTSize size);
    Q_INVOKABLE void setStreamIndex(qint64 index);
    void setChannel(ChannelSelection channel);

    Q_INVOKABLE void stepUpperLimit(bool up);
    Q_INVOKABLE void stepLowerLimit(bool up);
    Q_INVOKABLE void resetDecibelRange();
    Q_INVOKABLE void toggleFrequencyScale();
    void setPalette(SpectrogramPalette palette);
    Q_INVOKABLE void toggleQualityPanel();

    // Zooms one axis by `factor` (above 1 zooms in) around the screen point (x, y), fractions 0…1.
    Q_INVOKABLE void zoom(double factor, double x, double y, bool onFrequencyAxis);
    Q_INVOKABLE void pan(double dx, double dy);
    Q_INVOKABLE void resetZoom();
    // Takes the window as given: no clamping, no detail run.
    void setViewport(const SpectrogramViewport& viewport);
    Q_INVOKABLE void clearDetail();
    Q_INVOKABLE void dismissNotice();

    // The controls bar's choices by menu position; a position outside the menu is ignored.
    Q_INVOKABLE void selectPalette(int index);
    Q_INVOKABLE void selectWindow(int index);
    Q_INVOKABLE void selectFFTSize(int index);
    Q_INVOKABLE void selectChannel(int index);
    // The chosen scale becomes the frequency scale; choosing the current one changes and saves nothing.
    Q_INVOKABLE void selectFrequencyScale(int index);

  public slots:
    // Starts the waiting detail run now; what the delay timer does when it fires.
    void runPendingDetail();

  signals:
    void phaseChanged();
    void infoChanged();
    void storeChanged();
    void revisionChanged();
    void progressChanged();
    void qualityChanged();
    void settingsChanged();
    void paletteChanged();
    void decibelRangeChanged();
    void frequencyScaleChanged();
    void viewportChanged();
    void showsQualityPanelChanged();
    void noticeChanged();
    void recentURLsChanged();
    void detailChanged();
    // The channel menu's entries or its current entry changed (new file facts or a new channel).
    void channelOptionsChanged();
    void showsAnalysisChanged();

  private:
    void startAnalysis(const std::filesystem::path& file);
    void drainAnalysis(int64_t generation);
    void handle(AnalysisEvent event);
    void scheduleDetail();
    // A number no earlier store of this view model had; see SpectrogramStore::generation.
    int64_t nextStoreNumber() { return ++lastStoreNumber_; }
    void restartIfOpen();
    void persistPreferences();

    void setPhase(Phase phase);
    void setProgress(double progress);
    void setViewportValue(const SpectrogramViewport& viewport);
    void setSettings(const SpectrogramSettings& settings);
    void setDecibelRange(const DecibelRange& range);

    int phaseValue() const { return static_cast<int>(phase_.kind); }
    QString errorMessage() const;
    bool hasInfo() const { return info_.has_value(); }
    bool hasStore() const { return store_ != nullptr; }
    QString paletteName() const { return QString::fromStdString(rawValue(display_.palette)); }
    float upperLimit() const { return display_.decibelRange.upper; }
    float lowerLimit() const { return display_.decibelRange.lower; }
    bool isLogarithmic() const { return display_.frequencyScale == FrequencyScale::logarithmic; }
    QString noticeText() const { return notice_.text().value_or(QString()); }
    qint64 noticeSerial() const { return static_cast<qint64>(notice_.serial()); }
    QStringList recentFiles() const;
    bool isAnalyzing() const { return phase_.kind == PhaseKind::analyzing; }
    bool showsAnalysis() const { return store_ != nullptr || isAnalyzing(); }
    // Drops the picture and facts of an earlier file, so that nothing of it is read as the current file's.
    void forgetEarlierFile();
    bool hasQuality() const { return quality_.has_value(); }
    bool isZoomed() const { return !viewport_.isFull(); }
    QString fileTitle() const;
    QString fileSubtitle() const;
    QString progressLabel() const;
    QString verdictHeadline() const;
    QString verdictExplanation() const;
    QString verdictTone() const;
    QString verdictCutoffLabel() const;
    QString verdictSteepnessLabel() const;
    QString verdictHoleRatioLabel() const;
    QString verdictBitDepthLabel() const;
    QString verdictConfidenceLabel() const;
    static QStringList paletteLabels();
    int paletteIndex() const;
    static QStringList windowLabels();
    int windowIndex() const;
    static QStringList fftSizeLabels();
    int fftSizeIndex() const;
    QStringList streamLabels() const;
    int streamIndex() const { return static_cast<int>(settings_.streamIndex); }
    QStringList channelLabels() const;
    int channelIndex() const;
    static QStringList frequencyScaleLabels();
    int frequencyScaleIndex() const { return isLogarithmic() ? 1 : 0; }
    QString upperLimitLabel() const;
    QString lowerLimitLabel() const;

    std::shared_ptr<AudioAnalyzing> analyzer_;
    std::shared_ptr<FilePicking> filePicker_;
    std::shared_ptr<ImageExporting> imageExporter_;
    std::shared_ptr<PreferencesStoring> preferences_;
    std::shared_ptr<RecentFilesStoring> recentFiles_;
    Logger logger_;

    Phase phase_;
    std::optional<AudioFileInfo> info_;
    std::shared_ptr<SpectrogramStore> store_;
    int64_t revision_ = 0;
    double progress_ = 0.0;
    std::optional<QualityReport> quality_;
    SpectrogramSettings settings_;
    DisplayPreferences display_;
    SpectrogramViewport viewport_;
    Notice notice_{Notice::spectrogramLifetime, [this] { emit noticeChanged(); }};
    std::vector<std::filesystem::path> recentURLs_;

    // The last number given to a store, overview or detail; numbers only rise.
    int64_t lastStoreNumber_ = 0;
    // The number the current run's overview store gets at its layout.
    int64_t runStoreNumber_ = 0;
    std::optional<std::filesystem::path> currentURL_;
    // The file the overview store was drawn from.
    std::optional<std::filesystem::path> storeURL_;
    // Set by open(): the file joins the recent files once its analysis completes.
    bool notesRecentOnCompletion_ = false;
    MainThreadEventDelivery<AnalysisEvent> analysis_;
    DetailAnalysisScheduler detail_;
};

} // namespace tonaro
