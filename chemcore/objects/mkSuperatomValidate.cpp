// The superatom's structure check.
#include "chemcore/objects/mkSuperatom.h"
#include "chemcore/objects/mkValidation.h"

bool mkSuperatom::Validate(mkValidationContext& context, int number) {
    const bool common = ValidateCommon(context, number);
    if (context.HasErrors()) return common;
    if (context.flags & kmkValidateNoBinding) return true;

    if (m_type != kmkElemSuperatom) {
        mkDeliverError(context.ErrorDest(), new mkErr(kmkErrNicknameWrongType, number, m_type));
        if (!context.repair) return false;
        m_type = kmkElemSuperatom;
        context.SetPatched();
        return true;
    }

    bool innerPatched = false;
    // The inner molecule is checked before the links, because the link check reads its atoms. A
    // repair inside it counts as a patch of the outer context too.
    const bool innerValid = m_innerMol.Validate(0, context.ErrorDest(), kmkErrDest_Discard, &innerPatched);
    if (innerPatched) context.SetPatched();
    if (!innerValid) return false;
    if (!IsInternallyValid(context.ErrorDest())) return false;

    mkMolecule* outer = context.molecule;
    // IsValid passes -1 and no molecule, so its check ends here, before any binding is looked at.
    if (outer == nullptr || number == -1) return true;
    if (m_aExternalAnchorAtom == -1 && !(context.flags & kmkValidateRooting)) return true;

    if (number == m_aExternalAnchorAtom) {
        bool fixed = false;
        const bool bound = CheckBinding(*outer, context.repair, context.ErrorDest(), &fixed);
        if (fixed) context.SetPatched();
        return bound;
    }
    // The repair moves only the anchor: with anchor 4 and number 7 it becomes 7. The error is
    // still delivered although the result is true, and the links are not compared with the
    // neighbours in this call.
    if (!context.repair) return mkDeliverErrorText(context.ErrorDest(), "Nickname is not bound");
    m_aExternalAnchorAtom = number;
    context.SetPatched();
    mkDeliverError(context.ErrorDest(), new mkErr("Nickname %d not rooted in its outside mol", number));
    return true;
}

bool mkSuperatom::IsValid() const {
    if (!mkAtom::IsValid()) return false;
    mkValidationContext context(0, nullptr, false, nullptr);
    // Without repair permission the check changes nothing.
    const_cast<mkSuperatom*>(this)->Validate(context, -1);
    if (!context.HasErrors()) return true;
    mkErr* errors = context.errors;
    // The context lets go of the errors before they are handed to the report, so that they do not
    // have two holders.
    context.errors = nullptr;
    mkDeliverError(kmkErrDest_Report, errors);
    return false;
}
