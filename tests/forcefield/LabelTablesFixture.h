// The data folder's tables for the label tests: elements, building types and substructures, with the
// label parser's substructure lookup and the rule typer installed.
#pragma once

#include <gtest/gtest.h>

#include "forcefield/library/SubstructureTable.h"
#include "forcefield/typing/LabelSubstructureFinder.h"
#include "forcefield/typing/ModelAtomTyping.h"
#include "model/standins/ModelPerception.h"
#include "parameters/ParameterSet.h"
#include "platform/ErrorCodes.h"
#include "tests/support/BuildFolders.h"

class LabelTablesFixture : public ::testing::Test {
protected:
    void SetUp() override {
        CqvParamters::Initialize(testsupport::DataFolder(), true, CreateVrtParameters);
        InstallModelAtomTyping();
        InstallLabelSubstructureFinder();
        // The labels' own bonds are checked: no perception bridge left by an earlier test turns them
        // delocalised.
        SetModelPerceptionBridge(nullptr);
        ResetStoredError();
    }
    void TearDown() override { DestroyParameterSet(); }
};
