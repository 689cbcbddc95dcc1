#pragma once

#include "Tonaro/Application/AppEnvironment.h"
#include "Tonaro/Export/PNGImageExporter.h"
#include "Tonaro/Services/SettingsPreferencesStore.h"
#include "Tonaro/Services/WindowFrameStore.h"
#include "Tonaro/Services/XbelRecentFiles.h"
#include "TonaroEngine/AnalysisEngine.h"
#include "support/FakeFilePicker.h"
#include "support/ScriptedAudioAnalyzer.h"
#include "support/TemporaryDirectory.h"

#include <QSettings>
#include <QTest>

#include <memory>

namespace tonaro::testing {

// The shell's services for tests: a scripted spectrogram analyzer the test drives, the real engine for the
// library, panels that answer at once, and the real stores over files in a temporary folder.
struct ScriptedShellServices {
    TemporaryDirectory folder;
    std::shared_ptr<ScriptedAudioAnalyzer> analyzer = std::make_shared<ScriptedAudioAnalyzer>();
    std::shared_ptr<FakeFilePicker> picker = std::make_shared<FakeFilePicker>();
    std::shared_ptr<FakeFilePicker> libraryPicker = std::make_shared<FakeFilePicker>();
    std::shared_ptr<XbelRecentFiles> recentFiles =
        std::make_shared<XbelRecentFiles>(QString::fromStdString((folder / "recently-used.xbel").string()));
    std::shared_ptr<QSettings> settings = std::make_shared<QSettings>(
        QString::fromStdString((folder / "preferences.conf").string()), QSettings::IniFormat);
    std::shared_ptr<WindowFrameStore> windowFrames = std::make_shared<WindowFrameStore>(settings);

    AppEnvironment::Services services() const {
        return {
            .analyzer = analyzer,
            .libraryAnalyzer = std::make_shared<AnalysisEngine>(),
            .filePicker = picker,
            .libraryFilePicker = libraryPicker,
            .imageExporter = std::make_shared<PNGImageExporter>(),
            .preferences = std::make_shared<SettingsPreferencesStore>(settings),
            .recentFiles = recentFiles,
            .windowFrames = windowFrames,
        };
    }

    // A stereo file of two streams, as the scripted engine reports it.
    static AudioFileInfo fileInfo(const std::filesystem::path& path) {
        AudioFileInfo info;
        info.path = path;
        info.codecName = "FLAC";
        info.sampleRate = 44100.0;
        info.channelCount = 2;
        info.frameCount = 441000;
        info.streamCount = 2;
        info.isLossless = true;
        return info;
    }
    static SpectrogramLayout layout() { return {48, 5, 44100.0, 10.0}; }

    // Opens `path` and lets its scripted run announce the file and its layout: a spectrogram exists and the
    // analysis goes on.
    void openStreaming(SpectrogramViewModel& viewModel, const std::filesystem::path& path) {
        viewModel.open(path);
        ScriptedAnalysisRun& run = *analyzer->calls.back().run;
        run.push(fileInfo(path));
        run.push(layout());
        QTRY_VERIFY(viewModel.store() != nullptr);
    }

    // Ends the current scripted run with its result: the analysis is ready.
    void finish(SpectrogramViewModel& viewModel) {
        ScriptedAnalysisRun& run = *analyzer->calls.back().run;
        const std::filesystem::path path = analyzer->calls.back().file;
        run.push(
            AnalysisResult{fileInfo(path), Spectrogram(layout(), -60.0f),
                           QualityReport(QualityReport::Verdict::lossless(), QualityReport::Confidence::high,
                                         21000.0, 40.0, 16, 16, std::nullopt, "FLAC", 44100.0)});
        run.finish();
        QTRY_COMPARE(viewModel.phase().kind, SpectrogramViewModel::PhaseKind::ready);
    }
};

} // namespace tonaro::testing
