// A pasted XML model document inserted through the compound operations: every answer is taken, the atoms,
// bonds and groups are made in a model, and nothing is read outside the document or the model.
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "fileio/VrxCompound.h"
#include "model/containers/ViewableModel.h"
#include "model/groups/ModelGroupHierarchy.h"
#include "model/objects/Atom.h"
#include "xmlmodel/VrxMLParser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::unique_ptr<VrxObject> document = ReadVrxMLDocument(in);
    if (!document) return 0;
    VrxCompound compound(document.get());
    std::vector<Point3D> points;
    std::vector<std::string> texts;
    std::vector<std::int32_t> numbers;
    std::vector<AttachmentEntry> attachments;
    compound.GetCartesianCoordinates(points);
    compound.GetSymbols(texts);
    compound.GetAtomTypeNames(texts);
    compound.GetSerialNumbers(numbers);
    compound.GetAttachments(attachments);
    for (const AttachmentEntry& e : attachments)
        if (e.atom < 0 || e.atom >= compound.GetAtomCount()) __builtin_trap();

    ViewableModel model;
    model.CreateAtom()->SetSymbol("C"); // atoms counted from 1
    const ErrCode atoms = compound.CreateAtoms(model, Point3D(1, 2, 3));
    if (model.GetNumAtoms() > compound.GetAtomCount() + 1) __builtin_trap();
    if (atoms == 0) {
        compound.CreateBonds(model, 1);
        compound.CreateBonds(model, model.GetNumAtoms()); // every bond names atoms past the set
        ModelGroup* main = model.GetGroupHierarchy()->GetMainGroup();
        for (Atom* atom : model.GetAtoms())
            if (!compound.GroupForAtom(model, main, atom)) __builtin_trap();
    }
    return 0;
}
