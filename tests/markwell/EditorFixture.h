// The editor's tests run headless on a scratch registry and a scratch folder, with the message boxes, dialogs
// and node clipboard of the process reset around each test.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "../support/FileBytes.h"
#include "../support/ScratchRegistry.h"
#include "compat/fs/Fs.h"
#include "compat/text/Text.h"
#include "compat/ui/HeadlessBackend.h"
#include "compat/ui/HeadlessToolkit.h"
#include "markwell/Settings.h"
#include "markwell/WorkSpaceDoc.h"

class EditorTest : public ScratchRegistryTest {
protected:
    void SetUp() override {
        ScratchRegistryTest::SetUp();
        char tmpl[] = "/tmp/veranth-mw-XXXXXX";
        // mkdtemp replaces the six X in place, so the template has to be a writable array, and
        // folder can be set only after the call.
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        folder = tmpl;
        std::filesystem::create_directory(folder + "/tmp");
        // An unset TMPDIR is kept as an empty string, which TearDown takes as the order to unset
        // it again.
        oldTmp_ = ::getenv("TMPDIR") ? ::getenv("TMPDIR") : "";
        ::setenv("TMPDIR", (folder + "/tmp").c_str(), 1);
        boxes().Reset();
        kit().Reset();
        markwell::NodeClipboard::Instance().Reset();
        markwell::WorkSpaceDoc::SetDragging(false);
    }
    void TearDown() override {
        compat::fs::FailWritesAfter(-1);
        boxes().Reset();
        kit().Reset();
        markwell::NodeClipboard::Instance().Reset();
        if (oldTmp_.empty())
            ::unsetenv("TMPDIR");
        else
            ::setenv("TMPDIR", oldTmp_.c_str(), 1);
        // The owner's rights come back first, since a test may have taken them from the folder and
        // its contents could then not be removed. The error_code overloads report failure without
        // throwing, so the base TearDown still runs.
        std::error_code ec;
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(folder, ec);
        ScratchRegistryTest::TearDown();
    }

    static compat::ui::HeadlessBackend& boxes() { return compat::ui::Headless(); }
    static compat::ui::HeadlessToolkit& kit() { return compat::ui::HeadlessWidgets(); }

    std::string Write(const std::string& name, const std::string& bytes) {
        const std::string path = folder + "/" + name;
        // The stream is a temporary: it is flushed and closed at the end of this statement, so the
        // file is complete before the caller gets the path. A file of the same name is
        // overwritten.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    static std::u16string U(const std::string& s) { return compat::text::FromUtf8(s); }
    static std::string N(const std::u16string& s) { return compat::text::ToUtf8(s); }
    // The texts of the message boxes shown so far.
    static std::vector<std::string> BoxTexts() {
        std::vector<std::string> texts;
        for (const auto& b : boxes().messageBoxes)
            texts.push_back(N(b.request.text));
        return texts;
    }
    // Gives an empty string while no box has been shown, because back() on an empty vector is
    // undefined.
    static std::string LastBox() {
        return boxes().messageBoxes.empty() ? std::string() : N(boxes().messageBoxes.back().request.text);
    }

    std::string folder;

private:
    std::string oldTmp_;
};
