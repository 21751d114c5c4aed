// The orbital menu of the model view: which orbitals it lists around the LUMO and in which order, its entry
// texts, the cap at the 256 ids it has when no LUMO is marked, and the previous-orbital command's wrap; and
// the commands on a model with a calculation result.
#include <gtest/gtest.h>

#include <memory>

#include "ControlTestSupport.h"
#include "compat/ui/HeadlessToolkit.h"
#include "compat/ui/Input.h"
#include "control/view/OrbitalMenu.h"
#include "control/view/PartModelView.h"
#include "model/records/ESCalcResults.h"
#include "model/records/ESCalcResultsList.h"
#include "surfaces/calc/CalcSurfaceSet.h"

namespace {

using namespace controltest;

struct Orbitals : ESCalcSurfaces {
    std::vector<std::pair<std::string, std::int32_t>> entries; // label, type
    std::int32_t CountOrbitals() const override { return static_cast<std::int32_t>(entries.size()); }
    bool GetOrbitalEntry(std::int32_t i, std::string& label, std::int32_t& type,
                         double& energy) const override {
        if (i < 0 || i >= CountOrbitals()) return false;
        label = entries[static_cast<std::size_t>(i)].first;
        type = entries[static_cast<std::size_t>(i)].second;
        energy = -0.001 * i;
        return true;
    }
    explicit Orbitals(int n, int lumo) {
        for (int i = 0; i < n; ++i)
            entries.emplace_back("MO" + std::to_string(i), i == lumo ? 2 : 0);
    }
    // As a result's surface set: the list can be rebuilt, one entry selected, one mapped.
    void ResetOrbitals(std::int32_t count) override {
        entries.assign(static_cast<std::size_t>(count), {"", 0});
    }
    void SetOrbitalEntry(std::int32_t i, const std::string& label, std::int32_t type, double) override {
        entries.at(static_cast<std::size_t>(i)) = {label, type};
    }
    bool SelectOrbital(std::int32_t index, bool) override {
        if (index < 0 || index >= CountOrbitals()) return false;
        selected = index;
        return true;
    }
    std::int32_t GetSelectedOrbital() const override { return selected; }
    std::int32_t GetMappedOrbital() const override { return mapped; }
    void SetMappedOrbital(std::int32_t index) override { mapped = index; }
    std::int32_t selected = -1, mapped = 0;
};

TEST(OrbitalMenu, EntriesAroundTheLumoCappedAtTheMenusIds) {
    std::int32_t first = -1;
    // 300 orbitals, LUMO at 120: indices 70 to 169, 169 on top; id 37377 shows orbital 70.
    std::vector<OrbitalMenuEntry> e = BuildOrbitalMenuEntries(Orbitals(300, 120), 0, first);
    ASSERT_EQ(e.size(), 100u);
    EXPECT_EQ(first, 70);
    EXPECT_EQ(e.front().id, kFirstOrbitalCommand + 99);
    EXPECT_EQ(e.front().text, "MO169    (N = 170)  [-0.169 eV]");
    EXPECT_EQ(e.back().id, kFirstOrbitalCommand);
    EXPECT_EQ(e.back().text.substr(0, 5), "MO70 ");
    // A LUMO near the start: from 0.
    e = BuildOrbitalMenuEntries(Orbitals(30, 3), 1, first);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(e.size(), 30u);
    // No LUMO: every orbital, but never past the 256 ids 37377 to 37632.
    e = BuildOrbitalMenuEntries(Orbitals(400, -1), 0, first);
    ASSERT_EQ(e.size(), 256u);
    EXPECT_EQ(e.front().id, 37632u);
    EXPECT_EQ(first, 0);
    e = BuildOrbitalMenuEntries(Orbitals(12, -1), 0, first);
    EXPECT_EQ(e.size(), 12u) << "a short list without a LUMO is listed whole";

    EXPECT_EQ(OrbitalMenuText("HOMO", 11, -0.34567, 1), "HOMO     (N = 12)  [-0.346 Hartrees]");
    EXPECT_EQ(OrbitalMenuText("LUMO+10", 0, 1.5, 7), "LUMO+10  (N = 1)  [1.500 Unknown]");
    EXPECT_EQ(OrbitalMenuText("HOMO-1000", 0, 0, 0), "HOMO-1000(N = 1)  [0.000 eV]");

    const std::int32_t wraps[][3] = {{5, 10, 4}, {1, 10, 0}, {0, 10, 9}, {-1, 10, 9}, {3, 0, -1}};
    for (const auto& w : wraps)
        EXPECT_EQ(PreviousOrbitalIndex(w[0], w[1]), w[2]) << w[0] << " of " << w[1];
}

class OrbitalCommands : public ControlFixture {
protected:
    void SetUp() override {
        ControlFixture::SetUp();
        SetESCalcSurfacesFactory([](ESCalcResults&) -> std::unique_ptr<ESCalcSurfaces> {
            return std::make_unique<Orbitals>(0, -1);
        });
    }
    void TearDown() override {
        ControlFixture::TearDown();
        InstallCalcSurfaces(); // the product's factory again, for the tests that follow
    }
};

TEST_F(OrbitalCommands, TheMenuAndThePreviousOrbitalActOnTheCurrentSurface) {
    ComPtr<CVeranthCtrl> c = Embed({{u"SRC", u"caffeine.tbl"}});
    auto& view = *dynamic_cast<PartModelView*>(c->GetView());
    PartModel& model = *c->GetModel();
    model.GetCalculationResults().Insert(-1, std::make_unique<ESCalcResults>(&model));
    ESCalcResults* result = model.GetCalculationResults().GetCurrent();
    ASSERT_NE(result, nullptr);
    ESCalcSurfaces& set = result->GetSurfaces();
    set.ResetOrbitals(6);
    ASSERT_EQ(set.CountOrbitals(), 6);
    for (int i = 0; i < 6; ++i)
        set.SetOrbitalEntry(i, i == 3 ? "LUMO" : "MO", i == 3 ? 2 : 0, -1.0 * i);
    EXPECT_TRUE(view.BuildOrbitalMenu().empty()) << "no current surface";
    view.OnCommand(34054);
    EXPECT_EQ(view.GetCurrentSurface(), 34054);
    const std::vector<OrbitalMenuEntry> entries = view.BuildOrbitalMenu();
    ASSERT_EQ(entries.size(), 6u);
    view.OnCommand(kFirstOrbitalCommand + 2);
    EXPECT_EQ(set.GetSelectedOrbital(), 2);
    view.OnCommand(31492);
    EXPECT_EQ(set.GetSelectedOrbital(), 1);
    view.OnCommand(31492);
    view.OnCommand(31492);
    EXPECT_EQ(set.GetSelectedOrbital(), 5) << "from the first orbital to the last";
    view.OnCommand(34054);
    EXPECT_EQ(view.GetCurrentSurface(), 0) << "chosen again: no current surface";
    // On the charge density surface the orbital is the mapped one: from the first it wraps to the last.
    view.OnCommand(34051);
    view.OnCommand(31492);
    EXPECT_EQ(set.GetMappedOrbital(), 5);
}

// The view's context menu lists the orbitals of the current surface in place of its "Select Molecular
// Orbital" item, the shown orbital checked; choosing an entry shows that orbital. Without orbitals to list
// the item stays, disabled. The result's own surface set, whose charge density surface offers the orbital
// choice.
class OrbitalContextMenu : public ControlFixture {
protected:
    void SetUp() override {
        ControlFixture::SetUp();
        InstallCalcSurfaces();
    }
};

TEST_F(OrbitalContextMenu, ListsTheOrbitalsOfTheCurrentSurface) {
    ComPtr<CVeranthCtrl> c = Embed({{u"SRC", u"caffeine.tbl"}});
    auto& view = *dynamic_cast<PartModelView*>(c->GetView());
    PartModel& model = *c->GetModel();
    model.GetCalculationResults().Insert(-1, std::make_unique<ESCalcResults>(&model));
    ESCalcSurfaces& set = model.GetCalculationResults().GetCurrent()->GetSurfaces();
    set.ResetOrbitals(4);
    for (int i = 0; i < 4; ++i)
        set.SetOrbitalEntry(i, i == 2 ? "LUMO" : "MO", i == 2 ? 2 : 0, -1.0 * i);
    auto& kit = compat::ui::HeadlessWidgets();
    auto find = [](const compat::ui::MenuItem& menu, int id, auto& self) -> const compat::ui::MenuItem* {
        for (const compat::ui::MenuItem& item : menu.items) {
            if (item.kind != compat::ui::MenuKind::Popup && item.id == id) return &item;
            if (const compat::ui::MenuItem* found = self(item, id, self)) return found;
        }
        return nullptr;
    };
    auto stateOf = [](const compat::ui::ShownPopup& popup, int id) {
        for (const auto& [cmd, state] : popup.states)
            if (cmd == id) return state;
        ADD_FAILURE() << "no item " << id;
        return compat::ui::CommandState{};
    };
    auto contextMenu = [&](int answer) {
        if (answer) kit.popupAnswers.push_back(answer);
        EXPECT_TRUE(view.OnWindowMessage(compat::ui::WM_CONTEXTMENU, 0, compat::ui::MakePointParam(1, 1)));
        return kit.popups.back();
    };

    compat::ui::ShownPopup shown = contextMenu(0);
    ASSERT_NE(find(shown.popup, 34070, find), nullptr) << "the placeholder without an orbital surface";
    EXPECT_FALSE(stateOf(shown, 34070).enabled);

    // The charge density surface shows the orbital mapped onto it.
    view.OnCommand(34051);
    set.SetMappedOrbital(1);
    shown = contextMenu(kFirstOrbitalCommand + 3);
    EXPECT_EQ(find(shown.popup, 34070, find), nullptr) << "replaced by the orbitals";
    const compat::ui::MenuItem* top = find(shown.popup, kFirstOrbitalCommand + 3, find);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->text.substr(0, 9), u"MO       ");
    for (int k = 0; k < 4; ++k) {
        EXPECT_TRUE(stateOf(shown, kFirstOrbitalCommand + k).enabled) << k;
        EXPECT_EQ(stateOf(shown, kFirstOrbitalCommand + k).checked, k == 1) << "the shown orbital, " << k;
    }
    EXPECT_EQ(set.GetMappedOrbital(), 3) << "the entry chosen";
}

} // namespace
