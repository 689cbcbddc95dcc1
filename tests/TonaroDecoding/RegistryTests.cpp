/*
 * Pins down how a registry of decoders picks a provider for a file, in which order it asks them,
 * and which error the caller gets when none opens it. The fixture builds registries from fake
 * providers that add their name to a shared list when asked, so a test reads the course of the
 * search from that list and its outcome from the decoder or the thrown error. Tables of cases
 * cover the order by extension, the choice among several failures, and paths that are not regular
 * files. The last of these are opened on a separate thread, because a decoder that touches a pipe
 * or a device may not return.
 */
#include "TonaroDecoding/DecoderProvider.h"
#include "TonaroDecoding/DecoderRegistry.h"
#include "TonaroDecoding/DefaultProviders.h"
#include "TonaroDomain/TonaroError.h"

#include "support/AudioFixtures.h"
#include "support/CapturingLogSink.h"
#include "support/FakeDecoding.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using namespace tonaro;
namespace support = tonaro::testing;

namespace {

// googletest builds a new fixture object for each test, so the list of calls, the log and the
// folder start fresh and file names can be reused between tests.
struct RegistryTest : ::testing::Test {
    support::TemporaryDirectory folder;
    // Shared ownership matters: each provider's lambda keeps its own copy of the pointer, so a
    // registry left blocked on a detached thread can still write here after the fixture is gone.
    std::shared_ptr<std::vector<std::string>> calls = std::make_shared<std::vector<std::string>>();
    std::shared_ptr<support::CapturingLogSink> sink = std::make_shared<support::CapturingLogSink>();

    // Both extension sets may stay empty. Such a provider is still asked, it just gains no place
    // from the file's extension and keeps its position in the registry.
    DecoderRegistry::Provider provider(std::string name, std::optional<TonaroError> failure,
                                       std::set<std::string> supported = {},
                                       std::set<std::string> preferred = {}) {
        // Either opens every file or fails with `failure`; records each call in `calls`.
        return std::make_shared<DecoderProvider>(
            name, std::move(supported),
            [name, failure, calls = calls,
             script = support::FakeDecoderScript{}](const std::filesystem::path&, int64_t) {
                // Recorded before the throw, so a provider that refuses counts as asked.
                calls->push_back(name);
                if (failure)
                    throw *failure;
                // A new decoder for each call, all built from the one script captured with the
                // provider.
                return std::make_shared<support::FakeDecoder>(script);
            },
            std::move(preferred));
    }

    // The three standard providers as fakes that all fail, the library listing `libraryExtensions`.
    DecoderRegistry standardShape(std::set<std::string> libraryExtensions) {
        // decodingFailed lets the search go on to the next provider. fileNotFound or
        // impossibleHeader would end it at the first one and cut the recorded order short. The
        // extension sets of libsndfile and FFmpeg are the real ones, so a change to those lists
        // can move the orders expected below.
        const auto failure = TonaroError::decodingFailed("x");
        return DecoderRegistry({provider("libsndfile", failure, sndfileProvider()->supportedFileExtensions()),
                                provider("UlvicAudioEngine", failure, std::move(libraryExtensions)),
                                provider("FFmpeg", failure, ffmpegProvider()->supportedFileExtensions(),
                                         ffmpegProvider()->preferredFileExtensions())},
                               sink);
    }

