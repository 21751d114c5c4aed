// A control of the caffeine page file with its view and model, for the tests of the view's menus, dialogs and
// commands.
#pragma once

#include "ControlTestSupport.h"
#include "control/view/PartModelView.h"

namespace controltest {

class ControlViewFixture : public ControlFixture {
protected:
    // Embeds the control and takes its view and model; the test fails when either is missing.
    void EmbedWithView() {
        control = Embed({{u"SRC", u"caffeine.vrt"}});
        view = dynamic_cast<PartModelView*>(control->GetView());
        ASSERT_NE(view, nullptr);
        model = view->GetModel();
        ASSERT_NE(model, nullptr);
    }
    void TearDown() override {
        control.Reset();
        ControlFixture::TearDown();
    }

    ComPtr<CVeranthCtrl> control;
    PartModelView* view = nullptr;
    PartModel* model = nullptr;
};

} // namespace controltest
