/*
 * Covers how locations become a sorted list of audio files and how a batch over that list behaves.
 * The collection tests build real folder trees and compare the collected paths under two sets of
 * rules: the default, which keeps duplicates and drops missing paths, and the scan rules, which
 * take each file once and keep named paths that are not regular files. The batch tests read the
 * event stream, with fake decoders chosen by file name in scriptFor. A shared Gate holds decoders
 * back so that completion order, width and cancellation can be tested without relying on timing,
 * and a DecoderLog counts the decoders alive.
 */
#include "TonaroEngine/AnalysisEngine.h"
#include "TonaroEngine/PathOrder.h"
#include "support/AudioFixtures.h"
#include "support/FakeDecoding.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

using namespace tonaro;
using namespace tonaro::testing;
namespace fs = std::filesystem;

namespace {

constexpr double rate = 44100.0;

struct BatchRun {
    // Stays empty when no BatchDiscovered arrived, which differs from an announced total of zero.
    std::optional<int64_t> discovered;
    std::vector<BatchAnalysisItem> items;
    std::optional<TonaroError> error;
    bool cancelled = false;
};

// Besides collecting, it checks the order of the protocol for each batch passed through it: one
// BatchDiscovered at most, and none after an item. It takes the stream by value, so a named stream
// has to be moved in.
BatchRun drain(EventStream<BatchAnalysisEvent> stream) {
    BatchRun run;
    try {
        while (auto event = stream.next()) {
            if (auto discovered = std::get_if<BatchDiscovered>(&*event)) {
                EXPECT_FALSE(run.discovered) << "discovered comes once";
                EXPECT_TRUE(run.items.empty()) << "discovered precedes every item";
                run.discovered = discovered->total;
            } else {
                run.items.push_back(std::get<BatchAnalysisItem>(*event));
            }
        }
    } catch (const TonaroError& error) {
        run.error = error;
    } catch (const AnalysisCancelled&) {
        run.cancelled = true;
    }
    return run;
}

// Every ".wav" is a one-second 1 kHz sine; names containing "broken" cannot be opened.
FakeDecoderScript scriptFor(const fs::path& path, std::shared_ptr<Gate> gate = nullptr,
                            std::shared_ptr<DecoderLog> log = nullptr) {
    // Throwing here, while the decoder is being made, imitates a file that fails on opening and
    // not during reading.
    if (path.filename().string().find("broken") != std::string::npos)
        throw TonaroError::unsupportedFormat("WAV");
    FakeDecoderScript script;
    // 44100 frames at 44100 Hz make the one second; the announced length and the frames available
    // below agree, so the file reads as complete.
    script.info = fakeInfo(path, rate, 44100);
    script.availableFrames = 44100;
    script.sample = sine(1000.0, rate);
    script.gate = std::move(gate);
    // Without a log from the caller the script keeps the one it was created with, instead of
    // having it replaced by null.
    if (log)
        script.log = std::move(log);
    return script;
}

// An unset width leaves the choice to the engine. Tests that depend on how many files run together
// must pass one.
AnalysisEngine engineFor(std::optional<int64_t> width = std::nullopt, std::shared_ptr<Gate> gate = nullptr,
                         std::shared_ptr<DecoderLog> log = nullptr, AudioFileCollector::Rules rules = {}) {
    // The provider claims wav and flac, which is what makes the collector accept those two
    // extensions and pass over names such as notes.txt.
    auto provider =
        fakeProvider(std::set<std::string>{"wav", "flac"},
                     [gate, log](const fs::path& path, int64_t) { return scriptFor(path, gate, log); });
    return AnalysisEngine(registryWith(provider), {.batchWidth = width, .collectionRules = rules});
}

// An engine that collects as the command line's scan does: each file once, named non-files kept.
AnalysisEngine scanEngineFor() {
    return engineFor(std::nullopt, nullptr, nullptr, {.takeEachFileOnce = true, .keepNamedNonFiles = true});
}

// Creates missing parent folders first. A single byte is enough content, because the fake decoder
// is scripted from the path alone.
void touch(const fs::path& path) {
    fs::create_directories(path.parent_path());
    writeBytes(path, "x");
}

// Works on the text of the paths without touching the disk, so links and ".." stay as they were
// spelled. The tests rely on this to see which spelling the collector kept.
std::vector<std::string> names(const std::vector<fs::path>& paths, const fs::path& root) {
    std::vector<std::string> result;
    for (const auto& path : paths)
        result.push_back(path.lexically_relative(root).string());
    return result;
}

} // namespace

