/*
 * Runs the commands behind a typed text on a small ethane model and compares the model's stored
 * bytes before and after. A text either replaces the selection, as an element, atom type, charge,
 * serial number or label, or is built at a point when nothing is selected. Accepted edits must
 * change the bytes, go back to the old ones with one undo and return with one redo. Rejected texts
 * must leave bytes and undo list alone. The last test leaves the automatic building options on, so
 * that an edit also adjusts hydrogens.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "fileio/ModelCompound.h"
#include "model/building/TextEntry.h"
#include "model/containers/ViewableModel.h"
#include "model/objects/Atom.h"
#include "model/objects/Bond.h"
#include "model/records/Compound.h"
#include "parameters/AtomTypeEntry.h"
#include "platform/ErrorCodes.h"
#include "platform/FileIO.h"
#include "tests/forcefield/LabelTablesFixture.h"

namespace {

class TextEntryCommands : public LabelTablesFixture {
protected:
    // Ethane built from its label: the carbons take serials 1 and 2, the hydrogens 3 to 8.
    static void Ethane(ViewableModel& model) {
        // Building through the model directly leaves no undo step, so whatever the undo list holds
        // later comes from the command under test. A failed assertion here ends only this helper,
        // not the calling test.
        ASSERT_EQ(model.ApplyAtomLabel("CH3CH3", Point3D()), 0) << GetStoredError().text;
        model.ClearSelection();
        model.ClearSelectionMarks();
    }
    // The model's atoms and bonds with their per-atom records as the native format stores them, and the
    // atoms' building types.
    static std::string NativeBytes(ViewableModel& model) {
        // The compound is written to memory, so models can be compared as plain strings. An atom
        // without a type adds a dash, which makes gaining or losing a type visible.
        Compound compound;
        EXPECT_EQ(WriteToCompound(model, compound, 2, true, true, 0), 0);
        HVWMemIO io;
        io.BeginWrite();
        EXPECT_EQ(compound.Write(*io.GetStorage(), false), 0);
        std::string bytes = io.buffer;
        for (const Atom* atom : model.GetAtoms())
            bytes += atom->GetAtomType() ? atom->GetAtomType()->Name + ";" : "-;";
        return bytes;
    }
    // Serial numbers start at 1 and can be changed by a command, while GetAtom counts from 0.
    // Gives null when no atom has the number.
    static Atom* BySerial(ViewableModel& model, int serial) {
        for (Atom* atom : model.GetAtoms())
            if (atom->GetSerialNumber() == serial) return atom;
        return nullptr;
    }
};

// Each command is one undo step: undo gives back the stored model byte for byte, redo the edited one.
TEST_F(TextEntryCommands, EachCommandIsOneUndoStep) {
    // run performs the edit and returns its error code; done looks for the intended result, so
    // that an edit which changes something else can't pass on differing bytes alone.
    struct Case {
        const char* name;
        int selectedSerial; // 0: nothing selected
        std::function<ErrCode(ViewableModel&)> run;
        std::function<bool(ViewableModel&)> done;
    };
    const Case cases[] = {
        {"build from label", 2,
         [](ViewableModel& m) {
             // The carbon is already selected by the loop below. With its three hydrogens added,
             // the whole methyl group is replaced: 8 - 4 + 5 atoms of CH2OH give 9.
             Atom* carbon = BySerial(m, 2);
             for (int i = 0; i < carbon->GetNumBonds(); ++i) // the group's hydrogens
                 if (carbon->GetNeighbour(i)->GetSymbol() == "H") m.SelectAtom(carbon->GetNeighbour(i), true);
             return ReplaceSelectionCommand(m, "CH2OH");
         },
         [](ViewableModel& m) { return m.GetNumAtoms() == 9 && BySerial(m, 2)->GetSymbol() == "C"; }},
        {"set element", 2, [](ViewableModel& m) { return ReplaceSelectionCommand(m, "N"); },
         [](ViewableModel& m) { return BySerial(m, 2)->GetSymbol() == "N"; }},
        {"set type", 2, [](ViewableModel& m) { return ReplaceSelectionCommand(m, "C Carbocation"); },
         [](ViewableModel& m) { return BySerial(m, 2)->GetAtomType() != nullptr; }},
        {"set charge", 2, [](ViewableModel& m) { return ReplaceSelectionCommand(m, "+2"); },
         [](ViewableModel& m) { return BySerial(m, 2)->GetPartialCharge() == 2.0; }},
        {"minus alone", 2, [](ViewableModel& m) { return ReplaceSelectionCommand(m, "-"); },
         [](ViewableModel& m) { return BySerial(m, 2)->GetPartialCharge() == -1.0; }},
        {"renumber", 2, [](ViewableModel& m) { return ReplaceSelectionCommand(m, "12"); },
         [](ViewableModel& m) {
             // The number 12 is free, so the carbon simply moves there and no atom is left with 2.
             return BySerial(m, 12) && BySerial(m, 12)->GetSymbol() == "C" && !BySerial(m, 2);
         }},
        {"renumber onto a taken number", 2, [](ViewableModel& m) { return ReplaceSelectionCommand(m, "3"); },
         [](ViewableModel& m) {
             return BySerial(m, 3)->GetSymbol() == "C" && BySerial(m, 4)->GetSymbol() == "H";
         }},
        {"add element", 0,
         [](ViewableModel& m) { return BuildLabelAtInsertionPoint(m, "N", Point3D(5, 5, 0)); },
         [](ViewableModel& m) { return m.GetNumAtoms() == 9 && m.GetAtom(8)->GetXYZ().x == 5.0; }},
        {"add atom of a type", 0,
         [](ViewableModel& m) { return BuildLabelAtInsertionPoint(m, "C Carbocation", Point3D(4, 4, 0)); },
         [](ViewableModel& m) {
             // New atoms go to the end of the list: eight exist, so the added one has index 8. No
             // hydrogens come with it, because automatic rectification is off.
             const Atom* added = m.GetAtom(m.GetNumAtoms() - 1);
             return m.GetNumAtoms() == 9 && added->GetAtomType() && added->GetXYZ().x == 4.0;
         }},
        {"add atoms", 0,
         [](ViewableModel& m) { return BuildLabelAtInsertionPoint(m, "CH3CH2OH", Point3D(9, 0, 0)); },
         [](ViewableModel& m) { return m.GetNumAtoms() == 17; }},
        {"insert compound", 2,
         [](ViewableModel& m) {
             ViewableModel water;
             water.ApplyAtomLabel("H2O", Point3D());
             Compound stored;
             WriteToCompound(water, stored, 2, true, true, 0);
             // The command object lives until the lambda returns, so the whole insertion falls
             // into one step. The water is built and stored beforehand in a model of its own.
             BuildCommand paste(m, "Paste");
             ErrCode e = InsertCompound(m, stored, nullptr, nullptr);
             return e;
         },
         [](ViewableModel& m) {
             int oxygens = 0;
             for (const Atom* atom : m.GetAtoms())
                 oxygens += atom->GetSymbol() == "O";
             return oxygens == 1 && !BySerial(m, 2)->GetSymbol().empty();
         }},
        {"rebuild from atom", 0,
         [](ViewableModel& m) {
             BuildCommand command(m, "Rebuild");
             return m.RebuildAtomsFrom(m.GetAtom(0), m.GetNumAtoms());
         },
         [](ViewableModel& m) { return m.GetAtom(0)->GetAtomType() == nullptr; }},
    };
    for (const Case& c : cases) {
        ViewableModel model;
        // Rectification is off so that edits don't add or remove hydrogens and the atom counts
        // above hold. Clean-up is switched off only after ethane is built, so the atoms start out
        // typed.
        model.GetBuildingOptionsRecord().autoRectify = 0;
        Ethane(model); // typed
        model.GetBuildingOptionsRecord().autoCleanup = 0;
        if (c.selectedSerial) model.SelectAtom(BySerial(model, c.selectedSerial), true);
        // Taken after the selection is made, so that selecting isn't part of the difference.
        const std::string before = NativeBytes(model);
        ASSERT_EQ(c.run(model), 0) << c.name << " " << GetStoredError().text;
        ASSERT_TRUE(c.done(model)) << c.name;
        const std::string after = NativeBytes(model);
        // Without this check a command that did nothing would pass the undo and redo comparisons.
        EXPECT_NE(after, before) << c.name;
        EXPECT_FALSE(model.GetUndoSystem().GetUndoName().empty()) << c.name;
        model.GetUndoSystem().Undo(1);
        EXPECT_EQ(NativeBytes(model), before) << c.name;
        // An empty name after a single undo shows that the command left exactly one step.
        EXPECT_TRUE(model.GetUndoSystem().GetUndoName().empty()) << c.name << ": more than one step";
        model.GetUndoSystem().Redo(1);
        EXPECT_EQ(NativeBytes(model), after) << c.name;
    }
}

// Bad texts give their message and leave the model as it was, with nothing to undo.
TEST_F(TextEntryCommands, BadTextsChangeNothing) {
    struct Case {
        std::string text;
        const char* message;
    };
    // Serial numbers run from 1 to 1,000,000, and 0 and 1000001 lie just outside. The twenty-digit
    // number doesn't fit 64 bits and must still be reported as too large instead of wrapping
    // round. Blanks aren't taken as missing text but as a bad label.
    const Case cases[] = {
        {"", "you can't build a model if there is no text in the replacement text box"},
        {"0", "the serial number supplied is too small - the minimum is 1"},
        {"1000001", "the serial number supplied is too large - the current maximum is 1,000,000"},
        {"99999999999999999999",
         "the serial number supplied is too large - the current maximum is 1,000,000"},
        {"   ", "Invalid Label"},
        {"Xx", "Invalid Label"},
        {"C(C(C(Xx", "Invalid Label"},
        {"(CH2)999999", "Invalid Label"},
        {std::string(5000, 'C'), "Invalid Label"},
        {std::string("\xff\xfe\x01", 3), "Invalid Label"},
    };
    for (const Case& c : cases) {
        ViewableModel model;
        Ethane(model);
        model.SelectAtom(BySerial(model, 2), true);
        const std::string before = NativeBytes(model);
        // Neighbouring cases expect the same message, so an old one left in place could hide a
        // case that sets none.
        ResetStoredError();
        EXPECT_NE(ReplaceSelectionCommand(model, c.text), 0) << c.text.substr(0, 20);
        EXPECT_EQ(GetStoredError().text, c.message) << c.text.substr(0, 20);
        EXPECT_EQ(NativeBytes(model), before) << c.text.substr(0, 20);
        EXPECT_TRUE(model.GetUndoSystem().GetUndoName().empty()) << c.text.substr(0, 20);
    }
    // A lone minus counts as integer text, which lets the command above read it as charge -1.
    EXPECT_TRUE(IsIntegerText("-"));
    EXPECT_FALSE(IsIntegerText(""));
    EXPECT_FALSE(IsIntegerText("1-2"));
    std::string blanks = " \t ";
    TrimLeadingSpace(blanks);
    EXPECT_EQ(blanks, "");
    std::string label = "  CH3  ";
    TrimLeadingSpace(label);
    TrimTrailingSpace(label);
    EXPECT_EQ(label, "CH3");
}

// With automatic rectification and type clean-up an edit of a marked atom rebuilds its hydrogens for the
// new element or charge (one undo step that gives the model back).
TEST_F(TextEntryCommands, EditsRebuildTheHydrogensOfTheMarkedAtoms) {
    struct Case {
        const char* text;
        const char* symbol;
        int hydrogens;
        int atoms;
    };
    // Ethane has eight atoms, three of them hydrogens on the edited carbon. Nitrogen keeps two,
    // giving 7 atoms, oxygen one, giving 6, and chlorine none, giving 5; the carbon with a plus
    // charge also keeps two.
    const Case cases[] = {{"N", "N", 2, 7}, {"O", "O", 1, 6}, {"+", "C", 2, 7}, {"Cl", "Cl", 0, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ViewableModel model;
        Ethane(model);
        // The pointer is used again after the command, which relies on the element being changed
        // on the same atom object.
        Atom* carbon = BySerial(model, 2);
        model.SelectAtom(carbon, true);
        const std::string before = NativeBytes(model);
        ASSERT_EQ(ReplaceSelectionCommand(model, c.text), 0) << GetStoredError().text;
        EXPECT_EQ(carbon->GetSymbol(), c.symbol);
        int hydrogens = 0;
        for (int i = 0; i < carbon->GetNumBonds(); ++i)
            hydrogens += carbon->GetNeighbour(i)->GetSymbol() == "H";
        EXPECT_EQ(hydrogens, c.hydrogens);
        EXPECT_EQ(model.GetNumAtoms(), c.atoms);
        model.GetUndoSystem().Undo(1);
        EXPECT_EQ(NativeBytes(model), before);
    }
}

} // namespace
