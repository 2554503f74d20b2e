#include "dsf_inspect.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <optional>
#include <string>
#include <vector>

#include "dsf_format.h"
#include "dsf_writer.h"

namespace {

using dsftest::BuildDsf;
using dsftest::Bytes;
using dsftest::DsfFixture;
using dsftest::SampleData;

// A verdict in the table below: reached and true, reached and false, or not reached ("").
const std::string kYes = "yes";
const std::string kNo = "no";

// The facts the file list shows for a file, each as a short text for the tables below, and
// whether it was accepted.
struct Listed {
    std::string fileName;
    std::string sampleRate;
    std::string zeroFill;
    std::string id3Tag;
    std::string filePath;
    bool accepted = false;
    bool IsAccepted() const { return accepted; }
};

std::string VerdictOf(const std::optional<bool>& verdict) {
    return verdict ? (*verdict ? kYes : kNo) : "";
}

Listed Inspect(const std::filesystem::path& path) {
    const dsf::Inspection inspection = dsf::InspectDsf(path);
    return {dsf::SplitFileName(inspection.path).base,
            inspection.sampleRate ? std::to_string(*inspection.sampleRate) : "",
            VerdictOf(inspection.zeroFill),
            VerdictOf(inspection.id3Tag),
            dsf::PathText(inspection.path),
            inspection.IsAccepted()};
}

DsfFixture WithSamples(Bytes samples) {
    DsfFixture fixture;
    fixture.sampleData = std::move(samples);
    return fixture;
}

Bytes WithTrailer(Bytes samples, Bytes trailer) {
    DsfFixture fixture = WithSamples(std::move(samples));
    fixture.trailer = std::move(trailer);
    return BuildDsf(fixture);
}

Bytes WithRate(std::uint32_t rate) {
    DsfFixture fixture = WithSamples(SampleData(16384, 10));
    fixture.sampleRate = rate;
    return BuildDsf(fixture);
}

Bytes WithChunkSize(std::uint64_t size) {
    DsfFixture fixture = WithSamples(SampleData(16384, 10));
    fixture.dataChunkSize = size;
    return BuildDsf(fixture);
}

Bytes ZeroFillExceptLastByte() {
    Bytes samples = SampleData(16384, 8192);
    samples.back() = dsf::kSilenceByte;
    return BuildDsf(WithSamples(samples));
}

Bytes Prefix(const Bytes& bytes, std::size_t size) {
    return Bytes(bytes.begin(), bytes.begin() + size);
}

Bytes Text(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// A RIFF/WAVE header: its "fmt " sits at offset 12, so 24 bytes after the identifier lies
// the size field of its data chunk.
Bytes WaveFile() {
    Bytes wave = Text("RIFF");
    wave.insert(wave.end(), {0x24 + 64, 0, 0, 0});
    for (const Bytes& part : {Text("WAVEfmt "), Bytes{16, 0, 0,    0,    1, 0, 2, 0, 0x44, 0xAC,
                                                      0,  0, 0x10, 0xB1, 2, 0, 4, 0, 16,   0},
                              Text("data"), Bytes{64, 0, 0, 0}, Bytes(64, 0)}) {
        wave.insert(wave.end(), part.begin(), part.end());
    }
    return wave;
}

struct Case {
    const char* name;
    const char* fileName;  // on disk
    Bytes content;
    bool accepted = false;
    std::string sampleRate;
    std::string zeroFill;
    std::string id3Tag;
    std::optional<dsf::RejectReason> reason = std::nullopt;
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

std::vector<Case> Cases() {
    const Bytes valid = BuildDsf(WithSamples(SampleData(16384, 300)));
    constexpr bool accepted = true;
    constexpr bool rejected = false;
    Bytes misaligned = valid;
    misaligned.insert(misaligned.begin(), {0, 0});  // every token moves off the 4-byte grid
    // A token "xxt " followed by a file that ends in "fm": a partial read must not complete it.
    Bytes partialToken = Text("abt fm");

    return {
        {"ZeroTail", "a.dsf", valid, accepted, "2822400", kYes, kNo},
        {"UpperCaseExtension", "a.DSF", valid, accepted, "2822400", kYes, kNo},
        {"LastByteSilentRestZero", "a.dsf", ZeroFillExceptLastByte(), accepted, "2822400", kNo,
         kNo},
        {"NoZeroTail", "a.dsf", BuildDsf(WithSamples(SampleData(16384))), accepted, "2822400", kNo,
         kNo},
        {"Id3Follows", "a.dsf", WithTrailer(SampleData(16384, 4), dsftest::Id3Trailer()), accepted,
         "2822400", kYes, kYes},
        {"OtherChunkFollows", "a.dsf", WithTrailer(SampleData(16384, 4), Text("ID4xxxxx")),
         accepted, "2822400", kYes, kNo},
        {"TwoBytesAfterData", "a.dsf", WithTrailer(SampleData(16384, 4), Text("ID")), accepted,
         "2822400", kYes, kNo},
        {"ShortSampleDataEndsInZero", "a.dsf", BuildDsf(WithSamples(SampleData(100, 1))), accepted,
         "2822400", kYes, kNo},
        {"ShortSampleDataNoZero", "a.dsf", BuildDsf(WithSamples(SampleData(100))), accepted,
         "2822400", kNo, kNo},
        {"EmptySampleDataThenId3", "a.dsf", WithTrailer({}, dsftest::Id3Trailer()), accepted,
         "2822400", kNo, kYes},
        {"MixedCaseExtension", "a.Dsf", valid, rejected, "", "", "", dsf::RejectReason::kExtension},
        {"LongerExtension", "a.dsf2", valid, rejected, "", "", "", dsf::RejectReason::kExtension},
        {"NoExtension", "a", valid, rejected, "", "", "", dsf::RejectReason::kExtension},
        {"RateNotInTable", "a.dsf", WithRate(44100), rejected, "44100", "", "",
         dsf::RejectReason::kSampleRate},
        {"WaveFileNamedDsf", "a.dsf", WaveFile(), rejected, "64", "", "",
         dsf::RejectReason::kSampleRate},
        {"NoFmtToken", "a.dsf", Bytes(4096, 0x69), rejected, "", "", "",
         dsf::RejectReason::kNotDsf},
        {"MisalignedFmtToken", "a.dsf", misaligned, rejected, "", "", "",
         dsf::RejectReason::kNotDsf},
        {"PartialTokenAtEnd", "a.dsf", partialToken, rejected, "", "", "",
         dsf::RejectReason::kNotDsf},
        {"EndsAfterFmtId", "a.dsf", Prefix(valid, 32), rejected, "", "", "",
         dsf::RejectReason::kTruncated},
        {"EndsInsideSampleRate", "a.dsf", Prefix(valid, 58), rejected, "", "", "",
         dsf::RejectReason::kTruncated},
        {"EndsBeforeDataSize", "a.dsf", Prefix(valid, 84), rejected, "2822400", "", "",
         dsf::RejectReason::kTruncated},
        {"EndsInsideDataSize", "a.dsf", Prefix(valid, 88), rejected, "2822400", "", "",
         dsf::RejectReason::kTruncated},
        {"NoDataToken", "a.dsf", Prefix(valid, 80), rejected, "2822400", "", "",
         dsf::RejectReason::kNotDsf},
        {"TruncatedSampleData", "a.dsf", Prefix(valid, valid.size() - 1), rejected, "2822400", "",
         "", dsf::RejectReason::kTruncated},
        // Both chunks are there; the data chunk's size cannot hold its own header.
        {"ChunkSizeBelowHeader", "a.dsf", WithChunkSize(11), rejected, "2822400", "", "",
         dsf::RejectReason::kDataChunkTooSmall},
        {"ChunkSizeZero", "a.dsf", WithChunkSize(0), rejected, "2822400", "", "",
         dsf::RejectReason::kDataChunkTooSmall},
        {"ChunkSizeAbsurd", "a.dsf", WithChunkSize(~0ULL), rejected, "2822400", "", "",
         dsf::RejectReason::kTruncated},
        {"ChunkSizeOneTooLarge", "a.dsf", WithChunkSize(12 + 16384 + 1), rejected, "2822400", "",
         "", dsf::RejectReason::kTruncated},
        {"EmptyFile", "a.dsf", {}, rejected, "", "", "", dsf::RejectReason::kNotDsf},
    };
}

// Only the extension of the file's own name counts: a folder's dot does not lend a file one.
TEST(HasDsfExtensionTest, OnlyTheFileNamesOwnExtensionCounts) {
    const struct {
        std::string path;
        bool dsf;
    } cases[] = {
        {"/music/Album/01.dsf", true},
        {"01.DSF", true},
        {"/music/.dsf", true},
        {"/music/01.Dsf", false},
        {"/music/01.dsf.part", false},
        {"/music/Album.dsf/cover", false},
        {"/music/Album.dsf/", false},
        {"/music/Album/01", false},
#if defined(_WIN32)
        {"C:\\Album.dsf\\cover", false},
        {"C:\\Album\\01.dsf", true},
#endif
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dsf::HasDsfExtension(dsf::PathFromText(c.path)), c.dsf) << c.path;
    }
}

class InspectCase : public testing::TestWithParam<Case> {};

TEST_P(InspectCase, GivesVerdicts) {
    const Case& c = GetParam();
    dsftest::TempDir dir;
    const auto path = dir / c.fileName;
    dsftest::WriteFile(path, c.content);

    const Listed info = Inspect(path);
    const dsf::Inspection inspection = dsf::InspectDsf(path);

    EXPECT_EQ(inspection.rejection, c.reason);
    EXPECT_EQ(info.IsAccepted(), c.accepted);
    EXPECT_EQ(info.sampleRate, c.sampleRate);
    EXPECT_EQ(info.zeroFill, c.zeroFill);
    EXPECT_EQ(info.id3Tag, c.id3Tag);
    EXPECT_EQ(info.fileName, "a");
    EXPECT_EQ(info.filePath, path.string());
}

INSTANTIATE_TEST_SUITE_P(Files, InspectCase, testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The eight rates written out, so that a rate wrong or missing in the program's own table
// fails here.
TEST(InspectDsfTest, AcceptsEveryDsdRateAndNoNeighbour) {
    dsftest::TempDir dir;
    for (const std::uint32_t rate :
         {2822400u, 3072000u, 5644800u, 6144000u, 11289600u, 12288000u, 22579200u, 24576000u}) {
        for (const std::uint32_t candidate : {rate - 1, rate, rate + 1}) {
            dsftest::WriteFile(dir / "a.dsf", WithRate(candidate));
            const auto info = Inspect(dir / "a.dsf");
            EXPECT_EQ(info.IsAccepted(), candidate == rate) << candidate;
            EXPECT_EQ(info.sampleRate, std::to_string(candidate));
        }
    }
}

TEST(InspectDsfTest, MissingFileKeepsOnlyNameAndPath) {
    dsftest::TempDir dir;
    const auto info = Inspect(dir / "gone.dsf");
    EXPECT_FALSE(info.IsAccepted());
    EXPECT_EQ(info.fileName, "gone");
    EXPECT_EQ(info.filePath, (dir / "gone.dsf").string());
    EXPECT_EQ(info.sampleRate + info.zeroFill + info.id3Tag, "");

    const dsf::Inspection inspection = dsf::InspectDsf(dir / "gone.txt");
    EXPECT_EQ(inspection.rejection, dsf::RejectReason::kUnreadable);
    EXPECT_EQ(inspection.error.default_error_condition(),
              std::make_error_condition(std::errc::no_such_file_or_directory))
        << inspection.error.message();
#ifdef _WIN32
    // The open's own error, which the system words in the user's language; the C runtime's
    // errno would be worded in English.
    EXPECT_STREQ(inspection.error.category().name(), std::system_category().name())
        << inspection.error.message();
#endif
}

TEST(InspectDsfTest, RejectsFolderAndFifoNamedDsf) {
    dsftest::TempDir dir;
    std::filesystem::create_directory(dir / "folder.dsf");
    EXPECT_FALSE(Inspect(dir / "folder.dsf").IsAccepted());
    EXPECT_EQ(dsf::InspectDsf(dir / "folder.dsf").rejection, dsf::RejectReason::kUnreadable);
#ifndef _WIN32
    // Opening a FIFO for reading would block until a writer came: it must not be opened.
    ASSERT_EQ(::mkfifo((dir / "pipe.dsf").c_str(), 0600), 0);
    EXPECT_FALSE(Inspect(dir / "pipe.dsf").IsAccepted());
#endif
}

// Windows names are UTF-16 and always convert; POSIX names are bytes, whatever they hold.
#ifndef _WIN32
TEST(InspectDsfTest, KeepsNamesThatAreNotUtf8) {
    dsftest::TempDir dir;
    const std::string name = "\xff\xfe caf\xe9.dsf";
    dsftest::WriteFile(dir / name, BuildDsf(WithSamples(SampleData(9000, 1))));
    const auto info = Inspect(dir / name);
    EXPECT_TRUE(info.IsAccepted());
    EXPECT_EQ(info.fileName, "\xff\xfe caf\xe9");
    EXPECT_EQ(dsf::PathFromText(info.filePath), dir / name);
}
#endif

// Names are UTF-8 text in and out on every system; on Windows each one goes to UTF-16 and
// back, the note outside the Basic Multilingual Plane as a surrogate pair.
TEST(InspectDsfTest, KeepsUnicodeNames) {
    dsftest::TempDir dir;
    for (const std::string base : {"日本語のトラック", "Ünïcødé café", "🎵 テスト 01", "ﾊﾝｶｸ"}) {
        const std::string name = base + ".dsf";
        const std::filesystem::path path = dir.path() / dsf::PathFromText(name);
        dsftest::WriteFile(path, BuildDsf(WithSamples(SampleData(9000, 1))));

        const auto info = Inspect(path);
        EXPECT_TRUE(info.IsAccepted()) << name;
        EXPECT_EQ(info.fileName, base);
        EXPECT_EQ(dsf::PathFromText(info.filePath), path);
        // The name on the disk is the one given, by the standard's own UTF-8 conversion.
        EXPECT_EQ(path.filename(), std::filesystem::path(std::u8string(name.begin(), name.end())));
        std::filesystem::remove(path);
    }
}

// Two paths name one file when their keys match: as the file system compares names, and with
// no name confused with another whose text it shows, a Windows name with a lone surrogate
// beside one with U+FFFD.
TEST(PathKeyTest, PathsNameOneFileWhenTheirKeysMatch) {
    struct Case {
        std::filesystem::path a;
        std::filesystem::path b;
        bool same;
    };
#ifdef _WIN32
    const Case cases[] = {
        {L"C:\\m\\Track.dsf", L"C:\\m\\Track.dsf", true},
        {L"C:\\m\\Track.dsf", L"c:\\M\\TRACK.DSF", true},
        {L"C:\\m\\caf\u00E9.dsf", L"C:\\m\\CAF\u00C9.dsf", true},
        {L"C:\\m\\caf\xD800.dsf", L"C:\\m\\CAF\xD800.dsf", true},
        {L"C:\\m\\caf\xD800.dsf", L"C:\\m\\caf\uFFFD.dsf", false},
        {L"C:\\m\\caf\xDC00.dsf", L"C:\\m\\caf\xD800.dsf", false},
        {L"C:\\m\\Track.dsf", L"C:\\m\\Track2.dsf", false},
    };
#else
    const Case cases[] = {
        {"/m/Track.dsf", "/m/Track.dsf", true},
        {"/m/Track.dsf", "/m/TRACK.DSF", false},
        {"/m/caf\xFF.dsf", "/m/caf\xEF\xBF\xBD.dsf", false},
        {"/m/caf\xFF.dsf", "/m/caf\xFF.dsf", true},
    };
#endif
    for (const Case& c : cases) {
        EXPECT_EQ(dsf::PathKeyOf(c.a) == dsf::PathKeyOf(c.b), c.same) << c.a << " " << c.b;
    }
    // A path with a text has the key of its text.
    EXPECT_EQ(dsf::PathKeyOf(cases[1].b), dsf::PathKey(dsf::PathText(cases[1].b)));
}

TEST(SplitFileName, SplitsAtTheLastDotOfTheLastComponent) {
    struct NameCase {
        const char* path;
        const char* base;
        const char* extension;
    };
    for (const NameCase& c : std::vector<NameCase>{{"/m/a.b.dsf", "a.b", ".dsf"},
                                                   {"/m/.dsf", "", ".dsf"},
                                                   {"/m.d/name", "name", ""},
                                                   {"/m/a.", "a", "."},
                                                   {"t1.DSF", "t1", ".DSF"}}) {
        const auto parts = dsf::SplitFileName(c.path);
        EXPECT_EQ(parts.base, c.base) << c.path;
        EXPECT_EQ(parts.extension, c.extension) << c.path;
    }
}

}  // namespace