TEST(PathOrderTests, OrdersCaseInsensitivelyWithNumbersByValue) {
    PathOrder order;
    // In each pair the first must sort before the second. By bytes "track2" would follow "Track10"
    // twice over, by digit and by letter case; by value 2 is less than 10. "track002" shows that
    // leading zeros do not change the value.
    struct Case {
        const char* a;
        const char* b;
    } before[] = {
        {"track2", "Track10"},       {"Track2", "track10"}, {"a/9.flac", "a/10.flac"}, {"album/b", "Album/c"},
        {"disc 1/z", "Disc 2/a"},    {"abc", "abd"},        {"cafe", "café"},          {"a", "a1"},
        {"x/track002", "x/track10"},
    };
    for (const auto& c : before) {
        // Both directions are checked, since a comparator that answered true both ways would break
        // the strict ordering std::sort requires.
        EXPECT_TRUE(order(c.a, c.b)) << c.a << " before " << c.b;
        EXPECT_FALSE(order(c.b, c.a)) << c.b << " not before " << c.a;
    }
    // compare reports the collation alone, where the two spellings are equal; the call operator
    // adds the tie-break.
    EXPECT_EQ(order.compare("Track", "track"), 0) << "case is ignored at secondary strength";
    // Equal under collation, still a strict order (bytes decide) so that sorting is deterministic.
    EXPECT_NE(order("Track", "track"), order("track", "Track"));
}

// Hidden names are left out at each level: a file in the root, a file in a subfolder, and a plain
// file under a hidden folder. Extensions match whatever their case, so "B.FLAC" and "d.Wav" are
// taken.
TEST(AudioFileCollectionTests, WalksFoldersRecursivelyByExtensionSkippingHiddenNames) {
    TemporaryDirectory root;
    for (const char* name : {"a.wav", "B.FLAC", "notes.txt", "noext", "sub/c.wav", "sub/deeper/d.Wav",
                             ".hidden.wav", ".hiddendir/e.wav", "sub/.f.wav"})
        touch(root / name);
    auto engine = engineFor();
    auto files = engine.collectFiles({root.path()});
    EXPECT_EQ(names(files, root.path()),
              (std::vector<std::string>{"a.wav", "B.FLAC", "sub/c.wav", "sub/deeper/d.Wav"}));
}

TEST(AudioFileCollectionTests, SortsTheWholeListNaturallyAndKeepsDuplicates) {
    TemporaryDirectory root;
    for (const char* name : {"Track10.wav", "track2.wav", "track1.wav", "Disc 10/a.wav", "disc 9/a.wav"})
        touch(root / name);
    auto engine = engineFor();
    // track2.wav is reached twice, by name and through the root, and is listed twice. The two
    // paths that do not exist vanish without an error under the default rules.
    auto files = engine.collectFiles({root / "track2.wav", root.path(), root / "missing.wav", root / "none"});
    EXPECT_EQ(names(files, root.path()),
              (std::vector<std::string>{"disc 9/a.wav", "Disc 10/a.wav", "track1.wav", "track2.wav",
                                        "track2.wav", "Track10.wav"}));
}

