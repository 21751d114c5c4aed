// One structure in two forms, an exchange document and a core molecule, each built from the other on
// request, with the exchange IDs of the molecule's atoms and bonds, which it stores inside the document as a
// small binary map (raw document attribute 0x4000).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "chemcore/objects/mkErr.h"
#include "chemcore/objects/mkObject.h"

class mkMolecule;
class PLXDocument;

class PlxMol : public mkObject {
public:
    enum Form : std::int32_t { kNone = 0, kMolecule = 1, kDocument = 2 };
    // SetDocument modes: 0 plain, 1 forget the stored map, 2 load it.
    enum Mode : std::int32_t { kPlain = 0, kForgetMap = 1, kLoadMap = 2 };
    static constexpr std::uint16_t kMapAttribute = 0x4000;

    PlxMol() = default;
    // Takes the document over, or copies it when `takeOver` is off; the document leads.
    PlxMol(PLXDocument* document, bool takeOver);
    ~PlxMol() override;
    PlxMol(const PlxMol&) = delete;
    PlxMol& operator=(const PlxMol&) = delete;

    bool SetDocument(PLXDocument* document, bool takeOver, Mode mode);
    mkMolecule* GetMolecule(bool build, mkErrDest errors);
    PLXDocument* GetDocument(bool build, std::uint32_t flags = 0);
    // The molecule, owned by the caller from then on; the ID lists and the stored map go.
    std::unique_ptr<mkMolecule> TakeMolecule(bool build);
    bool IsValid() const override;

    bool BuildMolecule(mkErrDest errors);
    void BuildDocument(std::uint32_t flags = 0);
    void StoreMolMap(bool replace);
    bool LoadMolMap();
    void RemoveMolMap();
    // The stored map's bytes; false when the document holds none.
    bool FindMolMap(std::string& bytes) const;

    Form LeadingForm() const { return form_; }
    const std::vector<std::uint32_t>& AtomIDs() const { return atomIDs_; }
    const std::vector<std::uint32_t>& BondIDs() const { return bondIDs_; }

private:
    std::unique_ptr<mkMolecule> molecule_;
    std::unique_ptr<PLXDocument> document_;
    Form form_ = kNone;
    std::vector<std::uint32_t> atomIDs_, bondIDs_;
};
