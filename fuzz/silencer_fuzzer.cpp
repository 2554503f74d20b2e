// Feeds arbitrary bytes, as a source file, to the tail silencer and checks the copy it
// writes (or its refusal) against the layout model of fuzz_support.h; then repairs the same
// bytes in place, which must give exactly the padding-only copy, or leave the file alone, as
// it must every file not laid out as a DSF file.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "dsf_inspect.h"
#include "fuzz_support.h"
#include "in_place_repair.h"
#include "tail_silencer.h"

namespace {

namespace fs = std::filesystem;
using hushfuzz::Bytes;

// The copy of source into outDir in mode; every replace question is answered yes, and the
// files asked about are kept in asked.
dsf::ConversionOutcome Convert(const fs::path& source, const fs::path& outDir,
                               dsf::SilenceMode mode, std::vector<fs::path>& asked) {
    dsf::CopyRequest request;
    request.outputFolder = outDir;
    request.mode = mode;
    request.replaceExisting = [&asked](const fs::path& existing) {
        asked.push_back(existing);
        return true;
    };
    return dsf::WriteSilencedCopy(source, request);
}

std::string Offset(std::uint64_t offset) {
    return "at offset " + std::to_string(offset);
}

// What a failure would be told of, for the message of a failed check.
std::string Told(const dsf::ConversionOutcome& outcome) {
    return std::string(outcome.stage == dsf::FailureStage::kReadingSource ? "reading "
                                                                          : "writing ") +
           outcome.Subject().native() + " (cause " +
           std::to_string(static_cast<int>(outcome.cause)) + ")";
}

// A converted copy: the source's length, and the source's bytes except that the zeros in
// the tail of the sample data are 0x69 — every one of them, and nothing else changed.
void CheckCopy(const Bytes& copy, const std::uint8_t* data, std::size_t size) {
    const hushfuzz::Layout layout = hushfuzz::ParseLayout(data, size);
    HUSHFUZZ_CHECK(layout.hasSampleData, "a copy was made of a file without sample data");
    HUSHFUZZ_CHECK(copy.size() == size, "copy has " + std::to_string(copy.size()) +
                                            " bytes, source " + std::to_string(size));
    const std::uint64_t tailBegin = layout.TailBegin();
    const std::uint64_t tailEnd = layout.SampleEnd();
    HUSHFUZZ_CHECK(tailBegin >= layout.SampleBegin());
    HUSHFUZZ_CHECK(tailEnd - tailBegin <= 8192);
    for (std::size_t i = 0; i < size; ++i) {
        const bool inTail = i >= tailBegin && i < tailEnd;
        if (copy[i] != data[i]) {
            HUSHFUZZ_CHECK(data[i] == 0x00 && copy[i] == 0x69,
                           "changed to other than 0x69 " + Offset(i));
            HUSHFUZZ_CHECK(inTail, "changed outside the last 8192 sample bytes " + Offset(i));
        } else {
            HUSHFUZZ_CHECK(!(inTail && data[i] == 0x00), "zero left in the tail " + Offset(i));
        }
    }
}

// A padding-only copy: the source's length, and the source's bytes except for zeros made
// 0x69 inside the sample data. Which zeros is the padding arithmetic's business, which the
// unit tests check; here it must never reach outside the sample data or crash.
void CheckPaddingOnlyCopy(const Bytes& copy, const std::uint8_t* data, std::size_t size) {
    const hushfuzz::Layout layout = hushfuzz::ParseLayout(data, size);
    HUSHFUZZ_CHECK(layout.hasSampleData, "a padding-only copy of a file without sample data");
    HUSHFUZZ_CHECK(copy.size() == size, "padding-only copy has another length");
    for (std::size_t i = 0; i < size; ++i) {
        if (copy[i] != data[i]) {
            HUSHFUZZ_CHECK(data[i] == 0x00 && copy[i] == 0x69,
                           "padding-only: changed to other than 0x69 " + Offset(i));
            HUSHFUZZ_CHECK(i >= layout.SampleBegin() && i < layout.SampleEnd(),
                           "padding-only: changed outside the sample data " + Offset(i));
        }
    }
}

// The padding-only copy, when one was made.
std::optional<Bytes> CheckPaddingOnly(const fs::path& source, const fs::path& outDir,
                                      const std::uint8_t* data, std::size_t size) {
    std::vector<fs::path> asked;
    const dsf::ConversionOutcome outcome =
        Convert(source, outDir, dsf::SilenceMode::kPaddingOnly, asked);
    HUSHFUZZ_CHECK(hushfuzz::SameBytes(hushfuzz::ReadBytes(source), data, size),
                   "padding-only: the source was changed");
    HUSHFUZZ_CHECK(asked.empty(), "padding-only: asked about " + asked.front().native());
    std::error_code error;
    std::optional<Bytes> copy;
    if (outcome.Converted()) {
        HUSHFUZZ_CHECK(hushfuzz::IsLaidOutAsDsf(data, size),
                       "padding-only: a copy of a file not laid out as a DSF file");
        copy = hushfuzz::ReadBytes(outcome.output);
        CheckPaddingOnlyCopy(*copy, data, size);
    } else {
        HUSHFUZZ_CHECK(outcome.status == dsf::ConversionStatus::kFailed &&
                           (outcome.cause == dsf::FailureCause::kLayout ||
                            outcome.cause == dsf::FailureCause::kNoSampleData),
                       "padding-only: failed for an unexpected cause");
        // The source's own fields are checked before the copy, so a layout that does not add
        // up is the source's; a copy without sample data is found as the copy is rewritten.
        const bool layout = outcome.cause == dsf::FailureCause::kLayout;
        HUSHFUZZ_CHECK(outcome.stage == (layout ? dsf::FailureStage::kReadingSource
                                                : dsf::FailureStage::kWritingOutput) &&
                           outcome.Subject() == (layout ? source : outcome.output),
                       "padding-only: a failure told of " + Told(outcome));
        HUSHFUZZ_CHECK(!fs::exists(fs::symlink_status(outcome.output, error)),
                       "padding-only: a file stands under the output name after a failure");
    }
    fs::remove(outcome.output, error);
    return copy;
}

// The repair in place works on the same bytes as the padding-only copy, so it must end with
// the same file; a file it refuses stays as it was.
void CheckInPlace(const fs::path& file, const std::optional<Bytes>& paddingOnlyCopy,
                  const std::uint8_t* data, std::size_t size) {
    hushfuzz::WriteBytes(file, data, size);
    const dsf::ConversionOutcome outcome = dsf::RepairInPlace(file);
    const Bytes now = hushfuzz::ReadBytes(file);
    if (!hushfuzz::IsLaidOutAsDsf(data, size)) {
        HUSHFUZZ_CHECK(!outcome.Converted() && hushfuzz::SameBytes(now, data, size),
                       "in place: wrote into a file not laid out as a DSF file");
    }
    if (paddingOnlyCopy) {
        HUSHFUZZ_CHECK(outcome.Converted(),
                       "in place: refused a file that has a padding-only copy");
        HUSHFUZZ_CHECK(now == *paddingOnlyCopy, "in place: differs from the padding-only copy");
    } else {
        HUSHFUZZ_CHECK(!outcome.Converted(),
                       "in place: repaired a file without a padding-only copy");
        HUSHFUZZ_CHECK(hushfuzz::SameBytes(now, data, size),
                       "in place: a refused file was changed");
        HUSHFUZZ_CHECK(outcome.status == dsf::ConversionStatus::kFailed && outcome.source == file &&
                           outcome.Subject() == file,
                       "in place: a failure told of " + Told(outcome));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fs::path sourceDir = [] {
        const fs::path dir = hushfuzz::ScratchDir() / "source";
        fs::create_directory(dir);
        return dir;
    }();
    static const fs::path outDir = [] {
        const fs::path dir = hushfuzz::ScratchDir() / "out";
        fs::create_directory(dir);
        return dir;
    }();
    static const fs::path source = sourceDir / "x.dsf";
    const fs::path output = dsf::OutputPathFor(source, outDir);
    HUSHFUZZ_CHECK(output == outDir / "x_Hushtail.dsf", output.native());

    hushfuzz::WriteBytes(source, data, size);
    std::vector<fs::path> asked;
    const dsf::ConversionOutcome outcome = Convert(source, outDir, dsf::SilenceMode::kTail, asked);
    const bool converted = outcome.Converted();

    HUSHFUZZ_CHECK(hushfuzz::SameBytes(hushfuzz::ReadBytes(source), data, size),
                   "the source was changed");
    // The previous copy is gone before each run, so there is nothing to overwrite.
    HUSHFUZZ_CHECK(asked.empty(), "asked about " + asked.front().native());
    HUSHFUZZ_CHECK(
        outcome.source == source && outcome.output == output,
        "the outcome names " + outcome.source.native() + " and " + outcome.output.native());

    std::error_code error;
    if (converted) {
        HUSHFUZZ_CHECK(fs::is_regular_file(output, error), "no copy after success");
        CheckCopy(hushfuzz::ReadBytes(output), data, size);
    } else {
        HUSHFUZZ_CHECK(outcome.status == dsf::ConversionStatus::kFailed,
                       "declined without being asked");
        HUSHFUZZ_CHECK(!fs::exists(fs::symlink_status(output, error)),
                       "a file stands under the output name after a failure");
        // A readable source fails only for want of sample data, and that is found in the copy:
        // a failure to write it.
        HUSHFUZZ_CHECK(!hushfuzz::ParseLayout(data, size).hasSampleData,
                       "refused a file with sample data: " + Told(outcome));
        HUSHFUZZ_CHECK(outcome.stage == dsf::FailureStage::kWritingOutput &&
                           outcome.cause == dsf::FailureCause::kNoSampleData &&
                           outcome.Subject() == output,
                       "a failure told of " + Told(outcome));
    }

    // The output folder holds the copy at most: no temporary file is left behind.
    for (const auto& entry : fs::directory_iterator(outDir)) {
        HUSHFUZZ_CHECK(converted && entry.path() == output,
                       "left in the output folder: " + entry.path().native());
    }
    fs::remove(output, error);

    const std::optional<Bytes> paddingOnlyCopy = CheckPaddingOnly(source, outDir, data, size);
    for (const auto& entry : fs::directory_iterator(outDir)) {
        HUSHFUZZ_CHECK(false, "padding-only: left in the output folder: " + entry.path().native());
    }
    CheckInPlace(sourceDir / "repaired.dsf", paddingOnlyCopy, data, size);
    return 0;
}