TEST(AudioFileCollectionTests, ScanRulesTakeEachFileOnceAndKeepNamedMissingPaths) {
    TemporaryDirectory root;
    for (const char* name : {"Track10.wav", "track2.wav", "track1.wav", "Disc 10/a.wav", "disc 9/a.wav"})
        touch(root / name);
    auto engine = scanEngineFor();
    // Same input as in the previous test with the other rules: track2.wav now appears once. "none"
    // is kept although it has no audio extension, because the extension filter does not apply to a
    // location named directly.
    auto files = engine.collectFiles({root / "track2.wav", root.path(), root / "missing.wav", root / "none"});
    // The missing locations are kept so that the run reports them as failed.
    EXPECT_EQ(names(files, root.path()),
              (std::vector<std::string>{"disc 9/a.wav", "Disc 10/a.wav", "missing.wav", "none", "track1.wav",
                                        "track2.wav", "Track10.wav"}));
}

// Each file comes with the location it was reached from (the parent folder for a file named directly), so
// that its path below that root is the same whatever the tree is mounted as; order and choice as
// collectFiles.
TEST(AudioFileCollectionTests, CollectedFilesCarryTheRootTheyWereFoundUnder) {
    TemporaryDirectory root;
    for (const char* name : {"music/Disc 10/a.wav", "music/disc 9/b.wav", "loose/c.wav", "trailing/d.wav"})
        touch(root / name);
    // A second way into the same tree, standing in for one folder mounted under another name.
    fs::create_directory_symlink(root / "music", root / "mounted");
    // The order matters: "mounted" comes before "music", so the shared files carry the "mounted"
    // spelling and "music" adds nothing. "trailing/" checks that a closing slash survives in the
    // root and does not disturb the relative path.
    const std::vector<fs::path> locations{root / "mounted", root / "loose/c.wav", root / "missing.wav",
                                          root / "trailing/", root / "music"};
    auto engine = scanEngineFor();
    const auto collected = engine.collectFilesWithRoots(locations);
    std::vector<std::string> found;
    for (const CollectedFile& file : collected) {
        // Flattens each entry to "file | root | relative path", so that one comparison covers all
        // three and the order as well. A root equal to the temporary folder prints as ".".
        found.push_back(names({file.file}, root.path()).front() + " | " +
                        names({file.root}, root.path()).front() + " | " + file.relativePath().string());
        // Joining the parts must give back the collected path exactly, for instance "trailing/"
        // and "d.wav" to "trailing/d.wav".
        EXPECT_EQ(file.root / file.relativePath(), file.file);
    }
    EXPECT_EQ(found, (std::vector<std::string>{"loose/c.wav | loose | c.wav", "missing.wav | . | missing.wav",
                                               "mounted/disc 9/b.wav | mounted | disc 9/b.wav",
                                               "mounted/Disc 10/a.wav | mounted | Disc 10/a.wav",
                                               "trailing/d.wav | trailing/ | d.wav"}));
    // Dropping the roots must leave the same list that collectFiles returns, so the two functions
    // cannot drift apart in order or in which duplicate they keep.
    std::vector<fs::path> files;
    for (const CollectedFile& file : collected)
        files.push_back(file.file);
    EXPECT_EQ(files, engine.collectFiles(locations));
}

// A caller that chose the files itself gets exactly those analysed, announced by their number.
TEST(LibraryAnalysisTests, AnalyzeFilesRunsExactlyTheGivenFiles) {
    TemporaryDirectory root;
    for (const char* name : {"a.wav", "b.wav", "c.wav", "broken.wav"})
        touch(root / name);
    // b.wav lies in the same folder but is not named, so its appearance would mean the folder had
    // been scanned. The temporary engine lives until the end of the full expression, so it is
    // still there while drain reads.
    auto run = drain(engineFor(2).analyzeFiles({root / "c.wav", root / "broken.wav", root / "a.wav"}));
    EXPECT_EQ(run.discovered, 3);
    // Sets, because with two workers the order in which items arrive is not fixed.
    std::set<std::string> analysed, failed;
    for (const auto& item : run.items)
        (item.error() ? failed : analysed).insert(item.path.filename().string());
    EXPECT_EQ(analysed, (std::set<std::string>{"a.wav", "c.wav"}));
    EXPECT_EQ(failed, (std::set<std::string>{"broken.wav"}));
}

