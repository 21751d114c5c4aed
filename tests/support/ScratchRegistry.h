// A scratch registry folder for one test: VERANTH_REGISTRY_DIR points at a fresh folder that is removed
// afterwards.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include "tests/support/RunRegistry.h"
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

class ScratchRegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/veranth-reg-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        ::setenv("VERANTH_REGISTRY_DIR", dir_.c_str(), 1);
    }
    void TearDown() override {
        testsupport::RestoreRunRegistry();
        std::error_code ec;
        std::filesystem::permissions(dir_, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(dir_, ec);
    }
    // Replaces the machine hive with `text` (the machine hive is read-only through the API).
    void WriteMachineHive(std::string_view text) const {
        std::ofstream out(dir_ + "/HKLM.reg.txt", std::ios::binary);
        out << text;
    }

    std::string dir_;
};
