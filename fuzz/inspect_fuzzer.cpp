// Feeds arbitrary bytes, as a file named x.dsf, to the inspection and checks what it reports
// against the layout model of fuzz_support.h; then repairs the file in place.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "dsf_format.h"
#include "dsf_inspect.h"
#include "fuzz_support.h"
#include "in_place_repair.h"

namespace {

using hushfuzz::Layout;

bool IsTableRate(std::uint32_t rate) {
    return std::find(dsf::kSampleRates.begin(), dsf::kSampleRates.end(), rate) !=
           dsf::kSampleRates.end();
}

std::string Shown(const std::optional<std::uint32_t>& rate) {
    return rate ? std::to_string(*rate) : "none";
}

std::string Shown(const std::optional<bool>& verdict) {
    return verdict ? (*verdict ? "yes" : "no") : "none";
}

// The invariants that hold for every input, whatever its content.
void CheckShape(const dsf::Inspection& inspection, const std::filesystem::path& path) {
    HUSHFUZZ_CHECK(dsf::SplitFileName(inspection.path).base == "x", inspection.path.native());
    HUSHFUZZ_CHECK(inspection.path == path, inspection.path.native());
    if (inspection.IsAccepted()) {
        HUSHFUZZ_CHECK(inspection.sampleRate && IsTableRate(*inspection.sampleRate),
                       Shown(inspection.sampleRate));
        HUSHFUZZ_CHECK(inspection.zeroFill.has_value(), "no zero fill verdict");
        HUSHFUZZ_CHECK(inspection.id3Tag.has_value(), "no ID3 verdict");
    } else {
        // The verdicts are reached only for an accepted file.
        HUSHFUZZ_CHECK(!inspection.zeroFill, Shown(inspection.zeroFill));
        HUSHFUZZ_CHECK(!inspection.id3Tag, Shown(inspection.id3Tag));
    }
}

// What the inspection must say about these bytes, from the model.
void CheckAgainstModel(const dsf::Inspection& inspection, const std::uint8_t* data,
                       std::size_t size) {
    const Layout layout = hushfuzz::ParseLayout(data, size);
    HUSHFUZZ_CHECK(inspection.sampleRate == (layout.rateRead ? std::optional(layout.rate)
                                                             : std::optional<std::uint32_t>()),
                   "read " + Shown(inspection.sampleRate));

    const bool acceptable = layout.hasSampleData && IsTableRate(layout.rate);
    HUSHFUZZ_CHECK(inspection.IsAccepted() == acceptable,
                   inspection.IsAccepted() ? "accepted" : "rejected");
    if (!acceptable) {
        return;
    }
    const std::uint64_t end = layout.SampleEnd();
    const bool zeroFill = layout.chunkSize > 12 && data[end - 1] == 0;
    HUSHFUZZ_CHECK(inspection.zeroFill == zeroFill, "zero fill " + Shown(inspection.zeroFill));
    const bool id3 =
        end + 3 <= size && data[end] == 'I' && data[end + 1] == 'D' && data[end + 2] == '3';
    HUSHFUZZ_CHECK(inspection.id3Tag == id3, "ID3 " + Shown(inspection.id3Tag));
}

// A reason exactly when rejected, and one that fits what was read; layout facts only where the
// file holds them.
void CheckTyped(const dsf::Inspection& inspection) {
    if (inspection.rejection == dsf::RejectReason::kSampleRate) {
        HUSHFUZZ_CHECK(inspection.sampleRate && !IsTableRate(*inspection.sampleRate),
                       "rejected for a rate from the table, or none");
    }
    if (inspection.sampleRate && IsTableRate(*inspection.sampleRate)) {
        HUSHFUZZ_CHECK(inspection.rejection != dsf::RejectReason::kSampleRate,
                       "rejected for a rate from the table");
    }
    HUSHFUZZ_CHECK(inspection.rejection != dsf::RejectReason::kExtension &&
                       inspection.rejection != dsf::RejectReason::kUnreadable,
                   "a readable x.dsf rejected by name or as unreadable");
    HUSHFUZZ_CHECK(!inspection.paddingBytes || inspection.channels,
                   "padding without the layout fields");
}

// Whatever the inspection said, a repair in place writes only into a file laid out as a DSF
// file, and then only 0x00 bytes of its sample data, each made 0x69.
void CheckRepairInPlace(const std::filesystem::path& path, const std::uint8_t* data,
                        std::size_t size) {
    const bool repaired = dsf::RepairInPlace(path).Converted();
    const hushfuzz::Bytes now = hushfuzz::ReadBytes(path);
    if (!hushfuzz::IsLaidOutAsDsf(data, size)) {
        HUSHFUZZ_CHECK(!repaired && hushfuzz::SameBytes(now, data, size),
                       "in place: wrote into a file not laid out as a DSF file");
        return;
    }
    HUSHFUZZ_CHECK(now.size() == size, "in place: the file changed size");
    std::uint64_t dataEnd = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        dataEnd |= static_cast<std::uint64_t>(data[84 + i]) << (8 * i);
    }
    dataEnd += 80;
    for (std::size_t i = 0; i < size; ++i) {
        if (now[i] != data[i]) {
            HUSHFUZZ_CHECK(data[i] == 0 && now[i] == 0x69 && i >= 92 && i < dataEnd,
                           "in place: changed a byte other than a zero of the sample data");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::filesystem::path path = hushfuzz::ScratchDir() / "x.dsf";
    hushfuzz::WriteBytes(path, data, size);

    const dsf::Inspection inspection = dsf::InspectDsf(path);

    CheckShape(inspection, path);
    CheckAgainstModel(inspection, data, size);
    CheckTyped(inspection);
    // Inspection only reads.
    HUSHFUZZ_CHECK(hushfuzz::SameBytes(hushfuzz::ReadBytes(path), data, size),
                   "the file was changed");
    CheckRepairInPlace(path, data, size);
    return 0;
}