struct OverlapCase {
    // Becomes part of the test's name through the generator at the end of the suite, so it has to
    // be unique and made of letters, digits or underscores.
    std::string description;
    std::vector<std::string> locations; // relative to the root; "" is the root itself
    std::vector<std::string> expected;  // relative to the root, in the collected (sorted) order
};

class OverlappingLocationsTest : public ::testing::TestWithParam<OverlapCase> {};

// The same file reached by several locations is taken once, under the spelling of its first occurrence.
TEST_P(OverlappingLocationsTest, GiveOneEntryPerFile) {
    TemporaryDirectory root;
    touch(root / "music/a.wav");
    touch(root / "music/sub/b.wav");
    // Two kinds of alias: a link to the whole folder from outside it, and a link to one file from
    // inside it. The second is met in each walk of "music", where a.wav is the entry kept.
    fs::create_directory_symlink(root / "music", root / "shortcut");
    fs::create_symlink(root / "music/a.wav", root / "music/same-as-a.wav");
    std::vector<fs::path> locations;
    for (const auto& location : GetParam().locations)
        locations.push_back(location.empty() ? root.path() : root / location);
    EXPECT_EQ(names(scanEngineFor().collectFiles(locations), root.path()), GetParam().expected);
}

// The order of the locations decides the spelling: "shortcut" before "music" gives shortcut/a.wav.
// The kept spelling is not tidied, so "music/sub/../a.wav" stays as typed. In MissingPathTwice
// neither path exists, so there is no file on disk to compare, and still "music/../gone.wav" must
// be recognised as "gone.wav".
INSTANTIATE_TEST_SUITE_P(
    Collector, OverlappingLocationsTest,
    ::testing::Values(
        OverlapCase{
            "FolderAndAFileInsideIt", {"music", "music/sub/b.wav"}, {"music/a.wav", "music/sub/b.wav"}},
        OverlapCase{"FileBeforeItsFolder", {"music/sub/b.wav", "music"}, {"music/a.wav", "music/sub/b.wav"}},
        OverlapCase{"SameFolderTwice", {"music", "music"}, {"music/a.wav", "music/sub/b.wav"}},
        OverlapCase{"FolderAndItsSubfolder", {"music/sub", "music"}, {"music/a.wav", "music/sub/b.wav"}},
        OverlapCase{
            "FolderThroughALinkAndDirectly", {"shortcut", "music"}, {"shortcut/a.wav", "shortcut/sub/b.wav"}},
        OverlapCase{"SameFileSpelledTwoWays",
                    {"music/sub/../a.wav", "music/./a.wav", "music/a.wav"},
                    {"music/sub/../a.wav"}},
        OverlapCase{
            "LinkToAFileOfTheSameFolder", {"music/same-as-a.wav", "music/a.wav"}, {"music/same-as-a.wav"}},
        OverlapCase{"MissingPathTwice", {"gone.wav", "music/../gone.wav"}, {"gone.wav"}}),
    [](const auto& info) { return info.param.description; });

