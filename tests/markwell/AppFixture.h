// The editor program running headless: the application started on a scratch runtime folder, with helpers
// to reach a document's window, views and pages.
#pragma once

#include "EditorFixture.h"
#include "markwell/BrowsePage.h"
#include "markwell/ChildFrame.h"
#include "markwell/EditorApp.h"
#include "markwell/ElementView.h"
#include "markwell/NodePage.h"
#include "markwell/Resources.h"
#include "markwell/SourcePage.h"

class AppTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        std::filesystem::create_directory(folder + "/run");
        ::setenv("XDG_RUNTIME_DIR", (folder + "/run").c_str(), 1);
    }
    void TearDown() override {
        app.reset();
        ::unsetenv("XDG_RUNTIME_DIR");
        EditorTest::TearDown();
    }
    // Starts the program, on a file when one is named.
    void Start(const std::string& file = {}) {
        app = std::make_unique<markwell::EditorApp>();
        std::vector<std::u16string> args;
        if (!file.empty()) args.push_back(U(file));
        ASSERT_TRUE(app->InitInstance(args));
    }
    markwell::ChildFrame* Window() { return app->ActiveWindow(); }
    markwell::WorkSpaceDoc& Doc() { return Window()->Doc(); }
    compat::ui::TreeView* Tree() { return Window()->Elements()->Tree(); }
    markwell::NodePage* Nodes() { return Window()->Form()->Nodes(); }
    // Shows a page of the sheet (which initialises it).
    void ShowPage(int index) { Window()->Form()->Sheet()->SetActivePage(index); }
    // The tree's items under an item as their texts.
    std::vector<std::u16string> Children(compat::ui::TreeItem item) {
        std::vector<std::u16string> texts;
        for (compat::ui::TreeItem c : Tree()->ChildItems(item))
            texts.push_back(Tree()->ItemText(c));
        return texts;
    }
    compat::ui::TreeItem Find(const std::u16string& text, compat::ui::TreeItem under = compat::ui::kNoItem) {
        for (compat::ui::TreeItem c : Tree()->ChildItems(under)) {
            if (Tree()->ItemText(c) == text) return c;
            if (compat::ui::TreeItem f = Find(text, c)) return f;
        }
        return compat::ui::kNoItem;
    }
    // Runs a command as the menus do, with the keyboard focus where the user left it.
    bool Command(int id) { return app->Route(id); }
    std::optional<compat::ui::CommandState> State(int id) { return app->RouteUpdate(id); }
    std::u16string Root() { return Doc().GetDom().documentElement().xml(); }
    // The items of the main frame's Edit popup.
    std::vector<int> EditMenuIds() {
        const int index = app->Frame()->FindMenu(markwell::kEditCaption);
        std::vector<int> ids;
        if (index < 0) return ids;
        for (const auto& i : app->Frame()->Menus().popups[static_cast<std::size_t>(index)].items)
            ids.push_back(i.id);
        return ids;
    }

    std::unique_ptr<markwell::EditorApp> app;
};
