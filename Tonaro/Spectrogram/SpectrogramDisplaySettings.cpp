/*
 * Keeps the display and analysis choices of the spectrogram window and turns them into menu
 * labels, menu positions and change signals. Menu picks and steps end in the setters, which store
 * the new value before they announce it. Window and transform size live in settings_ and are saved
 * together with display_ as one record; stream and channel also live in settings_, but changing
 * them saves nothing. The stream and channel menus are built from the counts that setFileFacts()
 * leaves behind, so those must be set before the menus are announced.
 */
#include "Tonaro/Spectrogram/SpectrogramDisplaySettings.h"

#include "Tonaro/Presentation/ValueFormatting.h"

#include <algorithm>

namespace tonaro {

namespace {

// The menu position of `value` in `values`; -1 when it is not there.
template <typename Values, typename Value> int positionOf(const Values& values, const Value& value) {
    const auto found = std::find(values.begin(), values.end(), value);
    return found == values.end() ? -1 : static_cast<int>(found - values.begin());
}

} // namespace

SpectrogramDisplaySettings::SpectrogramDisplaySettings(std::shared_ptr<PreferencesStoring> preferences,
                                                       int64_t maximumColumnCount, QObject* parent)
    : QObject(parent), preferences_(std::move(preferences)) {
    // The stored values go straight into the members, so starting up neither emits a change signal
    // nor writes the record back.
    const UserPreferences stored = preferences_->load();
    display_ = DisplayPreferences::from(stored);
    settings_.fftSize = stored.fftSize;
    settings_.window = stored.window;
    settings_.maximumColumnCount = maximumColumnCount;
    // The channel menu depends on the file's channel count and on the chosen channel, so both
    // signals are passed on as one. A new window or transform size therefore refreshes the channel
    // menu as well.
    connect(this, &SpectrogramDisplaySettings::fileFactsChanged, this,
            &SpectrogramDisplaySettings::channelOptionsChanged);
    connect(this, &SpectrogramDisplaySettings::settingsChanged, this,
            &SpectrogramDisplaySettings::channelOptionsChanged);
}

// Works on a copy of the current settings, so window, transform size and column limit carry over
// to the new file. The change is not marked as the user's, so it does not ask for a new analysis.
void SpectrogramDisplaySettings::startNewFile() {
    SpectrogramSettings settings = settings_;
    settings.channel = ChannelSelection::mix();
    settings.streamIndex = 0;
    changeAnalysisSettings(settings, false);
    setFileFacts(std::nullopt);
}

// The counts are stored before the signal, since the menus are rebuilt from them. The channel is
// resolved only afterwards; in between, channelIndex() shows the mix for a channel the new file
// lacks. Without facts the counts become 0 and 1, and the channel stays as it is.
void SpectrogramDisplaySettings::setFileFacts(const std::optional<AudioFileInfo>& info) {
    channelCount_ = info ? info->channelCount : 0;
    streamCount_ = info ? info->streamCount : 1;
    emit fileFactsChanged();
    if (!info)
        return;
    SpectrogramSettings settings = settings_;
    settings.channel = settings.channel.resolved(info->channelCount);
    changeAnalysisSettings(settings, false);
}

// settings_ is replaced before either signal, so a directly connected slot already reads the new
// values. Callers start from a copy of settings_ and alter single fields; otherwise the other
// choices would be lost.
void SpectrogramDisplaySettings::changeAnalysisSettings(const SpectrogramSettings& settings, bool userChoice) {
    if (settings == settings_)
        return;
    settings_ = settings;
    emit settingsChanged();
    if (userChoice)
        emit analysisSettingsChanged();
}

// Unlike a stream or channel change, this one is saved, and the record is handed to the store
// before the new analysis is requested.
void SpectrogramDisplaySettings::setWindow(WindowFunction window) {
    if (window == settings_.window)
        return;
    settings_.window = window;
    emit settingsChanged();
    persist();
    emit analysisSettingsChanged();
}

void SpectrogramDisplaySettings::setFFTSize(FFTSize size) {
    if (size == settings_.fftSize)
        return;
    settings_.fftSize = size;
    emit settingsChanged();
    persist();
    emit analysisSettingsChanged();
}

// Does not call persist(), and the constructor restores no channel, so the choice is not carried
// over to the next launch.
void SpectrogramDisplaySettings::setChannel(ChannelSelection channel) {
    SpectrogramSettings settings = settings_;
    settings.channel = channel;
    changeAnalysisSettings(settings, true);
}

// The index counts from 0: with 3 streams, 0 to 2 are accepted and 3 is ignored. The return to the
// mix travels in the same change, so listeners get one settings signal and one request for
// analysis.
void SpectrogramDisplaySettings::setStreamIndex(qint64 index) {
    if (index < 0 || index >= streamCount_ || index == settings_.streamIndex)
        return;
    SpectrogramSettings settings = settings_;
    settings.streamIndex = index;
    settings.channel = ChannelSelection::mix();
    changeAnalysisSettings(settings, true);
}

void SpectrogramDisplaySettings::stepFFTSize(bool up) {
    // A stored size outside the limits steps back inside them.
    int64_t log2 =
        std::clamp<int64_t>(settings_.fftSize.log2, FFTSize::minimumLog2 - 1, FFTSize::maximumLog2 + 1);
    // With a stored exponent of maximumLog2 + 4, a step down is first clamped to maximumLog2 + 1
    // and so lands on maximumLog2.
    setFFTSize(FFTSize(up ? log2 + 1 : log2 - 1));
}

void SpectrogramDisplaySettings::stepWindow(bool forward) {
    // Steps through the domain's list of windows, wrapping at both ends; an unknown window counts as the
    // first.
    const size_t count = allWindowFunctions.size();
    const int position = positionOf(allWindowFunctions, settings_.window);
    const size_t index = position < 0 ? 0 : static_cast<size_t>(position);
    // Going back adds count − 1 instead of subtracting 1, because the unsigned index would wrap
    // below 0. In a list of 5, a step back from index 0 gives (0 + 4) % 5 = 4.
    setWindow(allWindowFunctions[(index + (forward ? 1 : count - 1)) % count]);
}

// Without file facts the channel count is 0 and the step does nothing.
void SpectrogramDisplaySettings::stepChannel(bool forward) {
    if (channelCount_ < 1)
        return;
    setChannel(forward ? settings_.channel.next(channelCount_) : settings_.channel.previous(channelCount_));
}

void SpectrogramDisplaySettings::stepStream(bool forward) {
    if (streamCount_ < 2)
        return;
    // A current index outside the file's streams counts as stream 0.
    const int64_t current =
        settings_.streamIndex >= 0 && settings_.streamIndex < streamCount_ ? settings_.streamIndex : 0;
    SpectrogramSettings settings = settings_;
    // Adding streamCount_ − 1 keeps the sum from going negative, where % would give a negative
    // index. With 3 streams, a step back from 0 gives (0 + 2) % 3 = 2.
    settings.streamIndex = (current + (forward ? 1 : streamCount_ - 1)) % streamCount_;
    settings.channel = ChannelSelection::mix();
    changeAnalysisSettings(settings, true);
}

// A display change: no analysis signal follows. The record is saved even when the shift leaves the
// range as it was.
void SpectrogramDisplaySettings::stepUpperLimit(bool up) {
    setDecibelRange(display_.decibelRange.shiftingUpper(up ? decibelStep : -decibelStep));
    persist();
}

void SpectrogramDisplaySettings::stepLowerLimit(bool up) {
    setDecibelRange(display_.decibelRange.shiftingLower(up ? decibelStep : -decibelStep));
    persist();
}

void SpectrogramDisplaySettings::resetDecibelRange() {
    setDecibelRange(DecibelRange());
    persist();
}

// Only stores and announces; the callers save afterwards.
void SpectrogramDisplaySettings::setDecibelRange(const DecibelRange& range) {
    if (range == display_.decibelRange)
        return;
    display_.decibelRange = range;
    emit decibelRangeChanged();
}

void SpectrogramDisplaySettings::toggleFrequencyScale() {
    display_.frequencyScale = isLogarithmic() ? FrequencyScale::linear : FrequencyScale::logarithmic;
    emit frequencyScaleChanged();
    persist();
}

// Picking the current palette again emits nothing but still writes the record.
void SpectrogramDisplaySettings::setPalette(SpectrogramPalette palette) {
    if (palette != display_.palette) {
        display_.palette = palette;
        emit paletteChanged();
    }
    persist();
}

void SpectrogramDisplaySettings::toggleQualityPanel() {
    display_.showsQualityPanel = !display_.showsQualityPanel;
    emit showsQualityPanelChanged();
    persist();
}

void SpectrogramDisplaySettings::toggleBitrateMarks() {
    display_.showsBitrateMarks = !display_.showsBitrateMarks;
    emit showsBitrateMarksChanged();
    persist();
}

// Writes the whole record from the members as they stand, so a setter must assign its value before
// it calls this.
void SpectrogramDisplaySettings::persist() {
    preferences_->save(display_.record(settings_));
}

QStringList SpectrogramDisplaySettings::paletteLabels() {
    QStringList labels;
    for (SpectrogramPalette palette : allSpectrogramPalettes)
        labels.append(QString::fromStdString(displayName(palette)));
    return labels;
}

int SpectrogramDisplaySettings::paletteIndex() const {
    return positionOf(allSpectrogramPalettes, display_.palette);
}

QStringList SpectrogramDisplaySettings::windowLabels() {
    QStringList labels;
    for (WindowFunction window : allWindowFunctions)
        labels.append(ValueFormatting::windowFunctionLabel(window));
    return labels;
}

int SpectrogramDisplaySettings::windowIndex() const {
    return positionOf(allWindowFunctions, settings_.window);
}

QStringList SpectrogramDisplaySettings::fftSizeLabels() {
    QStringList labels;
    for (const FFTSize& size : FFTSize::allSizes())
        labels.append(QString::number(size.size()));
    return labels;
}

// Gives −1 for a stored size that is not in the list; stepFFTSize() can bring such a size back
// inside the limits.
int SpectrogramDisplaySettings::fftSizeIndex() const {
    return positionOf(FFTSize::allSizes(), settings_.fftSize);
}

// Labels count from 1 while streamIndex counts from 0, so index 1 of 3 streams reads "2 de 3".
QStringList SpectrogramDisplaySettings::streamLabels() const {
    QStringList labels;
    if (streamCount_ < 2)
        return labels;
    for (int64_t index = 0; index < streamCount_; ++index)
        labels.append(QString::number(index + 1) + QStringLiteral(" de ") + QString::number(streamCount_));
    return labels;
}

// The one source of the menu's order: labels, current position and selectChannel() all go through
// it, so they agree. Stereo gives 5 entries with the mix at position 4, six channels give 7, and
// no facts give the mix alone.
std::vector<ChannelSelection> SpectrogramDisplaySettings::channelChoices() const {
    std::vector<ChannelSelection> choices;
    for (int64_t index = 0; index < channelCount_; ++index)
        choices.push_back(ChannelSelection::channel(index));
    if (channelCount_ == 2) {
        choices.push_back(ChannelSelection::mid());
        choices.push_back(ChannelSelection::side());
    }
    choices.push_back(ChannelSelection::mix());
    return choices;
}

QStringList SpectrogramDisplaySettings::channelLabels() const {
    QStringList labels;
    for (const ChannelSelection& choice : channelChoices()) {
        switch (choice.kind()) {
        case ChannelSelection::Kind::channel:
            // Only a count of exactly 2 gets left and right names; mono reads "Canal 1".
            if (channelCount_ == 2)
                labels.append(choice.channelIndex() == 0 ? QStringLiteral("Izquierdo")
                                                         : QStringLiteral("Derecho"));
            else
                labels.append(QStringLiteral("Canal ") + QString::number(*choice.channelIndex() + 1));
            break;
        case ChannelSelection::Kind::mid:
            labels.append(QStringLiteral("Medio"));
            break;
        case ChannelSelection::Kind::side:
            labels.append(QStringLiteral("Lateral"));
            break;
        case ChannelSelection::Kind::mix:
            labels.append(QStringLiteral("Mezcla"));
            break;
        }
    }
    return labels;
}

int SpectrogramDisplaySettings::channelIndex() const {
    const std::vector<ChannelSelection> choices = channelChoices();
    // The mix, and a choice the file facts do not (yet) offer, sit on the last entry.
    const int position = positionOf(choices, settings_.channel);
    // The mix is added for every file, so the list is never empty and the fallback is at least 0.
    return position < 0 ? static_cast<int>(choices.size()) - 1 : position;
}

// The order must match frequencyScaleIndex(), where linear is 0 and logarithmic is 1.
QStringList SpectrogramDisplaySettings::frequencyScaleLabels() {
    return {displayName(FrequencyScale::linear), displayName(FrequencyScale::logarithmic)};
}

QString SpectrogramDisplaySettings::upperLimitLabel() const {
    return ValueFormatting::decibelLabel(display_.decibelRange.upper);
}

QString SpectrogramDisplaySettings::lowerLimitLabel() const {
    return ValueFormatting::decibelLabel(display_.decibelRange.lower);
}

void SpectrogramDisplaySettings::selectPalette(int index) {
    if (index >= 0 && index < static_cast<int>(allSpectrogramPalettes.size()))
        setPalette(allSpectrogramPalettes[static_cast<size_t>(index)]);
}

void SpectrogramDisplaySettings::selectWindow(int index) {
    if (index >= 0 && index < static_cast<int>(allWindowFunctions.size()))
        setWindow(allWindowFunctions[static_cast<size_t>(index)]);
}

void SpectrogramDisplaySettings::selectFFTSize(int index) {
    const auto sizes = FFTSize::allSizes();
    if (index >= 0 && index < static_cast<int>(sizes.size()))
        setFFTSize(sizes[static_cast<size_t>(index)]);
}

// The choices are rebuilt from the current channel count, so a position is read against the menu
// of the present file.
void SpectrogramDisplaySettings::selectChannel(int index) {
    const std::vector<ChannelSelection> choices = channelChoices();
    if (index >= 0 && index < static_cast<int>(choices.size()))
        setChannel(choices[static_cast<size_t>(index)]);
}

// With just two scales, a valid position other than the current one means the other scale, so a
// toggle is enough.
void SpectrogramDisplaySettings::selectFrequencyScale(int index) {
    if ((index == 0 || index == 1) && index != frequencyScaleIndex())
        toggleFrequencyScale();
}

} // namespace tonaro
