// The window's sentence for each reason a padding-only run or a repair in place leaves a file
// alone: every reason has one, and no two share it.
#include "window_texts.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

dsf::ConversionOutcome FailedWith(dsf::FailureCause cause,
                                  dsf::LayoutProblem problem = dsf::LayoutProblem::kFieldsMissing) {
    dsf::ConversionOutcome outcome;
    outcome.status = dsf::ConversionStatus::kFailed;
    outcome.cause = cause;
    outcome.layoutProblem = problem;
    return outcome;
}

TEST(LeftAloneReasonTest, EveryReasonAFileIsLeftAloneForHasASentenceOfItsOwn) {
    std::vector<dsf::ConversionOutcome> outcomes = {
        FailedWith(dsf::FailureCause::kNoSampleData),
        FailedWith(dsf::FailureCause::kSizeChanged),
        FailedWith(dsf::FailureCause::kChangedWhileRepaired),
    };
    for (int problem = 0; problem <= static_cast<int>(dsf::LayoutProblem::kAudioAfterCount);
         ++problem) {
        outcomes.push_back(
            FailedWith(dsf::FailureCause::kLayout, static_cast<dsf::LayoutProblem>(problem)));
    }
    std::set<std::string> sentences;
    for (const dsf::ConversionOutcome& outcome : outcomes) {
        const std::string sentence = hushtail::texts::LeftAloneReason(outcome);
        SCOPED_TRACE(static_cast<int>(outcome.cause));
        SCOPED_TRACE(static_cast<int>(outcome.layoutProblem));
        EXPECT_TRUE(sentence.ends_with("。")) << sentence;
        EXPECT_TRUE(sentences.insert(sentence).second) << sentence;
    }
}

// The system's errors speak for themselves in the converter's message.
TEST(LeftAloneReasonTest, TheSystemsErrorsAndConvertedFilesGetNoSentence) {
    EXPECT_EQ(hushtail::texts::LeftAloneReason(FailedWith(dsf::FailureCause::kSystemError)), "");
    dsf::ConversionOutcome converted;
    converted.status = dsf::ConversionStatus::kConverted;
    EXPECT_EQ(hushtail::texts::LeftAloneReason(converted), "");
}

}  // namespace
