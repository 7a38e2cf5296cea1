/*
 * Runs the save indicator in a harness and checks its texts, tooltips and the requests its buttons
 * return. Indicator passes `modified` in on each frame and collects the answers, which the tests
 * compare and clear.
 */
#include "framewick/save.hpp"

#include "probe.hpp"

#include <toolkit/harness.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace framewick::save {
namespace {

using toolkit::Harness;

TEST(FramewickSaveIndicator, LabelsAndHoverTexts) {
    EXPECT_STREQ(indicator_label(false), "Save");
    EXPECT_STREQ(indicator_label(true), "Save \u2022");
    EXPECT_STREQ(indicator_hover(false), "No unsaved changes\nSave (Ctrl+S)");
    EXPECT_STREQ(indicator_hover(true), "Unsaved changes\nSave (Ctrl+S)");
}

struct Indicator {
    bool modified = false;
    std::vector<SaveRequest> requests;
    // Last, so that the members its callback uses exist before it and outlive it.
    Harness h;
    Indicator()
        : h([this] {
              if (auto r = save_indicator(modified)) requests.push_back(*r);
          }) {
        h.frames(2);
    }
};

TEST(FramewickSaveIndicator, BothButtonsAnswerWhetherOrNotModified) {
    Indicator i;
    for (bool modified : {false, true}) {
        i.modified = modified;
        i.h.frames(2);
        i.h.click(i.h.center("save_indicator.save"));
        i.h.click(i.h.center("save_indicator.save_as"));
        // Comparing the whole list also catches a click answered twice or by the wrong button.
        EXPECT_EQ(i.requests, (std::vector{SaveRequest::Save, SaveRequest::SaveAs})) << modified;
        i.requests.clear();
    }
    // Nothing else answers.
    i.h.click(ImVec2(i.h.rect("save_indicator.save_as").max.x + 30, i.h.center("save_indicator.save").y));
    EXPECT_TRUE(i.requests.empty());
}

TEST(FramewickSaveIndicator, HoverExplainsAndAPressSurvivesTheLabelChanging) {
    Indicator i;
    i.h.move_to(i.h.center("save_indicator.save"));
    i.h.settle();
    EXPECT_TRUE(testing::tooltip_shown());
    i.h.move_to(i.h.center("save_indicator.save_as"));
    i.h.settle();
    EXPECT_TRUE(testing::tooltip_shown());

    // The document becomes modified between press and release.
    i.h.move_to(i.h.center("save_indicator.save"));
    i.h.press();
    i.modified = true;
    i.h.release();
    EXPECT_EQ(i.requests, std::vector{SaveRequest::Save});
}

} // namespace
} // namespace framewick::save