TEST(AudioFileCollectionTests, ScanRulesTakeNamedPipesAndDevicesAndIgnoreThemInsideFolders) {
    TemporaryDirectory root;
    touch(root / "music/a.wav");
    // Has an audio extension but is a pipe, so the folder walk must pass over it. The other pipe
    // has the same kind of name and is kept because it is a location in its own right.
    ASSERT_EQ(::mkfifo((root / "music/inside.wav").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((root / "named.wav").c_str(), 0600), 0);
    // A named device is kept whatever its extension, even when it is reached through a link.
    fs::create_symlink("/dev/null", root / "null.txt");
    auto files = scanEngineFor().collectFiles({root / "music", root / "named.wav", root / "null.txt"});
    EXPECT_EQ(names(files, root.path()), (std::vector<std::string>{"music/a.wav", "named.wav", "null.txt"}));
}

// Uses the default rules, which do not remove duplicates. Files reached again through a followed
// loop would therefore show up as extra entries.
TEST(AudioFileCollectionTests, SymbolicLinkLoopsAndUnreadableFoldersAreSkipped) {
    TemporaryDirectory root;
    touch(root / "music/a.wav");
    touch(root / "elsewhere/b.wav");
    // Two ways round: "loop" points at its own folder, and "up" at the parent, from which both
    // "music" and "elsewhere" could be reached again.
    fs::create_directory_symlink(root / "music", root / "music/loop");
    fs::create_directory_symlink("..", root / "music/up");
    // A link to a regular file counts as a file and is listed under the link's own path; the link
    // to nowhere is dropped.
    fs::create_symlink(root / "elsewhere/b.wav", root / "music/link.wav");
    fs::create_symlink(root / "nowhere.wav", root / "music/dangling.wav");
    // The file has to be created before the permissions go, because afterwards an ordinary user
    // could not write into the folder.
    touch(root / "music/locked/c.wav");
    fs::permissions(root / "music/locked", fs::perms::none);

    auto engine = engineFor();
    auto files = engine.collectFiles({root / "music"});
    // Restored before the expectations, so that the temporary folder can be removed at the end
    // whatever their outcome.
    fs::permissions(root / "music/locked", fs::perms::owner_all);

    std::vector<std::string> expected{"music/a.wav", "music/link.wav"};
    if (geteuid() == 0) // permissions do not stop root
        expected.push_back("music/locked/c.wav");
    EXPECT_EQ(names(files, root.path()), expected);
}

TEST(LibraryAnalysisTests, AnEmptyFolderIsDiscoveredAsZeroAndEndsNormally) {
    TemporaryDirectory root;
    BatchRun run = drain(engineFor().analyzeLibrary({root.path()}));
    // Zero must be announced explicitly: had the event been left out, discovered would be empty
    // and this would fail.
    EXPECT_EQ(run.discovered, 0);
    EXPECT_TRUE(run.items.empty());
    EXPECT_FALSE(run.error);
    EXPECT_FALSE(run.cancelled);
}

TEST(LibraryAnalysisTests, AFileGivenAlsoThroughItsFolderIsAnalysedTwice) {
    TemporaryDirectory root;
    touch(root / "a.wav");
    touch(root / "b.wav");
    BatchRun run = drain(engineFor().analyzeLibrary({root.path(), root / "a.wav"}));
    // Two files through the folder and a.wav once more by name. Under the default rules a
    // duplicate is analysed again, not merely listed again.
    EXPECT_EQ(run.discovered, 3);
    ASSERT_EQ(run.items.size(), 3u);
    EXPECT_EQ(std::count_if(run.items.begin(), run.items.end(),
                            [&](const auto& item) { return item.path == root / "a.wav"; }),
              2);
}

TEST(LibraryAnalysisTests, UnderScanRulesAFileGivenAlsoThroughItsFolderIsAnalysedOnce) {
    TemporaryDirectory root;
    touch(root / "a.wav");
    touch(root / "b.wav");
    // a.wav is reached three times and b.wav twice, through a root given twice, yet two files are
    // announced and two items arrive.
    BatchRun run = drain(scanEngineFor().analyzeLibrary({root.path(), root / "a.wav", root.path()}));
    EXPECT_EQ(run.discovered, 2);
    ASSERT_EQ(run.items.size(), 2u);
    EXPECT_EQ(std::count_if(run.items.begin(), run.items.end(),
                            [&](const auto& item) { return item.path == root / "a.wav"; }),
              1);
}

TEST(LibraryAnalysisTests, UnderScanRulesNamedLocationsThatAreNotFilesBecomeFailedItems) {
    TemporaryDirectory root;
    touch(root / "a.wav");
    // Opening a pipe for reading normally blocks until somebody writes to it, so the batch has to
    // recognise the kind of file first or this test would hang.
    ASSERT_EQ(::mkfifo((root / "pipe.wav").c_str(), 0600), 0);
    // /dev/zero delivers bytes without end, so this too must be refused for what it is and not
    // after an attempt to read it through.
    fs::create_symlink("/dev/zero", root / "zero.wav");
    // The expected errors are looked up by path, as items may arrive in any order. The reason
    // tells a pipe from a character device, and zero.wav is judged by the target of its link.
    const std::map<fs::path, TonaroError> expected{
        {root / "gone.wav", TonaroError::fileNotFound(root / "gone.wav")},
        {root / "pipe.wav",
         TonaroError::unreadableFile(root / "pipe.wav", "no es un archivo normal (tubería con nombre)")},
        {root / "zero.wav", TonaroError::unreadableFile(
                                root / "zero.wav", "no es un archivo normal (dispositivo de caracteres)")}};
    BatchRun run = drain(scanEngineFor().analyzeLibrary(
        {root / "a.wav", root / "gone.wav", root / "pipe.wav", root / "zero.wav"}));
    EXPECT_EQ(run.discovered, 4);
    ASSERT_EQ(run.items.size(), 4u);
    // Bad locations are reported one by one as items; the batch as a whole still ends normally.
    EXPECT_FALSE(run.error);
    for (const auto& item : run.items) {
        if (item.path == root / "a.wav") {
            EXPECT_NE(item.info(), nullptr);
            continue;
        }
        // Must stop the test here, because the next line dereferences the pointer.
        ASSERT_NE(item.error(), nullptr) << item.path;
        EXPECT_EQ(*item.error(), expected.at(item.path)) << item.error()->message();
    }
}

TEST(LibraryAnalysisTests, AFailedFileBecomesAFailedItemAndTheOthersFinish) {
    TemporaryDirectory root;
    for (int i = 0; i < 9; ++i)
        touch(root / ("song" + std::to_string(i) + ".wav"));
    touch(root / "broken.wav");
    // With three workers the failing file runs alongside good ones, so the test also shows that
    // its error does not stop its neighbours.
    BatchRun run = drain(engineFor(3).analyzeLibrary({root.path()}));
    EXPECT_EQ(run.discovered, 10);
    ASSERT_EQ(run.items.size(), 10u);
    EXPECT_FALSE(run.error);
    // Counts the good items separately: ten items of which nine were analysed means the broken
    // file was reported exactly once.
    int analyzed = 0;
    for (const auto& item : run.items) {
        if (item.path.filename() == "broken.wav") {
            ASSERT_NE(item.error(), nullptr);
            EXPECT_EQ(*item.error(), TonaroError::unsupportedFormat("WAV"));
            EXPECT_EQ(item.info(), nullptr);
        } else {
            ASSERT_NE(item.info(), nullptr) << item.path;
            // The path inside the result must match that of the item, which would catch results
            // mixed up between workers.
            EXPECT_EQ(item.info()->path, item.path);
            EXPECT_TRUE(item.quality()) << "a whole-file batch analysis has a verdict";
            ++analyzed;
        }
    }
    EXPECT_EQ(analyzed, 9);
}

TEST(LibraryAnalysisTests, ItemsArriveInCompletionOrder) {
    // Width 2: the first two files run together; only the second may finish until the test lets the first go.
    TemporaryDirectory root;
    touch(root / "1-slow.wav");
    touch(root / "2-fast.wav");
    // Starts closed and is handed to the slow file alone, so the fast one runs freely.
    auto slowGate = std::make_shared<Gate>();
    auto provider = fakeProvider(std::set<std::string>{"wav"}, [slowGate](const fs::path& path, int64_t) {
        return scriptFor(path, path.filename() == "1-slow.wav" ? slowGate : nullptr);
    });
    // The width of 2 is essential: with a single worker the held file would keep the fast one from
    // starting, and the first item would never come.
    const AnalysisEngine engine(registryWith(provider), {.batchWidth = 2});
    auto stream = engine.analyzeLibrary({root.path()});
    ASSERT_TRUE(std::holds_alternative<BatchDiscovered>(*stream.next()));
    auto first = stream.next();
    ASSERT_TRUE(first);
    EXPECT_EQ(std::get<BatchAnalysisItem>(*first).path.filename(), "2-fast.wav");
    // Must come before the next call to next(), which would otherwise wait for a file that cannot
    // finish.
    slowGate->open();
    auto second = stream.next();
    ASSERT_TRUE(second);
    EXPECT_EQ(std::get<BatchAnalysisItem>(*second).path.filename(), "1-slow.wav");
    // An empty value marks the normal end of the stream, after both items.
    EXPECT_FALSE(stream.next());
}

TEST(LibraryAnalysisTests, NoMoreThanTheBatchWidthRunAtOnce) {
    TemporaryDirectory root;
    for (int i = 0; i < 12; ++i)
        touch(root / ("f" + std::to_string(i) + ".wav"));
    auto log = std::make_shared<DecoderLog>();
    // Hold every file until three are open, so the test sees the full width in use.
    auto gate = std::make_shared<Gate>();
    auto provider = fakeProvider(std::set<std::string>{"wav"}, [gate, log](const fs::path& path, int64_t) {
        auto script = scriptFor(path, gate, log);
        // The script is made before its decoder is counted, hence the + 1: with two decoders
        // alive, the third request gives 2 + 1 = 3 and opens the gate. If fewer than three files
        // ever ran together, the gate would stay shut and the batch would not end.
        if (log->alive.load() + 1 >= 3)
            gate->open();
        return script;
    });
    const AnalysisEngine engine(registryWith(provider), {.batchWidth = 3});
    BatchRun run = drain(engine.analyzeLibrary({root.path()}));
    EXPECT_EQ(run.items.size(), 12u);
    // Equality checks both sides: more than 3 would break the limit, and fewer would mean the
    // width was not used.
    EXPECT_EQ(log->mostAliveAtOnce.load(), 3);
}

TEST(LibraryAnalysisTests, CancellingAfterThreeItemsEmitsNoMore) {
    TemporaryDirectory root;
    for (int i = 0; i < 10; ++i)
        touch(root / ("f" + std::to_string(i) + ".wav"));
    auto gate = std::make_shared<Gate>();
    auto engine = engineFor(2, gate);
    auto stream = engine.analyzeLibrary({root.path()});
    ASSERT_TRUE(std::holds_alternative<BatchDiscovered>(*stream.next()));
    for (int i = 0; i < 3; ++i) {
        // Released before waiting, since with the gate shut no file could finish and next() would
        // block. Pairing one release with each awaited item keeps the remaining files held back.
        gate->release();
        auto item = stream.next();
        ASSERT_TRUE(item);
        ASSERT_TRUE(std::holds_alternative<BatchAnalysisItem>(*item));
    }
    // Cancelling has to come before the gate opens; the other way round, running files could
    // finish and deliver items first.
    stream.cancel();
    gate->open(); // the files still running see the cancellation at their next check
    BatchRun rest = drain(std::move(stream));
    EXPECT_TRUE(rest.cancelled);
    // Seven files were still to be reported at this point, and none may arrive after the cancel.
    EXPECT_TRUE(rest.items.empty());
}

TEST(LibraryAnalysisTests, DroppingTheStreamStopsTheBatch) {
    TemporaryDirectory root;
    for (int i = 0; i < 6; ++i)
        touch(root / ("f" + std::to_string(i) + ".wav"));
    auto gate = std::make_shared<Gate>();
    auto log = std::make_shared<DecoderLog>();
    {
        // Declared before the stream, so on leaving the block the stream is destroyed first and
        // the engine after it.
        auto engine = engineFor(2, gate, log);
        auto stream = engine.analyzeLibrary({root.path()});
        ASSERT_TRUE(stream.next());
        // Opened before the stream is dropped, so that decoders held at the gate can move on and
        // notice the stop instead of blocking the clean-up.
        gate->open();
    }
    // Checked at once, without any waiting, so destroying the stream and the engine must already
    // have waited for the running files.
    EXPECT_EQ(log->alive, 0);
}
