// A molecule or fragment of an exchange document: the group whose children are the nodes and bonds of one
// structure. When it has been read, and when it is copied, it links each of its bonds to the two nodes among
// its own children that the bond names.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "exchange/structure/PLXGroupOrFragment.h"

class PLXFragment : public PLXGroupOrFragment {
public:
    explicit PLXFragment(std::uint32_t id) : PLXGroupOrFragment(kPLXFragmentTag, id) {}
    // Copies the fragment with its children and links the copied bonds to the copied nodes.
    PLXFragment(const PLXFragment& other);

    // Links the bonds; a child of the bond tag that is not a bond throws std::logic_error "Object with bond
    // tag is not a bond".
    void FinishReading() override;
    std::string XMLElementName() const override { return "fragment"; }
    std::unique_ptr<PLXObject> Clone() const override { return std::make_unique<PLXFragment>(*this); }

private:
    // Connects each bond child to the nodes among the children that its end IDs name.
    void ConnectBonds(bool requireBonds);
};