    // The fakes don't look at the content, but the file has to exist: the registry refuses a
    // missing path before it asks a provider.
    std::filesystem::path existing(const std::string& name) {
        auto path = folder / name;
        support::writeBytes(path, "not audio");
        return path;
    }
};

// `libraryExtensions` is what UlvicAudioEngine claims in this case; `expectedOrder` names all
// three providers, first asked first.
struct OrderCase {
    std::string fileName;
    std::set<std::string> libraryExtensions;
    std::vector<std::string> expectedOrder;
};

class CandidateOrderTest : public RegistryTest, public ::testing::WithParamInterface<OrderCase> {};

// All three providers fail, so the registry has to run through the whole list, and a provider
// skipped or asked twice would change `calls`.
TEST_P(CandidateOrderTest, OffersEveryProviderOnceInExtensionOrder) {
    const auto& param = GetParam();
    auto registry = standardShape(param.libraryExtensions);
    EXPECT_THROW(registry.makeDecoder(existing(param.fileName), 0), TonaroError);
    EXPECT_EQ(*calls, param.expectedOrder);
}

// The orders follow three groups: providers that prefer the extension, then those that support it,
// then the rest, each group in registry order. For a.mkv with a library claiming mkv, FFmpeg
// prefers it, the library supports it and libsndfile is left over. If the library claims only wv,
// it falls into the last group behind libsndfile. An extension nobody knows, or none, leaves the
// plain registry order, and case does not count: A.FLAC gives the same order as a.flac.
INSTANTIATE_TEST_SUITE_P(
    StandardRegistry, CandidateOrderTest,
    ::testing::Values(OrderCase{"a.mkv", {"mkv", "wv"}, {"FFmpeg", "UlvicAudioEngine", "libsndfile"}},
                      OrderCase{"a.mkv", {"wv"}, {"FFmpeg", "libsndfile", "UlvicAudioEngine"}},
                      OrderCase{"a.flac", {"flac"}, {"libsndfile", "UlvicAudioEngine", "FFmpeg"}},
                      OrderCase{"a.flac", {"wv"}, {"libsndfile", "FFmpeg", "UlvicAudioEngine"}},
                      OrderCase{"a.mp4", {"wv"}, {"FFmpeg", "libsndfile", "UlvicAudioEngine"}},
                      OrderCase{"a.webm", {"webm"}, {"FFmpeg", "UlvicAudioEngine", "libsndfile"}},
                      OrderCase{"noextension", {"wv"}, {"libsndfile", "UlvicAudioEngine", "FFmpeg"}},
                      OrderCase{"a.xyz", {"wv"}, {"libsndfile", "UlvicAudioEngine", "FFmpeg"}},
                      OrderCase{"A.FLAC", {"wv"}, {"libsndfile", "FFmpeg", "UlvicAudioEngine"}},
                      OrderCase{"a.WV", {"wv"}, {"UlvicAudioEngine", "FFmpeg", "libsndfile"}}));

TEST_F(RegistryTest, MissingPathFailsWithFileNotFoundWithoutAskingAnyProvider) {
    const auto missing = folder / "missing.flac";
    // This provider claims flac and would open anything, so the error can come only from the
    // registry's own check of the path.
    DecoderRegistry registry({provider("A", std::nullopt, {"flac"})}, sink);
    try {
        registry.makeDecoder(missing, 0);
        FAIL() << "expected fileNotFound";
    } catch (const TonaroError& error) {
        EXPECT_EQ(error, TonaroError::fileNotFound(missing));
    }
    EXPECT_TRUE(calls->empty());
}

TEST_F(RegistryTest, FirstProviderThatOpensWinsAndLaterOnesAreNotAsked) {
    // A's failure is not final, so the search moves on to B. C would open the file too, which is
    // why its absence from `calls` proves that the search stopped.
    DecoderRegistry registry({provider("A", TonaroError::noAudioStreams()), provider("B", std::nullopt),
                              provider("C", std::nullopt)},
                             sink);
    auto opened = registry.openDecoder(existing("a.ogg"), 0);
    ASSERT_NE(opened.decoder, nullptr);
    EXPECT_EQ(opened.providerName, "B");
    EXPECT_EQ(*calls, (std::vector<std::string>{"A", "B"}));
    // Placed after the check of `calls`, because this second opening adds A and B to the list
    // again.
    EXPECT_NE(registry.makeDecoder(existing("b.ogg"), 0), nullptr);
}

TEST_F(RegistryTest, FileNotFoundFromAProviderEndsTheSearch) {
    const auto path = existing("a.ogg");
    // The file does exist, so the registry's own check passes and the error comes from A. B would
    // open the file: going on to it would turn the expected error into a success.
    DecoderRegistry registry({provider("A", TonaroError::fileNotFound(path)), provider("B", std::nullopt)},
                             sink);
    try {
        registry.makeDecoder(path, 0);
        FAIL() << "expected fileNotFound";
    } catch (const TonaroError& error) {
        EXPECT_EQ(error, TonaroError::fileNotFound(path));
    }
    EXPECT_EQ(*calls, std::vector<std::string>{"A"});
}

TEST_F(RegistryTest, AnImpossibleHeaderEndsTheSearchWithThatRefusal) {
    // Like fileNotFound, this refusal is final. It replaces the decodingFailed that A left behind
    // and keeps C, which would open the file, from being asked.
    const auto impossible =
        TonaroError::impossibleHeader("la cabecera declara una frecuencia de muestreo imposible");
    DecoderRegistry registry({provider("A", TonaroError::decodingFailed("x")), provider("B", impossible),
                              provider("C", std::nullopt)},
                             sink);
    try {
        const auto opened = registry.openDecoder(existing("a.dsf"), 0);
        FAIL() << "opened by " << opened.providerName;
    } catch (const TonaroError& error) {
        EXPECT_EQ(error, impossible);
        // The same text under another case must compare unequal; otherwise the check above could
        // not tell this refusal from a decodingFailed that repeats its words.
        EXPECT_NE(error, TonaroError::decodingFailed(impossible.text()));
    }
    EXPECT_EQ(*calls, (std::vector<std::string>{"A", "B"}));
}

// `description` becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores.
struct PendingCase {
    std::string description;
    std::string fileName;
    std::vector<TonaroError> failures; // one failing provider per entry, in registry order
    TonaroError expected;
};

class PendingErrorTest : public RegistryTest, public ::testing::WithParamInterface<PendingCase> {};

TEST_P(PendingErrorTest, FinalErrorFollowsThePendingRule) {
    const auto& param = GetParam();
    std::vector<DecoderRegistry::Provider> providers;
    // The providers have no extension sets, so they are asked in the order of the table, whatever
    // the file is called.
    for (size_t i = 0; i < param.failures.size(); ++i)
        providers.push_back(provider("P" + std::to_string(i), param.failures[i]));
    DecoderRegistry registry(providers, sink);
    try {
        // The fakes ignore the stream index; the stream numbers in the failures come from the
        // table, not from this 3.
        registry.makeDecoder(existing(param.fileName), 3);
        FAIL() << "expected a failure";
    } catch (const TonaroError& error) {
        EXPECT_EQ(error, param.expected) << error.message();
    }
    // None of these failures may end the search early, so there is one call per entry, and none
    // for the empty registry.
    EXPECT_EQ(calls->size(), param.failures.size());
}

// invalidStream holds the index asked for and the number of streams found. It beats the other
// failures here wherever it stands in the list, and among several the highest count wins: counts
// of 1, 2 and 1 give 2. Without one, the providers' own errors are dropped for an
// unsupportedFormat built from the file name, so a.Flac gives FLAC and not the OTHER that a
// provider reported.
INSTANTIATE_TEST_SUITE_P(
    Failures, PendingErrorTest,
    ::testing::Values(
        PendingCase{"InvalidStreamBeatsLaterFailures",
                    "a.mkv",
                    {TonaroError::unsupportedFormat("MKV"), TonaroError::invalidStream(3, 2),
                     TonaroError::decodingFailed("x"), TonaroError::noAudioStreams()},
                    TonaroError::invalidStream(3, 2)},
        PendingCase{"InvalidStreamFromEitherSideKeepsTheCountedStreams",
                    "a.mkv",
                    {TonaroError::invalidStream(3, 1), TonaroError::invalidStream(3, 2),
                     TonaroError::invalidStream(3, 1)},
                    TonaroError::invalidStream(3, 2)},
        PendingCase{"SingleStreamGuessDoesNotHideTheCountedStreams",
                    "a.mkv",
                    {TonaroError::invalidStream(2, 2), TonaroError::invalidStream(2, 1),
                     TonaroError::decodingFailed("x")},
                    TonaroError::invalidStream(2, 2)},
        PendingCase{"OtherFailuresGiveUnsupportedExtension",
                    "a.Flac",
                    {TonaroError::decodingFailed("x"), TonaroError::noAudioStreams(),
                     TonaroError::unsupportedFormat("OTHER")},
                    TonaroError::unsupportedFormat("FLAC")},
        PendingCase{"NoExtensionNamesTheFile",
                    "noextension",
                    {TonaroError::decodingFailed("x")},
                    TonaroError::unsupportedFormat("archivo «noextension» sin extensión")},
        PendingCase{"EmptyRegistryGivesUnsupported", "a.wav", {}, TonaroError::unsupportedFormat("WAV")}),
    [](const auto& info) { return info.param.description; });

TEST_F(RegistryTest, LogsEachFailureAndTheOpeningProviderAtDebugLevel) {
    DecoderRegistry registry(
        {provider("libsndfile", TonaroError::noAudioStreams()), provider("FFmpeg", std::nullopt)}, sink);
    registry.makeDecoder(existing("a.flac"), 0);
    // One line for the refusal and one for the opening, in the order of the search. It is an
    // ASSERT because the indexing below needs both lines.
    ASSERT_EQ(sink->lines.size(), 2u);
    EXPECT_EQ(sink->lines[0].message,
              "libsndfile no pudo abrir el archivo: El archivo no contiene pistas de audio.");
    EXPECT_EQ(sink->lines[1].message, "Archivo abierto con FFmpeg");
    for (const auto& line : sink->lines) {
        EXPECT_EQ(line.level, LogLevel::debug);
        EXPECT_EQ(line.category, "Decoding");
    }
}

TEST_F(RegistryTest, SupportedExtensionsAreTheUnionOfSupportedSetsOnly) {
    DecoderRegistry registry(
        {provider("A", std::nullopt, {"flac", "wav"}, {"mkv"}), provider("B", std::nullopt, {"wav", "wv"})},
        sink);
    // mkv stands only in A's preferred set and is left out; wav, claimed by both, appears once.
    EXPECT_EQ(registry.supportedFileExtensions(), (std::set<std::string>{"flac", "wav", "wv"}));
}

TEST_F(RegistryTest, FindsProviderByNameIgnoringCase) {
    DecoderRegistry registry({provider("libsndfile", std::nullopt), provider("FFmpeg", std::nullopt)}, sink);
    ASSERT_NE(registry.provider("ffmpeg"), nullptr);
    // The name comes back as the provider spells it, not as the caller typed it.
    EXPECT_EQ(registry.provider("ffmpeg")->name(), "FFmpeg");
    EXPECT_EQ(registry.provider("LIBSNDFILE")->name(), "libsndfile");
    // An unknown name gives null instead of a default provider.
    EXPECT_EQ(registry.provider("sox"), nullptr);
    EXPECT_EQ(registry.provider(""), nullptr);
}

TEST(DefaultProvidersTest, EndWithFFmpegAndItsPreferredListLiesInsideItsSupportedList) {
    auto providers = defaultProviders();
    // back() on an empty vector is undefined, so the test has to stop here if there are no
    // providers.
    ASSERT_FALSE(providers.empty());
    const auto& ffmpeg = *providers.back();
    EXPECT_EQ(ffmpeg.name(), "FFmpeg");
    const auto supported = ffmpeg.supportedFileExtensions();
    const auto preferred = ffmpeg.preferredFileExtensions();
    // Exact sizes make an added or dropped extension show up even when it is not among the samples
    // below.
    EXPECT_EQ(supported.size(), 45u);
    EXPECT_EQ(preferred.size(), 23u);
    // std::includes needs both ranges sorted, which the sets guarantee.
    EXPECT_TRUE(std::includes(supported.begin(), supported.end(), preferred.begin(), preferred.end()));
    for (const auto& extension : {"mkv", "webm", "wma", "ts", "tak"})
        EXPECT_TRUE(preferred.contains(extension)) << extension;
    // FFmpeg can take these but does not claim them first; that is why libsndfile comes before it
    // for a.flac in the order table.
    for (const auto& extension : {"flac", "mp3", "wav", "m4a", "dsf"}) {
        EXPECT_TRUE(supported.contains(extension)) << extension;
        EXPECT_FALSE(preferred.contains(extension)) << extension;
    }
}

// What the registry answers for `path`, from a thread of its own: a registry that blocks (a decoder reading a
// named pipe without writer, or /dev/zero) fails the test instead of hanging it. The bound only guards
// against a hang; it is not a timing requirement.
std::optional<TonaroError> errorWithoutHanging(DecoderRegistry registry, std::filesystem::path path) {
    std::promise<std::optional<TonaroError>> answer;
    // Taken before the promise moves into the thread, after which `answer` here no longer has a
    // state to ask for.
    auto future = answer.get_future();
    // `mutable` is needed because set_value changes the captured promise. Registry and path are
    // moved in, so the thread refers to nothing on this stack.
    std::thread opener(
        [registry = std::move(registry), path = std::move(path), answer = std::move(answer)]() mutable {
            try {
                registry.makeDecoder(path, 0);
                // An empty answer means that a decoder was opened.
                answer.set_value(std::nullopt);
            } catch (const TonaroError& error) {
                answer.set_value(error);
            }
        });
    if (future.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        // The thread owns everything it touches, so it may be left blocked until the process ends.
        opener.detach();
        ADD_FAILURE() << "opening did not return: the registry blocks on what is not a regular file";
        // No caller expects this value, so its comparison fails as well.
        return TonaroError::analysisFailed("blocked");
    }
    // Destroying a joinable std::thread ends the process, so this branch must join just as the
    // other detaches. The answer is already there, so the wait is short.
    opener.join();
    return future.get();
}

// The path is known only once the test has its folder, so a case holds functions instead of
// finished values: `make` creates the entry and `expected` builds the error from the path it
// returned.
struct NonRegularCase {
    std::string description;
    // Makes the entry inside `folder` and returns the path handed to the registry.
    std::function<std::filesystem::path(const std::filesystem::path& folder)> make;
    std::function<TonaroError(const std::filesystem::path& path)> expected;
};

class NonRegularInputTest : public RegistryTest, public ::testing::WithParamInterface<NonRegularCase> {};

TEST_P(NonRegularInputTest, IsRefusedWithItsReasonBeforeAnyDecoderAndWithoutBlocking) {
    const auto& param = GetParam();
    const auto path = param.make(folder.path());
    const TonaroError expected = param.expected(path);

    // Both fakes would open anything, so an entry that slips past the registry's check shows up as
    // an opened decoder and as a name in `calls`.
    DecoderRegistry recording({provider("A", std::nullopt, {"flac"}), provider("B", std::nullopt)}, sink);
    // If the file was opened, the optional is empty and compares unequal to any error, so that
    // case fails here too.
    EXPECT_EQ(errorWithoutHanging(recording, path), expected);
    EXPECT_TRUE(calls->empty()) << "no decoder may be asked to open it";

    // The real decoders, which would block on a pipe or read a device without end if they were asked.
    const auto answer = errorWithoutHanging(DecoderRegistry(defaultProviders(), sink), path);
    EXPECT_EQ(answer, expected);
    // EXPECT_EQ does not stop the test, so an empty answer can get this far and must not be
    // dereferenced.
    if (answer) {
        EXPECT_EQ(answer->message(), expected.message());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, NonRegularInputTest,
    ::testing::Values(NonRegularCase{"NamedPipeWithoutWriter",
                                     [](const auto& folder) {
                                         const auto path = folder / "tubo.flac";
                                         // Opening a pipe for reading waits until somebody opens
                                         // it for writing, which nobody does here, so its kind has
                                         // to be found out without opening it.
                                         EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
                                         return path;
                                     },
                                     [](const auto& path) {
                                         return TonaroError::unreadableFile(
                                             path, "no es un archivo normal (tubería con nombre)");
                                     }},
                      NonRegularCase{"Folder",
                                     [](const auto& folder) {
                                         const auto path = folder / "álbum.flac";
                                         std::filesystem::create_directory(path);
                                         return path;
                                     },
                                     [](const auto& path) {
                                         return TonaroError::unreadableFile(
                                             path, "no es un archivo normal (carpeta)");
                                     }},
                      NonRegularCase{"LinkToDevZero",
                                     [](const auto& folder) {
                                         const auto path = folder / "cero.wav";
                                         // Links are followed: the reason expected below names the
                                         // character device behind the link, not the link.
                                         std::filesystem::create_symlink("/dev/zero", path);
                                         return path;
                                     },
                                     [](const auto& path) {
                                         return TonaroError::unreadableFile(
                                             path, "no es un archivo normal (dispositivo de caracteres)");
                                     }},
                      NonRegularCase{"MissingPath",
                                     [](const auto& folder) { return folder / "no-existe.flac"; },
                                     [](const auto& path) { return TonaroError::fileNotFound(path); }},
                      NonRegularCase{"DanglingLink",
                                     [](const auto& folder) {
                                         const auto path = folder / "roto.flac";
                                         // The target is never created. The link exists, yet the
                                         // result is fileNotFound, carrying the link's path and
                                         // not the target's.
                                         std::filesystem::create_symlink(folder / "no-existe.flac", path);
                                         return path;
                                     },
                                     [](const auto& path) { return TonaroError::fileNotFound(path); }}),
    [](const auto& info) { return info.param.description; });

TEST_F(RegistryTest, AFileThatMayNotBeReadSaysSoInsteadOfUnsupportedFormat) {
    // Root may read the file whatever its permission bits say, so the refusal could not be
    // provoked.
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not stop root";
    const auto path = existing("privado.flac");
    std::filesystem::permissions(path, std::filesystem::perms::none);
    DecoderRegistry registry({provider("A", std::nullopt, {"flac"})}, sink);
    const auto answer = errorWithoutHanging(registry, path);
    // Put back before the ASSERT below, which leaves the test at once when it fails.
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, TonaroError::unreadableFile(path, "no se puede leer el archivo (permiso denegado)"));
    EXPECT_EQ(answer->message(), "privado.flac: no se puede leer el archivo (permiso denegado).");
    EXPECT_TRUE(calls->empty());
}

TEST(UnreadableFileErrorTest, NamesTheEntryAndSaysWhatIsWrong) {
    EXPECT_EQ(TonaroError::unreadableFile("/tmp/tubo.flac", "no es un archivo normal (tubería con nombre)")
                  .message(),
              "tubo.flac: no es un archivo normal (tubería con nombre).");
    // With a trailing slash, filename() of a std::filesystem path is empty, so the name has to
    // come from the last part that is not: /música/Álbum/ gives Álbum.
    EXPECT_EQ(TonaroError::unreadableFile("/música/Álbum/", "no es un archivo normal (carpeta)").message(),
              "Álbum: no es un archivo normal (carpeta).");
    EXPECT_EQ(TonaroError::unreadableFile("/a", "x").caseName(), "unreadableFile");
}

} // namespace
