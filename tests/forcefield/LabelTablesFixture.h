// The data folder's tables for the label tests: elements, building types and substructures, with the
// label parser's substructure lookup and the rule typer installed.
#pragma once

#include <gtest/gtest.h>

#include "forcefield/params/ParameterSet.h"
#include "forcefield/params/SubstructureTable.h"
#include "forcefield/typing/LabelSubstructureFinder.h"
#include "forcefield/typing/ModelAtomTyping.h"
#include "platform/ErrorCodes.h"

class LabelTablesFixture : public ::testing::Test {
protected:
    void SetUp() override {
        CqvParamters::Initialize(VERANTH_DATA_FOLDER, true, CreateVrtParameters);
        InstallModelAtomTyping();
        InstallLabelSubstructureFinder();
        ResetStoredError();
    }
    void TearDown() override { DestroyParameterSet(); }
};
