#pragma once

#include "Tonaro/Services/PreferencesStoring.h"
#include "Tonaro/Spectrogram/DisplayPreferences.h"
#include "Tonaro/Spectrogram/FrequencyScale.h"
#include "TonaroDomain/AudioFileInfo.h"
#include "TonaroDomain/SpectrogramSettings.h"

#include <QObject>
#include <QStringList>
#include <memory>
#include <vector>

namespace tonaro {

// The spectrogram window's choices: how the picture is drawn (palette, decibel range, frequency scale, the
// verdict card) and how the file is analysed (window, transform size, stream, channel), with the controls
// bar's menus and the saving of what is kept between launches. A change of an analysis choice announces
// analysisSettingsChanged(), on which the analysis session starts over; a display change only redraws.
// Main thread only.
class SpectrogramDisplaySettings : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString palette READ paletteName NOTIFY paletteChanged)
    Q_PROPERTY(float upperLimit READ upperLimit NOTIFY decibelRangeChanged)
    Q_PROPERTY(float lowerLimit READ lowerLimit NOTIFY decibelRangeChanged)
    Q_PROPERTY(bool logarithmicFrequency READ isLogarithmic NOTIFY frequencyScaleChanged)
    Q_PROPERTY(bool showsQualityPanel READ showsQualityPanel NOTIFY showsQualityPanelChanged)
    // Faint lines where common lossy encoders cut the band, labelled with their bit rates.
    Q_PROPERTY(bool showsBitrateMarks READ showsBitrateMarks NOTIFY showsBitrateMarksChanged)

    // The controls bar's menus: each offers its labels in order and names the current entry by its position.
    Q_PROPERTY(QStringList paletteLabels READ paletteLabels CONSTANT)
    Q_PROPERTY(int paletteIndex READ paletteIndex NOTIFY paletteChanged)
    Q_PROPERTY(QStringList windowLabels READ windowLabels CONSTANT)
    Q_PROPERTY(int windowIndex READ windowIndex NOTIFY settingsChanged)
    Q_PROPERTY(QStringList fftSizeLabels READ fftSizeLabels CONSTANT)
    Q_PROPERTY(int fftSizeIndex READ fftSizeIndex NOTIFY settingsChanged)
    // One entry per audio stream ("2 de 3"); empty for a file of one stream, which shows no "Pista" menu.
    Q_PROPERTY(QStringList streamLabels READ streamLabels NOTIFY fileFactsChanged)
    Q_PROPERTY(int streamIndex READ streamIndex NOTIFY settingsChanged)
    // The file's channels ("Izquierdo", "Derecho" for stereo, with "Medio" and "Lateral" after them), then
    // "Mezcla" last; only "Mezcla" without file facts.
    Q_PROPERTY(QStringList channelLabels READ channelLabels NOTIFY channelOptionsChanged)
    Q_PROPERTY(int channelIndex READ channelIndex NOTIFY channelOptionsChanged)
    Q_PROPERTY(QStringList frequencyScaleLabels READ frequencyScaleLabels CONSTANT)
    Q_PROPERTY(int frequencyScaleIndex READ frequencyScaleIndex NOTIFY frequencyScaleChanged)
    Q_PROPERTY(QString upperLimitLabel READ upperLimitLabel NOTIFY decibelRangeChanged)
    Q_PROPERTY(QString lowerLimitLabel READ lowerLimitLabel NOTIFY decibelRangeChanged)

  public:
    static constexpr float decibelStep = 5.0f;

    // Starts from the stored record; the overview has at most `maximumColumnCount` columns.
    SpectrogramDisplaySettings(std::shared_ptr<PreferencesStoring> preferences, int64_t maximumColumnCount,
                               QObject* parent = nullptr);

    const SpectrogramSettings& settings() const { return settings_; }
    const DisplayPreferences& displayPreferences() const { return display_; }
    SpectrogramPalette palette() const { return display_.palette; }
    const DecibelRange& decibelRange() const { return display_.decibelRange; }
    FrequencyScale frequencyScale() const { return display_.frequencyScale; }
    bool showsQualityPanel() const { return display_.showsQualityPanel; }
    bool showsBitrateMarks() const { return display_.showsBitrateMarks; }

    // A new file starts on stream 1 and the mix, without facts until its analysis sends them.
    void startNewFile();
    // The current file's facts (or none): the stream and channel menus follow them, and a channel the file
    // does not have falls back to the mix.
    void setFileFacts(const std::optional<AudioFileInfo>& info);

    void setWindow(WindowFunction window);
    void setFFTSize(FFTSize size);
    void setChannel(ChannelSelection channel);
    Q_INVOKABLE void setStreamIndex(qint64 index);
    void setPalette(SpectrogramPalette palette);

    Q_INVOKABLE void stepChannel(bool forward);
    Q_INVOKABLE void stepStream(bool forward);
    Q_INVOKABLE void stepFFTSize(bool up);
    Q_INVOKABLE void stepWindow(bool forward);
    Q_INVOKABLE void stepUpperLimit(bool up);
    Q_INVOKABLE void stepLowerLimit(bool up);
    Q_INVOKABLE void resetDecibelRange();
    Q_INVOKABLE void toggleFrequencyScale();
    Q_INVOKABLE void toggleQualityPanel();
    Q_INVOKABLE void toggleBitrateMarks();

    // The controls bar's choices by menu position; a position outside the menu is ignored.
    Q_INVOKABLE void selectPalette(int index);
    Q_INVOKABLE void selectWindow(int index);
    Q_INVOKABLE void selectFFTSize(int index);
    Q_INVOKABLE void selectChannel(int index);
    // The chosen scale becomes the frequency scale; choosing the current one changes and saves nothing.
    Q_INVOKABLE void selectFrequencyScale(int index);

  signals:
    void settingsChanged();
    void paletteChanged();
    void decibelRangeChanged();
    void frequencyScaleChanged();
    void showsQualityPanelChanged();
    void showsBitrateMarksChanged();
    void fileFactsChanged();
    // The channel menu's entries or its current entry changed (new file facts or a new channel).
    void channelOptionsChanged();
    // A choice of window, transform size, stream or channel changed: the open file is analysed again.
    void analysisSettingsChanged();

  private:
    // Takes `settings`; when they differ, announces them and, for a user's choice, asks for a new analysis.
    void changeAnalysisSettings(const SpectrogramSettings& settings, bool userChoice);
    void setDecibelRange(const DecibelRange& range);
    void persist();

    QString paletteName() const { return QString::fromStdString(rawValue(display_.palette)); }
    float upperLimit() const { return display_.decibelRange.upper; }
    float lowerLimit() const { return display_.decibelRange.lower; }
    bool isLogarithmic() const { return display_.frequencyScale == FrequencyScale::logarithmic; }
    static QStringList paletteLabels();
    int paletteIndex() const;
    static QStringList windowLabels();
    int windowIndex() const;
    static QStringList fftSizeLabels();
    int fftSizeIndex() const;
    QStringList streamLabels() const;
    int streamIndex() const { return static_cast<int>(settings_.streamIndex); }
    // What the channel menu offers, in its order.
    std::vector<ChannelSelection> channelChoices() const;
    QStringList channelLabels() const;
    int channelIndex() const;
    static QStringList frequencyScaleLabels();
    int frequencyScaleIndex() const { return isLogarithmic() ? 1 : 0; }
    QString upperLimitLabel() const;
    QString lowerLimitLabel() const;

    std::shared_ptr<PreferencesStoring> preferences_;
    SpectrogramSettings settings_;
    DisplayPreferences display_;
    int64_t channelCount_ = 0; // of the current file; 0 without facts
    int64_t streamCount_ = 1;
};

} // namespace tonaro
